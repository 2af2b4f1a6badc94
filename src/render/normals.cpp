#include "render/normals.h"

void computeVertexNormals() {}
void computeReflectionCoordinates() {}
