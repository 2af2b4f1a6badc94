// The display mode chosen at start-up. Written once by the mode menu (or by the
// offline renderer from its options), read by start-up, projection, the fillers
// and presentation for the whole run.
#pragma once
#include <cstdint>

struct ScreenMode {
    uint16_t modeNumber;
    int32_t width;
    int32_t height;
    int32_t bytesPerLine;
    int32_t pixelBits;  // 15, 16, 24 or 32
};

extern ScreenMode screenMode;
