// vorantix: the interactive player. Start-up in its fixed order, the frame loop,
// shut-down.
#include "app/frame.h"
#include "app/input.h"
#include "app/loop.h"
#include "app/overlay.h"
#include "app/startup.h"
#include "image/image.h"
#include "math/rounding.h"
#include "render/faces.h"
#include "scene/reader.h"
#include "video/modes.h"
#include "video/present.h"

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
    useFrameRounding();  // toward zero from the first frame to the end of the run
    runFrameLoop();
    shutDown();
}
