// Presentation: converting FrameBuffer into the chosen pixel format and clearing
// it in the same pass.
#pragma once
#include <cstdint>

// Converts FrameBuffer into `display` in screenMode's format and layout (15, 16
// and 32 bits one contiguous run of pixels; 24 bits rows at y * bytesPerLine) and
// sets every presented FrameBuffer pixel to 0.
void presentToMemory(uint8_t* display);
// Sets the chosen mode on the platform display (opens the window).
void setDisplayMode();
// Frame step 10: converts, clears and shows the frame.
void presentFrame();
