// vorantix: the interactive player. Start-up in its fixed order, the frame loop,
// shut-down.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/fit.h"
#include "app/frame.h"
#include "app/input.h"
#include "app/loop.h"
#include "app/overlay.h"
#include "app/screenshot.h"
#include "app/startup.h"
#include "app/version.h"
#include "image/image.h"
#include "math/rounding.h"
#include "platform/platform.h"
#include "render/faces.h"
#include "scene/reader.h"
#include "video/modes.h"
#include "video/present.h"

static const char usage[] = "usage: vorantix SCENE.3ds\n"
                            "\n"
                            "Plays the animation of a 3D Studio .3ds scene in a window. The terminal shows\n"
                            "the display mode menu (cursor keys and Enter; Esc or q quits) and the options\n"
                            "(two-sided faces, the depth buffer, the camera to start with); then the keys\n"
                            "steer the user camera while the animation loops, and Esc ends it. The keys are\n"
                            "listed in the manual page vorantix(6).\n"
                            "\n"
                            "  --help      print this text\n"
                            "  --version   print the program's version\n";

// The command line before anything is shown: --help and --version answer and end
// the program; any other option is refused. Returns the scene's path, or null.
static const char* readCommandLine(int argc, char** argv)
{
    const char* scene = nullptr;
    for (int a = 1; a < argc; ++a) {
        const char* arg = argv[a];
        if (std::strcmp(arg, "--help") == 0) {
            std::fputs(usage, stdout);
            std::exit(0);
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::printf("vorantix %s\n", vorantixVersion);
            std::exit(0);
        }
        const char* problem = arg[0] == '-' && arg[1] ? "unknown option"
                              : scene                 ? "more than one scene given"
                                                      : nullptr;
        if (problem) {
            std::fprintf(stderr, "vorantix: %s: %s (see vorantix --help)\n", problem, arg);
            std::exit(2);
        }
        scene = arg;
    }
    return scene;
}

// VORANTIX_THREADS=N (1 to 64) draws on N threads; unset or anything else, one
// per core.
// The threads VORANTIX_THREADS asks for, or 0.
static int32_t drawingThreads()
{
    const char* text = std::getenv("VORANTIX_THREADS");
    if (text) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && n >= 1 && n <= maxWorkers) return static_cast<int32_t>(n);
    }
    return 0;
}

// One frame an iteration: key command, drawing, user move, presentation, depth clear
// and counter; the loop never waits, the timer alone sets the animation's pace.
static void runFrameLoop()
{
    while (!frameLoopEnds()) {
        applyKeyCommand();
        drawFrame();
        applyUserMove();
        if (screenshotRequested)
            presentWithScreenshot();
        else
            presentFrame();
        finishFrame();
    }
}

int main(int argc, char** argv)
{
    const char* scene = readCommandLine(argc, argv);
    pendingCommand.store(0);
    listDisplayModes();
    chooseDisplayMode();
    loadScene(scene);
    setSceneDirectory(scene);  // maps beside the scene are found after every other place
    runOptionsOverlay();
    prepareResources();
    prepareScreenshots();
    buildRenderFaces();
    // Toward zero from the first frame to the end of the run. The drawing workers are
    // started after the switch: a new thread takes its creator's rounding.
    useFrameRounding();
    const int32_t asked = drawingThreads();
    platformStartWorkers(asked > 0 ? asked : platformCoreCount());
    threadsByCost = asked == 0;
    if (startFitted) fitUserCamera();
    runFrameLoop();
    shutDown();
}
