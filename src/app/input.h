// Keyboard and timer input: the user camera (viewState), the selected camera,
// the pending key command, and the handlers that change them. The keyboard
// handler runs for each key event the platform delivers (on the frame loop's
// thread, at the top of a frame), the timer handler on the platform's timer
// thread; every word they share with the frame loop is a std::atomic, and the
// loop's take-and-clear of the command and of each pending move word is one exchange.
#pragma once
#include <atomic>
#include <cstdint>

#include "render/view.h"

extern ViewState viewState;
extern int32_t cameraIndex;                  // -1 = the user camera, else an index into cameras
extern std::atomic<int32_t> pendingCommand;  // one command character, 0 for none

// The viewer's keys beyond the design's commands (P, [ and ], H, V, PageDown,
// PageUp, Ctrl+R) leave their requests here, so that they never take the place of
// a pending command; the player's frame loop takes them (app/viewer.h). P and H
// are toggles: two presses before a frame cancel out.
constexpr uint32_t requestPause = 1u << 0;          // P: pause or resume the animation
constexpr uint32_t requestOverlay = 1u << 1;        // H: the overlay line on or off
constexpr uint32_t requestPrintView = 1u << 2;      // V: print the view's renderer options
constexpr uint32_t requestNextScene = 1u << 3;      // PageDown
constexpr uint32_t requestPreviousScene = 1u << 4;  // PageUp
constexpr uint32_t requestReload = 1u << 5;         // Ctrl+R
extern std::atomic<uint32_t> pendingRequests;
extern std::atomic<int32_t> pendingSteps;  // ] adds one animation frame, [ takes one away
// While set the timer handler leaves currentFrame alone.
extern std::atomic<bool> animationPaused;
// currentFrame moved by `frames` (either sign) with the timer's wrap: past endFrame
// it comes round to 1, below 0 to endFrame (with endFrame 0 it stops at 0). Safe
// against a tick that lands at the same time.
void stepAnimation(int32_t frames);

// Set-1 scan codes the handler and the frame loop know by name.
constexpr uint8_t scanEscape = 0x01;
constexpr uint8_t scanF1 = 0x3B, scanF2 = 0x3C, scanF3 = 0x3D, scanF4 = 0x3E, scanF5 = 0x3F;
constexpr uint8_t scanF12 = 0x58;

// One raw scan code (set 1: make code, or make | 0x80 for a release). Only make
// codes of the camera and command keys have an effect.
void keyboardHandler(uint8_t scanCode);
// One timer tick: the animation advances one frame, wrapping past endFrame.
void timerHandler();
// The animation frame shown `frame` frames after frame 0, wrapping past endFrame
// as the timer ticks do: up to endFrame the frame itself, then endFrame + 1 shows
// as 1 again (the loop runs 1 to endFrame, frame 0 only starts it). Without an
// animation (endFrame 0 or less) the frame itself.
float animationFrameAt(double frame);
// First thing in a frame: takes the pending command and applies it.
void applyKeyCommand();
// After drawing, before presenting: moves the user camera by the pending move (only while it is the
// selected camera), turned by userRotation.
void applyUserMove();
// The user camera's angles and position back to their start values (start-up and
// the Enter command); pendingMove, speed and cameraIndex are left alone.
void resetUserCamera();
