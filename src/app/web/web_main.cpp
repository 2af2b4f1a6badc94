// The web page's entry: the player and the one-frame renderer, called by the page
// (web/page.js) with a scene and its maps already in the page's file system. The
// choices come as the offline renderer's options (`vorantix-render`'s argument list),
// read by the same parser, so that a page and the program agree on what they mean.
// `vorantixWebRender` draws one frame exactly as `vorantix-render` does and hands back
// its RGB pixels; `vorantixWebPlay` starts the player's frame loop without its text
// screens, and `vorantixWebStep` runs one iteration of it per animation frame of the
// page, the viewer's requests (pause, the overlay line, the scene switches) and the
// mouse included. A scene or a map that fails ends the module as the programs end (exit with a
// status); the page reports it and starts a fresh module for the next scene.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/fit.h"
#include "app/frame.h"
#include "app/input.h"
#include "app/loop.h"
#include "app/navigate.h"
#include "app/render_options.h"
#include "app/scenes.h"
#include "app/screenshot.h"
#include "app/settings.h"
#include "app/snapshot.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "base/memory.h"
#include "image/image.h"
#include "math/rounding.h"
#include "platform/platform.h"
#include "platform/web/web.h"
#include "render/faces.h"
#include "render/render.h"
#include "scene/animate.h"
#include "scene/reader.h"
#include "scene/scene.h"
#include "video/modes.h"
#include "video/present.h"

namespace {

// The argument list the page passes, split at newlines (kept for the options' pointers).
char argumentText[8192];
const char* arguments[64];
RenderOptions options;
uint8_t* displayBytes;
uint8_t* rgbBytes;
int32_t passes = 1;

// Reads the page's argument list (one argument a line) into `options`; false after
// printing the refusal.
bool readOptions(const char* lines)
{
    std::snprintf(argumentText, sizeof argumentText, "%s", lines);
    int count = 0;
    arguments[count++] = "vorantix-render";
    for (char* p = argumentText; *p && count < 63;) {
        arguments[count++] = p;
        char* end = std::strchr(p, '\n');
        if (!end) break;
        *end = 0;
        p = end + 1;
    }
    options = RenderOptions{};
    OptionsRefusal refusal;
    if (parseRenderOptions(count, arguments, options, refusal) == optionsRender) return true;
    if (refusal.message)
        std::printf("%s%s%s\n", refusal.message, refusal.detail ? ": " : "", refusal.detail ? refusal.detail : "");
    return false;
}

// The choices of the options that both forms set before the scene is read.
void chooseScreen()
{
    chosenSettings.screen = screenModeForSize(options.width, options.height, options.bits);
    chosenSettings.twoSided = options.twoSided;
    chosenSettings.zBuffer = options.zBuffer;
}

bool chooseCamera()
{
    if (options.camera >= cameraCount) {
        std::printf("camera %d out of range: the scene has %d camera%s\n", options.camera, cameraCount,
                    cameraCount == 1 ? "" : "s");
        return false;
    }
    cameraIndex = options.camera;
    return true;
}

void placeUserCamera()
{
    for (int k = 0; k < 3; ++k) viewState.position[k] = options.eye[k];
    viewState.pitch = options.angles[0];
    viewState.yaw = options.angles[1];
    viewState.roll = options.angles[2];
    chosenSettings.mode = options.mode;
}

}  // namespace

// F12 in the page: the canvas as it shows the frame is offered as a download,
// vorantix-NNNN.png as the player names its screenshots.
bool screenshotRequested = false;

EM_JS(void, webSaveScreenshot, (), { Module.vorantixSaveScreenshot(); });

extern "C" {

// Reads the scene and prepares the one-frame renderer; 1 when ready.
EMSCRIPTEN_KEEPALIVE int vorantixWebPrepare(const char* lines)
{
    if (!readOptions(lines)) return 0;
    chooseScreen();
    loadScene(options.scene);
    if (!chooseCamera()) return 0;
    setSceneDirectory(options.scene);
    prepareResourcesHeadless(chosenSettings);
    placeUserCamera();
    useRenderSettings(chosenSettings);
    buildRenderFaces();
    passes = settlingPasses();
    useFrameRounding();
    chosenSettings.threads = 1;
    platformStartWorkers(chosenSettings.threads);
    const size_t bytes = static_cast<size_t>(chosenSettings.screen.bytesPerLine) * chosenSettings.screen.height;
    displayBytes = static_cast<uint8_t*>(allocateZeroedOrExit(bytes));
    rgbBytes = static_cast<uint8_t*>(
        allocateOrExit(static_cast<size_t>(chosenSettings.screen.width) * chosenSettings.screen.height * 3));
    return 1;
}

// Draws animation frame `frame` as vorantix-render draws it, into the presented bytes:
// the work `vorantix-render --bench` measures.
EMSCRIPTEN_KEEPALIVE void vorantixWebDraw(double frame)
{
    // Past the animation's end the frames loop, as the player's do.
    currentFrame = animationFrameAt(frame);
    if (options.fit) fitUserCamera(passes);
    drawFrameSceneFirst(chosenSettings, passes);
    presentToMemory(displayBytes);
    finishFrame();
}

// Draws animation frame `frame` and returns its RGB pixels, width x height x 3 bytes,
// valid until the next call.
EMSCRIPTEN_KEEPALIVE const uint8_t* vorantixWebRender(double frame)
{
    vorantixWebDraw(frame);
    displayToRgb(displayBytes, chosenSettings.screen, rgbBytes);
    return rgbBytes;
}

EMSCRIPTEN_KEEPALIVE int vorantixWebWidth()
{
    return chosenSettings.screen.width;
}

EMSCRIPTEN_KEEPALIVE int vorantixWebHeight()
{
    return chosenSettings.screen.height;
}

// The player without its text screens: the start-up of `vorantix` with the page's
// choices, up to the first frame. 1 when it plays.
EMSCRIPTEN_KEEPALIVE int vorantixWebPlay(const char* lines)
{
    if (!readOptions(lines)) return 0;
    pendingCommand.store(0);
    chooseScreen();
    loadScene(options.scene);
    if (!chooseCamera()) return 0;
    setSceneDirectory(options.scene);
    prepareResources(chosenSettings);
    placeUserCamera();
    useRenderSettings(chosenSettings);
    buildRenderFaces();
    rememberScenePath(options.scene);
    platformSetMouseVector(mouseHandler);
    useFrameRounding();
    chosenSettings.threads = 1;
    platformStartWorkers(chosenSettings.threads);
    viewerStartsFitted = options.fit;
    if (options.fit) fitUserCamera();
    return 1;
}

// One iteration of the player's frame loop; 0 once Esc has ended it (the statistics
// are printed and the module exits, as the player does).
EMSCRIPTEN_KEEPALIVE int vorantixWebStep()
{
    platformWebAdvanceClock();
    if (frameLoopEnds()) {
        shutDown();
        return 0;
    }
    applyViewerRequests();
    applyKeyCommand();
    drawFrame(chosenSettings);
    applyUserMove();
    presentFrame();
    if (screenshotRequested) {
        webSaveScreenshot();
        screenshotRequested = false;
    }
    finishFrame();
    return 1;
}

EMSCRIPTEN_KEEPALIVE void vorantixWebKey(int scanCode)
{
    platformWebKey(scanCode);
}

// A drag (kind 0 orbits, 1 pans) by dx, dy canvas pixels, or dy wheel notches (kind 2).
EMSCRIPTEN_KEEPALIVE void vorantixWebMouse(int kind, int dx, int dy)
{
    platformWebMouse(kind, dx, dy);
}
}
