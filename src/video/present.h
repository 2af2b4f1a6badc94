// Presentation: setting the chosen mode on the platform display, and converting
// FrameBuffer (render/target.h) into the mode's pixel format and display layout once
// per frame, clearing it in the same pass (or, asked before the frame, while it is
// drawn). Reads the frame's screen (frameSettings.screen, render/state.h); the player
// and the offline renderer both present through presentToMemory.
#pragma once
#include <cstdint>

#include "render/screen.h"

// Converts FrameBuffer into `display` in the frame's screen's format and layout and sets
// every presented FrameBuffer pixel to 0, in one pass:
//   15 bits  0RRRRRGGGGGBBBBB, 16 bits RRRRRGGGGG0BBBBB (the lowest green bit stays 0),
//            both little-endian, two pixels per 32-bit store (even pixel low);
//   24 bits  bytes blue, green, red; row y at y * bytesPerLine;
//   32 bits  the pixel unchanged, eight pixels per step.
// 15, 16 and 32 bits are one run of width x height pixels without padding. An odd
// last pixel (15, 16 bits) or the last 1 to 7 pixels of a count that is not a
// multiple of 8 (32 bits) are neither presented nor cleared.
// `display` is 4-byte aligned and holds the whole layout. With worker threads a
// large frame is converted in parts on the workers, to the same bytes.
void presentToMemory(uint8_t* display);
// Before a frame is drawn on `screen` (that of the settings it is drawn with),
// for that frame only: when it is drawn in bands on worker threads, each
// band's rows are converted into `display` (and cleared) by the thread that
// drew them, right after drawing, while they are in its cache; the
// presentToMemory(display) after the frame then has nothing left to do. A
// frame drawn otherwise, or on a screen whose rows are not a whole number of
// the pass's units (an odd width of 15 or 16 bits, a width of 32 bits that is
// not a multiple of 8), is presented by presentToMemory as without it. The
// bytes are the same either way; FrameBuffer is not to be read in between.
void presentWhileDrawing(uint8_t* display, const ScreenMode& screen);
// Opens the window for `screen`. When the display refuses, prints why and ends
// the program with status 1.
void setDisplayMode(const ScreenMode& screen);
// Once a frame, after drawing: converts, clears and shows the frame, without waiting for the
// display's retrace.
void presentFrame();
