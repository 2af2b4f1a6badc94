// The options screen shown on the text screen after the scene is read: two-sided
// faces, the depth buffer and the starting camera. Writes the two options of
// chosenSettings (app/settings.h), cameraIndex (app/input.h) and startFitted; reads the
// scene's cameras.
#pragma once
#include <cstddef>
#include <cstdint>

// Overlay key values: a character code, or 256 + the scan code of an extended key.
constexpr int32_t overlayKeyUp = 256 + 0x48;
constexpr int32_t overlayKeyDown = 256 + 0x50;

// The camera line's last entry, after the user camera and the scene's cameras:
// play starts from the fit view (app/fit.h). cameraIndex is -1 meanwhile.
extern bool startFitted;

// The text of option line `line` (0 two-sided, 1 z-buffer, 2 camera) for the
// current settings, into `out`.
void formatOptionLine(int32_t line, char* out, size_t size);
// Applies one key to the highlighted line and the options; true for Enter or Esc,
// which both keep the options as they stand.
bool applyOverlayKey(int32_t& line, int32_t key);
// The whole screen: resets the three options, lets the user set them, and ends
// with "\n" on standard output.
void runOptionsOverlay();
