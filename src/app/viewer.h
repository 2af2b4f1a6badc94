// The player's controls beyond the design's keys, taken between frames: pause and
// single steps of the animation, the overlay line (frame, camera, mode, frames per
// second, threads), the view printed as vorantix-render options, and the scene
// switches (a dropped file, PageDown, PageUp, Ctrl+R). Reads the requests the
// keyboard handler leaves (app/input.h); owns the overlay's state.
#pragma once
#include <cstddef>
#include <cstdint>

// The player's start: whether it began with the fit view, which a new scene gets too.
extern bool viewerStartsFitted;
// Whether H has the overlay line shown.
extern bool overlayShown;

// Once a frame, before the key command: the viewer's requests and dropped files.
// A scene switch reads the new scene here, between frames.
void applyViewerRequests();
// The overlay line for the state now, into `out` (frame rate given).
void formatOverlayLine(double framesPerSecond, char* out, size_t size);
