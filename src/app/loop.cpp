#include "app/loop.h"

#include "app/frame.h"
#include "app/input.h"
#include "render/cull.h"
#include "render/dispatch.h"
#include "render/evaluate.h"
#include "render/normals.h"
#include "render/render.h"
#include "render/target.h"

void drawFrame()
{
    buildViewTransform(viewState, cameraIndex);
    evaluateScene();
    cullFaces();
    computeVertexNormals();
    if (RenderMode != renderModePlain) computeReflectionCoordinates();
    if (visibleFaceCount > 2) sortDepthList(0, static_cast<int32_t>(visibleFaceCount) - 1);
    drawVisibleFaces();
}

void finishFrame()
{
    if (zBuffer) clearDepthBuffer();
    framesDrawn += 1.0f;
}
