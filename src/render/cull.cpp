#include "render/cull.h"

void cullFaces() {}
void sortDepthList(int32_t, int32_t) {}
