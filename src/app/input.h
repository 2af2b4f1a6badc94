// Keyboard and timer input: the user camera (ViewState), the selected camera,
// the pending key command, and the handlers that change them. The handlers run
// on the platform's input and timer threads; every word they share with the
// frame loop is a std::atomic, and the loop's take-and-clear is one exchange.
#pragma once
#include <atomic>
#include <cstdint>

struct ViewState {
    float position[3];                    // start and reset value (0, 0, -420)
    std::atomic<int32_t> pitch, yaw, roll;  // whole degrees, unbounded
    std::atomic<int32_t> pendingMove[3];  // dx, dy, dz along the camera's own axes
    std::atomic<int32_t> speed;           // start value 6, steps of 2, never below 2
};

extern ViewState viewState;
extern int32_t cameraIndex;                 // -1 = the user camera, else an index into cameras
extern std::atomic<int32_t> pendingCommand; // one command character, 0 for none

// One raw scan code (set 1: make code, or make | 0x80 for a release).
void keyboardHandler(uint8_t scanCode);
// One timer tick: the animation advances one frame.
void timerHandler();
// Frame step 1: takes the pending command and applies it.
void applyKeyCommand();
// Frame step 9: moves the user camera by the pending move.
void applyUserMove();
// The start values of the user camera (start-up and the Enter command).
void resetUserCamera();
