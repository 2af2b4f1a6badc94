#include "app/loop.h"

#include "app/frame.h"
#include "app/input.h"
#include "render/cull.h"
#include "render/dispatch.h"
#include "render/evaluate.h"
#include "render/lighting.h"
#include "render/normals.h"
#include "render/render.h"
#include "render/target.h"
#include "scene/scene.h"

// Culling, normals, reflection coordinates, the depth sort and drawing, on the scene
// as evaluated and projected.
static void drawEvaluatedScene()
{
    cullFaces();
    computeVertexNormals();
    if (RenderMode != renderModePlain) computeReflectionCoordinates();
    if (RenderMode == renderModeLights) lightScene();
    fillBackground();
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

int32_t settlingPasses()
{
    int32_t passes = 1;
    for (int32_t n = 0; n < tableCount(nodeCount, nodeCapacity); ++n) {
        int32_t needed = 1;
        int32_t child = n;
        for (int32_t step = 0; step < maxChainWalk && needed < maxSettlingPasses; ++step) {
            const int32_t parent = nodes[child].parent;
            if (parent < 0 || parent >= nodeCount) break;
            if (parent > child) ++needed;
            child = parent;
        }
        if (needed > passes) passes = needed;
    }
    return passes;
}

void drawFrameSceneFirst(int32_t passes)
{
    for (int32_t pass = 0; pass < passes; ++pass) animateScene();
    buildViewTransform(viewState, cameraIndex);
    projectScene();
    drawEvaluatedScene();
}

void finishFrame()
{
    if (zBuffer) clearDepthBuffer();
    framesDrawn += 1.0f;
}
