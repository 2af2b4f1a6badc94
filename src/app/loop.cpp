#include "app/loop.h"

#include "app/frame.h"
#include "app/input.h"
#include "platform/platform.h"
#include "render/settings.h"
#include "render/stages.h"
#include "render/state.h"
#include "render/threads.h"
#include "render/view.h"
#include "scene/animate.h"
#include "scene/scene.h"

namespace {

// The choice of each frame's threads, and when the frame began.
ThreadChoice frameThreads;
int64_t frameStart;

// The threads of this frame, chosen before its first hand-out.
void chooseFrameThreads()
{
    if (frameSettings.threads != 0) return;
    const int32_t started = platformStartedWorkers();
    if (frameThreads.started != started) startThreadChoice(frameThreads, started, threadsForScene(started));
    // Timed from before the count is taken, so that what waking the threads
    // taken on costs counts against the frames that take them.
    frameStart = platformNanoseconds();
    platformUseWorkers(threadsForFrame(frameThreads));
}

}  // namespace

void drawFrame(const RenderSettings& settings)
{
    useRenderSettings(settings);
    chooseFrameThreads();
    buildViewTransform(viewState, cameraIndex);
    animateScene();
    drawAnimatedScene();
}

void drawFrameSceneFirst(const RenderSettings& settings, int32_t passes)
{
    useRenderSettings(settings);
    chooseFrameThreads();
    for (int32_t pass = 0; pass < passes; ++pass) animateScene();
    buildViewTransform(viewState, cameraIndex);
    drawAnimatedScene();
}

void finishFrame()
{
    framesDrawn += 1.0f;
    if (frameSettings.threads == 0 && frameStart != 0) noteFrameTime(frameThreads, platformNanoseconds() - frameStart);
    frameStart = 0;
}
