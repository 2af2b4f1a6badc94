// Storage of the renderer's shared records (see render.h).
#include "render/render.h"

RenderFace* renderFaces;
uint32_t renderFaceCount;
DepthEntry* depthList;
FaceRows* faceRows;
uint8_t* depthFirstBand;
uint8_t* depthLastBand;
uint32_t visibleFaceCount;
DrawBand wholeFrame = {{}, 0, 0, INT32_MAX};
