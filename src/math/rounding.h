// The floating-point rounding of the frame loop. Both programs switch to rounding
// toward zero once start-up is done, right before the first frame, and keep it for the
// rest of the run: every operation of the frame loop (projection, normals, edge set-up,
// the fillers, the user camera's move) then rounds each result toward zero, and every
// conversion that follows the current mode truncates like a cast. Start-up (the light
// table, the maps, the face list) runs with the default rounding to nearest.
#pragma once

// Switches the calling thread's rounding (SSE and x87 alike) toward zero. The mode
// belongs to a thread, and a thread started afterwards takes it from its creator: the
// drawing workers are started right after the switch for that. On a processor without
// a rounding mode (WebAssembly) the build's emulated operations are switched instead
// (platform/towardzero.h).
void useFrameRounding();

// For code that must round to nearest whatever the caller's mode (the elementary
// functions): sets rounding to nearest and returns what to hand back to
// leaveNearestRounding, which puts the caller's mode back.
int enterNearestRounding();
void leaveNearestRounding(int saved);
