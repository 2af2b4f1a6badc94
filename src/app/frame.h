// The two per-pixel buffers the fillers draw into and presentation reads, the
// frame counter and clock readings behind the fps figure, and the options fixed
// by the options screen. Owned by the application driver (app/).
#pragma once
#include <cstdint>

// width x height pixels 0x00RRGGBB of the chosen mode, top row first. Presentation
// clears every pixel it sends, so each frame starts black.
extern uint32_t* FrameBuffer;
// Same size; 32-bit depths, smaller is nearer, cleared to 0xFFFFFFFF. Exists only
// with the depth-buffer option.
extern uint32_t* DepthBuffer;

constexpr uint32_t depthClearValue = 0xFFFFFFFFu;

// Sub-span length of the perspective fillers: an exact division every 16 pixels.
constexpr int spanLength = 16;
constexpr int spanShift = 4;
constexpr double spanLengthF = 16.0;

extern float framesDrawn;    // a float: stops growing at 2^24, as designed
extern uint32_t clockStart;  // milliseconds
extern uint32_t clockEnd;

extern int32_t twoSided;  // 0 or 1
extern int32_t zBuffer;   // 0 or 1

void clearFrameBuffer();
void clearDepthBuffer();
// Allocates FrameBuffer (and DepthBuffer with the option on) for screenMode and clears them.
void allocatePixelBuffers();
// Releases both buffers (shut-down).
void releasePixelBuffers();

// The frame loop's test at the top of each iteration: delivers the window's key
// events to the keyboard handler, then true when the most recent raw key event is
// the press of Esc (a press and release of Esc since the last test does not end
// the loop), or when the window was closed or Ctrl-C arrived.
bool frameLoopEnds();
// Shut-down after the loop: clockEnd; the buffers released; the window closed
// (back to the text screen); the keyboard hook, then the timer hook removed;
// waiting input discarded; the terminal restored; the statistics; status 0.
[[noreturn]] void shutDown();

// Frames per second for the statistics: framesDrawn * 1000 / elapsed ms, the
// elapsed time taken as an unsigned 32-bit difference and as at least 1 ms, so a
// run that took no measurable time shows its frames per millisecond rather than a
// division by zero (0 frames give 0).
double framesPerSecond();
// The exit statistics, exactly as the player prints them.
void printStatistics();
