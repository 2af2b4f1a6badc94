// Pause, steps, the overlay line, the printed view and the scene switches.
#include "app/viewer.h"

#include <cstdio>

#include "app/frame.h"
#include "app/input.h"
#include "app/navigate.h"
#include "app/scenes.h"
#include "app/settings.h"
#include "platform/platform.h"
#include "render/render.h"
#include "scene/scene.h"

bool viewerStartsFitted = false;
bool overlayShown = false;

namespace {

// A refused scene's reason stays on the overlay line this long, shown or not.
constexpr uint32_t problemShownMs = 6000;
uint32_t problemSince;
bool problemShown;

// The frame rate of the overlay: frames over the last half second or more.
constexpr uint32_t rateIntervalMs = 500;
uint32_t rateSince;
float rateFrames;
double rate;

// Until half a second has passed the last rate stands, which keeps the number readable. 30 frames
// in 600 ms give 30 * 1000 / 600 = 50.
void measureRate()
{
    const uint32_t now = platformMilliseconds();
    // Unsigned subtraction stays right when the millisecond counter wraps round to 0.
    const uint32_t elapsed = now - rateSince;
    if (elapsed < rateIntervalMs) return;
    rate = static_cast<double>(framesDrawn - rateFrames) * 1000.0 / elapsed;
    rateSince = now;
    rateFrames = framesDrawn;
}

// A successful switch also takes down an older problem at once; a refused one starts its six
// seconds afresh.
void noteSwitch(bool switched)
{
    problemShown = !switched;
    problemSince = platformMilliseconds();
}

// neighbourScene leaves sceneProblem alone, so the reason is written here; switchScene writes its
// own when it refuses the file.
void switchTo(int32_t step)
{
    char next[scenePathCapacity];
    if (!neighbourScene(scenePath, step, next, sizeof next)) {
        std::snprintf(sceneProblem, sizeof sceneProblem, "no other .3ds file beside %.400s", scenePath);
        std::fprintf(stderr, "vorantix: %s\n", sceneProblem);
        noteSwitch(false);
        return;
    }
    noteSwitch(switchScene(next, false, viewerStartsFitted));
}

// A recent problem takes the place of the normal line and shows even with the overlay off. Once it
// expires, the line returns or the text is removed with null.
void showOverlay()
{
    if (problemShown && platformMilliseconds() - problemSince >= problemShownMs) problemShown = false;
    if (problemShown) {
        platformSetOverlayText(sceneProblem);
        return;
    }
    if (!overlayShown) {
        platformSetOverlayText(nullptr);
        return;
    }
    char line[overlayTextCapacity + 1];
    formatOverlayLine(rate, line, sizeof line);
    platformSetOverlayText(line);
}

}  // namespace

// The number after the slash is the length of the animation, not its last frame: frame 12.5 of a
// scene from 0 to 100 reads "frame 12.5/100".
void formatOverlayLine(double framesPerSecond, char* out, size_t size)
{
    // Indexed by the render mode, renderModePlain to renderModeLights.
    static const char* const modeNames[] = {"Plain", "Materials", "Chrome", "Lit", "Lights"};
    constexpr int32_t modeCount = sizeof modeNames / sizeof modeNames[0];
    static_assert(modeCount == renderModeLights + 1, "a name for every render mode");
    const char* mode =
        chosenSettings.mode >= 0 && chosenSettings.mode < modeCount ? modeNames[chosenSettings.mode] : "?";
    // The 16 extra bytes hold "camera " before a full name, and are enough for "user camera"
    // however short names may be.
    char camera[cameraNameSize + 16];
    if (cameraIndex >= 0 && cameraIndex < cameraCount)
        std::snprintf(camera, sizeof camera, "camera %.*s", cameraNameSize - 1, cameras[cameraIndex].name);
    else
        std::snprintf(camera, sizeof camera, "user camera");
    const int32_t workers = platformWorkerCount();
    // The frame and the pause first: a narrow window cuts the line's end.
    std::snprintf(out, size, "frame %g/%d%s  %s  %s  %.0f fps  %d thread%s", static_cast<double>(currentFrame.load()),
                  static_cast<int>(endFrame) - static_cast<int>(startFrame), animationPaused.load() ? " paused" : "",
                  camera, mode, framesPerSecond, workers, workers == 1 ? "" : "s");
}

// Carries out, between frames, what was asked for since the last call. The overlay comes last so
// that it shows the outcome of a switch made in this same call.
void applyViewerRequests()
{
    // exchange reads and clears in one step, so a request arriving meanwhile is kept for the next
    // call instead of being lost.
    const uint32_t requests = pendingRequests.exchange(0);
    const int32_t steps = pendingSteps.exchange(0);
    // The pause is handled before the steps, so a pause and a step taken together stop the
    // animation and then move it.
    if (requests & requestPause) animationPaused.store(!animationPaused.load());
    // Steps move a paused animation only; a playing one has the timer.
    if (steps != 0 && animationPaused.load()) stepAnimation(steps);
    if (requests & requestOverlay) overlayShown = !overlayShown;
    if (requests & requestPrintView) {
        char line[scenePathCapacity * 4 + 512];
        formatViewOptions(scenePath, line, sizeof line);
        std::printf("%s\n", line);
        std::fflush(stdout);
    }
    char dropped[scenePathCapacity];
    // At most one scene switch is made per call, and a dropped file comes first. Since the
    // requests are already cleared, a reload asked for at the same time is not made later.
    if (platformTakeDroppedFile(dropped, sizeof dropped)) {
        noteSwitch(switchScene(dropped, false, viewerStartsFitted));
    } else if (requests & requestReload) {
        // A reload keeps the view, so the fitted choice passed here has no effect.
        noteSwitch(switchScene(scenePath, true, viewerStartsFitted));
    } else if (requests & requestNextScene) {
        switchTo(1);
    } else if (requests & requestPreviousScene) {
        switchTo(-1);
    }
    measureRate();
    showOverlay();
}
