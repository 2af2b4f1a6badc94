// Storage of the renderer's shared records (see render.h).
#include "render/render.h"

int32_t RenderMode = renderModeMaterials;
RenderFace* renderFaces;
uint32_t renderFaceCount;
DepthEntry* depthList;
uint32_t visibleFaceCount;
WorkVertex workPolygon[4];
int32_t workVertexCount;
