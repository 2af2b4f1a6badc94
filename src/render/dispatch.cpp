#include "render/dispatch.h"

void drawVisibleFaces() {}
int32_t prepareWorkPolygon(const RenderFace&) { return 0; }
