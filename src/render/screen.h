// A display mode: its number, size, row length and pixel format. The one chosen at
// start-up is renderSettings.screen (render/settings.h), written once by the mode menu
// (or by the offline renderer from its options) and read for the whole run.
#pragma once
#include <cstdint>

struct ScreenMode {
    uint16_t modeNumber;
    int32_t width;
    int32_t height;
    int32_t bytesPerLine;
    int32_t pixelBits;  // 15, 16, 24 or 32
};
