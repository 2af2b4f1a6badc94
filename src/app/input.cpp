// The keyboard and timer handlers, the key commands and the user camera's move.
#include "app/input.h"

#include <cmath>

#include "app/fit.h"
#include "app/navigate.h"
#include "app/screenshot.h"
#include "app/settings.h"
#include "math/vecmath.h"
#include "render/faces.h"
#include "render/render.h"
#include "render/state.h"
#include "render/view.h"
#include "scene/scene.h"

ViewState viewState;
int32_t cameraIndex = -1;
std::atomic<int32_t> pendingCommand;
std::atomic<uint32_t> pendingRequests;
std::atomic<int32_t> pendingSteps;
std::atomic<bool> animationPaused;

namespace {

// Whether a Ctrl key is down, from its make and break codes.
std::atomic<bool> controlHeld;

// Commands queued by keyboardHandler besides the function keys' scan codes.
constexpr int32_t commandSlower = 'x';
constexpr int32_t commandFaster = 'c';
constexpr int32_t commandReset = 13;
constexpr int32_t commandNextCamera = ' ';
constexpr int32_t commandFit = 'f';
constexpr int32_t commandScreenshot = scanF12;

}  // namespace

void keyboardHandler(uint8_t scanCode)
{
    const int32_t speed = viewState.speed.load();
    const int32_t step = speed / 6 + 1;  // turning step in degrees
    switch (scanCode) {
    case 0x0D:  // =
    case 0x4E:  // keypad +
        viewState.roll.fetch_add(step);
        break;
    case 0x0C:  // -
    case 0x4A:  // keypad -
        viewState.roll.fetch_sub(step);
        break;
    case 0x47: viewState.pitch.fetch_sub(step); break;            // keypad 7, Home
    case 0x4F: viewState.pitch.fetch_add(step); break;            // keypad 1, End
    case 0x4B: viewState.yaw.fetch_sub(step); break;              // keypad 4, Left
    case 0x4D: viewState.yaw.fetch_add(step); break;              // keypad 6, Right
    case 0x48: viewState.pendingMove[2].fetch_add(speed); break;  // keypad 8, Up
    case 0x50: viewState.pendingMove[2].fetch_sub(speed); break;  // keypad 2, Down
    case 0x1E: viewState.pendingMove[1].fetch_sub(speed); break;  // A
    case 0x2C: viewState.pendingMove[1].fetch_add(speed); break;  // Z
    case 0x33: viewState.pendingMove[0].fetch_add(speed); break;  // ,
    case 0x34: viewState.pendingMove[0].fetch_sub(speed); break;  // .
    case 0x0E: viewState.pendingMove[2].fetch_sub(600); break;    // Backspace
    case 0x35: viewState.pendingMove[2].fetch_add(600); break;    // /
    case scanF1:
    case scanF2:
    case scanF3:
    case scanF4:
    case scanF5: pendingCommand.store(scanCode); break;
    case 0x2D: pendingCommand.store(commandSlower); break;      // X
    case 0x2E: pendingCommand.store(commandFaster); break;      // C
    case 0x1C: pendingCommand.store(commandReset); break;       // Enter
    case 0x39: pendingCommand.store(commandNextCamera); break;  // Space
    case 0x21: pendingCommand.store(commandFit); break;         // F
    case scanF12: pendingCommand.store(commandScreenshot); break;
    case 0x1D: controlHeld.store(true); break;                         // Ctrl
    case 0x9D: controlHeld.store(false); break;                        // Ctrl released
    case 0x19: pendingRequests.fetch_xor(requestPause); break;         // P
    case 0x23: pendingRequests.fetch_xor(requestOverlay); break;       // H
    case 0x2F: pendingRequests.fetch_or(requestPrintView); break;      // V
    case 0x51: pendingRequests.fetch_or(requestNextScene); break;      // PageDown (keypad 3)
    case 0x49: pendingRequests.fetch_or(requestPreviousScene); break;  // PageUp (keypad 9)
    case 0x13:                                                         // R
        if (controlHeld.load()) pendingRequests.fetch_or(requestReload);
        break;
    case 0x1A: pendingSteps.fetch_sub(1); break;  // [
    case 0x1B: pendingSteps.fetch_add(1); break;  // ]
    default: break;
    }
}

// While the animation plays the timer thread is the only writer of currentFrame;
// the steps of a paused animation come from the frame loop, so a tick that meets
// one (a pause that began during the tick) is dropped rather than undo it.
// startFrame plays no part in the wrap; with endFrame 0 the count runs on.
void timerHandler()
{
    if (animationPaused.load()) return;
    float frame = currentFrame.load();
    float next = frame + 1.0f;
    const float end = static_cast<float>(endFrame);
    if (next > end) next -= end;
    currentFrame.compare_exchange_strong(frame, next);
}

void stepAnimation(int32_t frames)
{
    const float end = static_cast<float>(endFrame);
    float frame = currentFrame.load();
    float next;
    do {
        next = frame;
        for (int32_t k = 0; k < frames; ++k) {
            next += 1.0f;
            if (next > end) next -= end;
        }
        for (int32_t k = 0; k > frames; --k) {
            next -= 1.0f;
            if (next < 0.0f) next = end > 0.0f ? end : 0.0f;
        }
    } while (!currentFrame.compare_exchange_weak(frame, next));
}

float animationFrameAt(double frame)
{
    const double end = endFrame;
    if (end <= 0 || frame <= end) return static_cast<float>(frame);
    return static_cast<float>(frame - end * std::ceil(frame / end - 1.0));
}

void resetUserCamera()
{
    viewState.pitch.store(0);
    viewState.yaw.store(0);
    viewState.roll.store(0);
    viewState.position[0] = 0.0f;
    viewState.position[1] = 0.0f;
    viewState.position[2] = -420.0f;
}

void applyKeyCommand()
{
    const int32_t command = pendingCommand.exchange(0);
    if (command == commandSlower && viewState.speed.load() > 2) viewState.speed.fetch_sub(2);
    if (command == commandFaster) viewState.speed.fetch_add(2);
    if (command >= scanF1 && command <= scanF5) {
        // Rebuilt even when the mode does not change.
        chosenSettings.mode = command - scanF1;
        useRenderSettings(chosenSettings);
        buildRenderFaces();
    }
    if (command == commandReset) {
        resetUserCamera();
        forgetOrbitCentre();
    }
    if (command == commandNextCamera) {
        ++cameraIndex;
        if (cameraIndex == cameraCount || cameraCount == 0) cameraIndex = -1;
    }
    if (command == commandFit) {
        fitUserCamera();
        forgetOrbitCentre();  // the next orbit takes this fit's centre
    }
    if (command == commandScreenshot) screenshotRequested = true;
}

void applyUserMove()
{
    if (cameraIndex != -1) return;  // the move waits until the user camera is back
    const Vec3d v = {static_cast<double>(viewState.pendingMove[0].exchange(0)),
                     static_cast<double>(viewState.pendingMove[1].exchange(0)),
                     static_cast<double>(viewState.pendingMove[2].exchange(0))};
    // The move along the camera's own axes, turned by userRotation (its translation
    // column is zero, so only the rotation acts).
    Vec3d turned;
    mat_transform_point(userRotation, v, turned);
    // x and y are subtracted and z added (deliberate: the move's sense per axis).
    viewState.position[0] = static_cast<float>(viewState.position[0] - turned.x);
    viewState.position[1] = static_cast<float>(viewState.position[1] - turned.y);
    viewState.position[2] = static_cast<float>(viewState.position[2] + turned.z);
}
