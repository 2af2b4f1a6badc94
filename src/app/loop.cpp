#include "app/loop.h"

#include "app/frame.h"
#include "app/input.h"
#include "platform/platform.h"
#include "render/cull.h"
#include "render/draw.h"
#include "render/lighting.h"
#include "render/normals.h"
#include "render/project.h"
#include "render/render.h"
#include "render/settings.h"
#include "render/sort.h"
#include "render/stages.h"
#include "render/state.h"
#include "render/target.h"
#include "render/threads.h"
#include "render/view.h"
#include "scene/animate.h"
#include "scene/scene.h"

namespace {

// Culling, normals, reflection coordinates, the depth sort and drawing, on the scene
// as evaluated and projected.
void drawEvaluatedScene()
{
    // The Lights mode's corners lit and the colour behind the scene laid, on either path:
    // neither reads what culling, the normals or the sort make, and nothing is drawn yet.
    if (frameSettings.mode == renderModeLights) lightScene();
    fillBackground();
    // On the workers, the same steps as stages of one hand-out.
    if (drawSceneInStages()) return;
    cullFaces();
    computeVertexNormals();
    if (frameSettings.mode != renderModePlain) computeReflectionCoordinates();
    // Two visible faces are sorted too: left in culling order the far one could paint
    // over the near one.
    if (visibleFaceCount >= 2) sortDepthList(0, static_cast<int32_t>(visibleFaceCount) - 1);
    drawVisibleFaces();
}

// The choice of each frame's threads, and when the frame began.
ThreadChoice frameThreads;
int64_t frameStart;

// The threads of this frame, chosen before its first hand-out.
void chooseFrameThreads()
{
    if (frameSettings.threads != 0) return;
    const int32_t started = platformStartedWorkers();
    if (frameThreads.started != started) startThreadChoice(frameThreads, started, threadsForScene(started));
    platformUseWorkers(threadsForFrame(frameThreads));
    frameStart = platformNanoseconds();
}

}  // namespace

void drawFrame(const RenderSettings& settings)
{
    useRenderSettings(settings);
    chooseFrameThreads();
    buildViewTransform(viewState, cameraIndex);
    evaluateScene();
    drawEvaluatedScene();
}

void drawFrameSceneFirst(const RenderSettings& settings, int32_t passes)
{
    useRenderSettings(settings);
    chooseFrameThreads();
    for (int32_t pass = 0; pass < passes; ++pass) animateScene();
    buildViewTransform(viewState, cameraIndex);
    projectScene();
    drawEvaluatedScene();
}

void finishFrame()
{
    if (frameSettings.zBuffer) clearDepthBuffer();
    framesDrawn += 1.0f;
    if (frameSettings.threads == 0 && frameStart != 0) noteFrameTime(frameThreads, platformNanoseconds() - frameStart);
    frameStart = 0;
}
