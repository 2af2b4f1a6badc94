// A display mode: its number, size, row length and pixel format. The one chosen at
// start-up is the screen of the programs' settings (render/settings.h), written once by
// the mode menu (or from a command line's size) and read for the whole run, by the
// renderer as frameSettings.screen (render/state.h).
#pragma once
#include <cstdint>

struct ScreenMode {
    uint16_t modeNumber;
    int32_t width;
    int32_t height;
    int32_t bytesPerLine;
    int32_t pixelBits;  // 15, 16, 24 or 32
    // False for the sizes of the mode list, made for 4:3 screens: the projection
    // scales x by width/640 and y by height/480, and the player shows the picture
    // on a 4:3 area. True for any other size given on a command line (see
    // screenModeForSize in video/modes.h): x and y share one scale, that of the
    // largest 4:3 rectangle inside the picture. A 4:3 size has square pixels
    // either way and keeps the first projection.
    bool squarePixels = false;
};
