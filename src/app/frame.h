// The frame counter and clock readings behind the fps figure, the frame loop's
// end test, shut-down and the exit statistics. Owned by the application driver
// (app/); the buffers and options it draws with are the render target
// (render/target.h).
#pragma once
#include <cstdint>

extern float framesDrawn;    // a float: it stops growing at 2^24 frames
extern uint32_t clockStart;  // milliseconds
extern uint32_t clockEnd;

// The frame loop's test at the top of each iteration: delivers the window's key
// events to the keyboard handler, then true when the most recent raw key event is
// the press of Esc (a press and release of Esc since the last test does not end
// the loop), when an Esc or q byte arrived on piped standard input, or when the
// window was closed or Ctrl-C arrived.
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
