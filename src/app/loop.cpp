#include "app/loop.h"

#include "app/frame.h"
#include "app/input.h"
#include "render/cull.h"
#include "render/dispatch.h"
#include "render/evaluate.h"
#include "render/normals.h"
#include "render/render.h"
#include "render/target.h"

// Frame steps 4 to 8, on the scene as evaluated and projected.
static void drawEvaluatedScene()
{
    cullFaces();
    computeVertexNormals();
    if (RenderMode != renderModePlain) computeReflectionCoordinates();
    // Two visible faces are sorted too: left in culling order the far one could paint
    // over the near one.
    if (visibleFaceCount >= 2) sortDepthList(0, static_cast<int32_t>(visibleFaceCount) - 1);
    drawVisibleFaces();
}

void drawFrame()
{
    buildViewTransform(viewState, cameraIndex);
    evaluateScene();
    drawEvaluatedScene();
}

void drawFrameSceneFirst()
{
    animateScene();
    buildViewTransform(viewState, cameraIndex);
    projectScene();
    drawEvaluatedScene();
}

void finishFrame()
{
    if (zBuffer) clearDepthBuffer();
    framesDrawn += 1.0f;
}
