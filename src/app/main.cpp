// vorantix: the interactive player. Start-up in its fixed order, the frame loop,
// shut-down.
#include <cstdlib>

#include "app/frame.h"
#include "app/input.h"
#include "app/loop.h"
#include "app/overlay.h"
#include "app/startup.h"
#include "image/image.h"
#include "math/rounding.h"
#include "platform/platform.h"
#include "render/faces.h"
#include "scene/reader.h"
#include "video/modes.h"
#include "video/present.h"

// VORANTIX_THREADS=N (1 to 64) draws on N threads; unset or anything else, one
// per core.
static int32_t drawingThreads()
{
    const char* text = std::getenv("VORANTIX_THREADS");
    if (text) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && n >= 1 && n <= maxWorkers) return static_cast<int32_t>(n);
    }
    return platformCoreCount();
}

// Frame steps 1 to 12; the loop never waits, the timer alone sets the animation's pace.
static void runFrameLoop()
{
    while (!frameLoopEnds()) {
        applyKeyCommand();
        drawFrame();
        applyUserMove();
        presentFrame();
        finishFrame();
    }
}

int main(int argc, char** argv)
{
    pendingCommand.store(0);
    listDisplayModes();
    chooseDisplayMode();
    loadScene(argc > 1 ? argv[1] : nullptr);
    setSceneDirectory(argv[1]);  // maps beside the scene are found after every other place
    runOptionsOverlay();
    prepareResources();
    buildRenderFaces();
    // Toward zero from the first frame to the end of the run. The drawing workers are
    // started after the switch: a new thread takes its creator's rounding.
    useFrameRounding();
    platformStartWorkers(drawingThreads());
    runFrameLoop();
    shutDown();
}
