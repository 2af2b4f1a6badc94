// Screenshots of the presented frame.
#include "app/screenshot.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/settings.h"
#include "app/snapshot.h"
#include "base/memory.h"
#include "platform/platform.h"
#include "render/screen.h"
#include "video/present.h"

bool screenshotRequested = false;

namespace {

uint8_t* shotDisplay;  // the display's memory of the shot frame, zero where nothing is presented
uint8_t* shotRgb;
// Moves on only after a successful write: a failed one tries the same number again, and a lower
// number freed during the run is not reused.
int32_t lastNumber;  // the search for a free name starts after it

// Counts whole rows of bytesPerLine, padding included. The buffers are sized from this once, so
// the screen must not grow after prepareScreenshots.
size_t displayBytes()
{
    return static_cast<size_t>(chosenSettings.screen.bytesPerLine) * static_cast<size_t>(chosenSettings.screen.height);
}

}  // namespace

void prepareScreenshots()
{
    shotDisplay = static_cast<uint8_t*>(allocateOrExit(displayBytes()));
    std::memset(shotDisplay, 0, displayBytes());
    shotRgb = static_cast<uint8_t*>(allocateOrExit(static_cast<size_t>(chosenSettings.screen.width) *
                                                   static_cast<size_t>(chosenSettings.screen.height) * 3));
}

// A `from` below 1 counts as 1. The name takes 17 characters and its terminator, so `size` must be
// at least 18.
int32_t nextScreenshotName(int32_t from, char* name, size_t size)
{
    for (int32_t n = from < 1 ? 1 : from; n <= 9999; ++n) {
        std::snprintf(name, size, "vorantix-%04d.png", n);
        struct stat info;
        // lstat looks at a link itself, so even a link to nothing makes its name taken.
        if (lstat(name, &info) != 0) return n;
    }
    return 0;
}

void presentWithScreenshot()
{
    // Cleared before anything can fail, so one request makes one attempt and not one on each later
    // frame.
    screenshotRequested = false;
    if (!shotDisplay) {
        presentFrame();
        return;
    }
    presentToMemory(shotDisplay);
    // Without display memory the frame is not shown, but the screenshot is still written from the
    // copy.
    if (uint8_t* display = platformBeginFrame()) {
        std::memcpy(display, shotDisplay, displayBytes());
        platformShowFrame();
    }
    char name[32];
    const int32_t number = nextScreenshotName(lastNumber + 1, name, sizeof name);
    if (number == 0) {
        std::printf("Cannot write a screenshot: vorantix-0001.png to vorantix-9999.png all exist\n");
        std::fflush(stdout);
        return;
    }
    displayToRgb(shotDisplay, chosenSettings.screen, shotRgb);
    char error[128];
    if (writeRgbPng(name, shotRgb, chosenSettings.screen.width, chosenSettings.screen.height, error, sizeof error)) {
        lastNumber = number;
        std::printf("Screenshot written to %s\n", name);
    } else {
        std::printf("Cannot write the screenshot %s: %s\n", name, error);
    }
    std::fflush(stdout);
}
