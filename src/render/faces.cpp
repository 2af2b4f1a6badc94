#include "render/faces.h"

void buildRenderFaces() {}
