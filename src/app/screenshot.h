// The player's screenshots: F12 asks for one, and the frame presented next is
// also written as vorantix-NNNN.png (the first free number from 0001) in the
// current directory, with the pixels vorantix-render would write for it. The
// result is said on the terminal; a file that cannot be written is reported
// there and play goes on.
#pragma once
#include <cstddef>
#include <cstdint>

// Set by the F12 command; taken by presentWithScreenshot.
extern bool screenshotRequested;

// Start-up: the two buffers a screenshot needs, so that the frame loop allocates
// nothing of its own for one.
void prepareScreenshots();
// Presentation for a frame with a screenshot: presents the frame through a copy
// of the display's memory and writes that copy as the next free file.
void presentWithScreenshot();
// The first name vorantix-NNNN.png, from number `from` on, that no file has, into
// `name`; the number used, or 0 when all up to 9999 are taken.
int32_t nextScreenshotName(int32_t from, char* name, size_t size);
