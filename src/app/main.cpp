// vorantix: the interactive player. Start-up in its fixed order, the frame loop,
// shut-down.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command.h"
#include "app/fit.h"
#include "app/frame.h"
#include "app/input.h"
#include "app/loop.h"
#include "app/navigate.h"
#include "app/overlay.h"
#include "app/scenes.h"
#include "app/screenshot.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/version.h"
#include "app/viewer.h"
#include "base/memory.h"
#include "image/image.h"
#include "math/rounding.h"
#include "platform/platform.h"
#include "render/faces.h"
#include "render/render.h"
#include "render/target.h"
#include "scene/reader.h"
#include "scene/scene.h"
#include "video/modes.h"
#include "video/present.h"

namespace {

const char usage[] = "usage: vorantix [--size WxH] [--bits 15|16|24|32]\n"
                     "                [--mode plain|materials|chrome|lit|lights]\n"
                     "                [--camera user|fit|N] [--two-sided] [--zbuffer] [--fullscreen]\n"
                     "                SCENE.3ds\n"
                     "\n"
                     "Plays the animation of a 3D Studio .3ds scene in a window. Without options the\n"
                     "terminal shows the display mode menu (cursor keys and Enter; Esc or q quits)\n"
                     "and the options (two-sided faces, the depth buffer, the camera to start with);\n"
                     "with any of the options below play starts at once with those choices. The\n"
                     "keys steer the user camera while the animation loops, and Esc ends it; they\n"
                     "are listed in the manual page vorantix(6).\n"
                     "\n"
                     "  --size WxH              window size in pixels, up to the desktop's\n"
                     "                          (default 640x480)\n"
                     "  --bits 15|16|24|32      display pixel format (default 32)\n"
                     "  --mode plain|materials|chrome|lit|lights\n"
                     "                          render mode to start with, as F1 to F5\n"
                     "                          (default materials)\n"
                     "  --camera user|fit|N     the user camera (default), the fit view, or scene\n"
                     "                          camera N, from 0\n"
                     "  --two-sided             draw back faces too\n"
                     "  --zbuffer               use the depth buffer\n"
                     "  --fullscreen            start in desktop fullscreen\n"
                     "  --help                  print this text\n"
                     "  --version               print the program's version\n";

// The command line before anything is shown: --help and --version answer and end
// the program; a wrong option or value ends it with one line and status 2.
PlayerStart readCommandLine(int argc, char** argv)
{
    PlayerStart start;
    char error[512];
    const bool good = parsePlayerCommandLine(argc, argv, start, error, sizeof error);
    if (good && start.help) {
        std::fputs(usage, stdout);
        std::exit(0);
    }
    if (good && start.version) {
        std::printf("vorantix %s\n", vorantixVersion);
        std::exit(0);
    }
    if (!good) {
        std::fprintf(stderr, "%s\n", error);
        std::exit(2);
    }
    return start;
}

// The display mode of the command line, in place of the menu. A window larger
// than the desktop is refused before the scene is read.
void useStartMode(const PlayerStart& start)
{
    useDisplayMode(start.width, start.height, start.bits, chosenSettings.screen);
    int desktopWidth, desktopHeight;
    if (platformDesktopSize(desktopWidth, desktopHeight) &&
        (start.width > desktopWidth || start.height > desktopHeight)) {
        std::fprintf(stderr, "vorantix: bad size (larger than the desktop, %dx%d): %dx%d\n", desktopWidth,
                     desktopHeight, start.width, start.height);
        exitProgram(2);
    }
}

// The options of the command line, in place of the options screen, once the scene
// is read: a camera it does not have ends the program with status 2.
void useStartOptions(const PlayerStart& start)
{
    if (start.camera >= cameraCount) {
        std::fprintf(stderr, "vorantix: camera %d out of range: the scene has %d camera%s\n", start.camera, cameraCount,
                     cameraCount == 1 ? "" : "s");
        exitProgram(2);
    }
    chosenSettings.twoSided = start.twoSided;
    chosenSettings.zBuffer = start.zBuffer;
    cameraIndex = start.camera;
    startFitted = start.fit;
}

// VORANTIX_THREADS=N (1 to 64) draws on N threads; unset or anything else, on
// one started per core, as many of them each frame as its work is worth.
// The threads VORANTIX_THREADS asks for, or 0.
int32_t drawingThreads()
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
// The viewer's requests come first and are no part of the frame: a scene read in
// place of the one shown allocates there, between two frames.
void runFrameLoop()
{
    while (!frameLoopEnds()) {
        applyViewerRequests();
        applyKeyCommand();
        drawFrame(chosenSettings);
        applyUserMove();
        if (screenshotRequested)
            presentWithScreenshot();
        else
            presentFrame();
        finishFrame();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const PlayerStart start = readCommandLine(argc, argv);
    pendingCommand.store(0);
    listDisplayModes();
    if (start.direct)
        useStartMode(start);
    else
        chooseDisplayMode(chosenSettings.screen);
    loadScene(start.scene);
    rememberScenePath(start.scene);
    setSceneDirectory(start.scene);  // maps beside the scene are found after every other place
    if (start.direct)
        useStartOptions(start);
    else
        runOptionsOverlay();
    prepareResources(chosenSettings);
    if (start.direct) chosenSettings.mode = start.mode;
    if (start.fullscreen) platformSetFullscreen(true);
    platformSetMouseVector(mouseHandler);
    prepareScreenshots();
    useRenderSettings(chosenSettings);
    buildRenderFaces();
    // Toward zero from the first frame to the end of the run. The drawing workers are
    // started after the switch: a new thread takes its creator's rounding.
    useFrameRounding();
    chosenSettings.threads = drawingThreads();
    platformStartWorkers(chosenSettings.threads > 0 ? chosenSettings.threads : platformCoreCount());
    viewerStartsFitted = startFitted;
    if (startFitted) fitUserCamera();
    runFrameLoop();
    shutDown();
}
