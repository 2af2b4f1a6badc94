// Frame presentation: the one pass that converts, writes and clears FrameBuffer.
#include "video/present.h"

#include <cstdio>
#include <cstring>

#include "base/memory.h"
#include "platform/platform.h"
#include "render/screen.h"
#include "render/target.h"

// 0x00RRGGBB to 0RRRRRGGGGGBBBBB: each channel's top 5 bits, no rounding.
static inline uint32_t pack15(uint32_t p)
{
    return ((p >> 9) & 0x7C00u) | ((p >> 6) & 0x03E0u) | ((p >> 3) & 0x001Fu);
}

// 0x00RRGGBB to RRRRRGGGGG0BBBBB: green keeps only its top 5 bits, one place up,
// so bit 5 is always 0 (deliberate: the same 5-bit reduction as the 15-bit path).
static inline uint32_t pack16(uint32_t p)
{
    return ((p >> 8) & 0xF800u) | ((p >> 5) & 0x07C0u) | ((p >> 3) & 0x001Fu);
}

// Takes eight pixels and clears them where they were.
static inline void takeEight(uint32_t* __restrict frame, uint32_t pixels[8])
{
    std::memcpy(pixels, frame, 32);
    std::memset(frame, 0, 32);
}

// Four pairs (eight pixels) a step, then the last pairs one by one. The inner
// loops have a fixed length, which lets the compiler keep them in vector registers
// at -O2. Each output word is one pair: the even pixel low, the odd pixel high.
static void presentPairs15(uint32_t* __restrict out, uint32_t* __restrict frame, size_t pairs)
{
    size_t k = 0;
    for (; k + 4 <= pairs; k += 4) {
        uint32_t p[8], q[8];
        takeEight(frame + 2 * k, p);
        for (int j = 0; j < 8; ++j) q[j] = pack15(p[j]);
        for (int j = 0; j < 4; ++j) out[k + j] = q[2 * j] | q[2 * j + 1] << 16;
    }
    for (; k < pairs; ++k) {
        const uint32_t even = frame[2 * k], odd = frame[2 * k + 1];
        frame[2 * k] = frame[2 * k + 1] = 0;
        out[k] = pack15(even) | pack15(odd) << 16;
    }
}

static void presentPairs16(uint32_t* __restrict out, uint32_t* __restrict frame, size_t pairs)
{
    size_t k = 0;
    for (; k + 4 <= pairs; k += 4) {
        uint32_t p[8], q[8];
        takeEight(frame + 2 * k, p);
        for (int j = 0; j < 8; ++j) q[j] = pack16(p[j]);
        for (int j = 0; j < 4; ++j) out[k + j] = q[2 * j] | q[2 * j + 1] << 16;
    }
    for (; k < pairs; ++k) {
        const uint32_t even = frame[2 * k], odd = frame[2 * k + 1];
        frame[2 * k] = frame[2 * k + 1] = 0;
        out[k] = pack16(even) | pack16(odd) << 16;
    }
}

// Groups of eight pixels (32 bytes): copied unchanged, then cleared.
static void presentGroups32(uint8_t* __restrict out, uint32_t* __restrict frame, size_t groups)
{
    for (size_t g = 0; g < groups; ++g) {
        std::memcpy(out + 32 * g, frame + 8 * g, 32);
        std::memset(frame + 8 * g, 0, 32);
    }
}

static void presentRows24(uint8_t* __restrict display, uint32_t* __restrict frame, size_t width,
                          size_t height, size_t bytesPerLine)
{
    for (size_t y = 0; y < height; ++y) {
        uint8_t* out = display + y * bytesPerLine;
        uint32_t* in = frame + y * width;
        for (size_t x = 0; x < width; ++x) {
            const uint32_t p = in[x];
            in[x] = 0;
            out[3 * x] = static_cast<uint8_t>(p);
            out[3 * x + 1] = static_cast<uint8_t>(p >> 8);
            out[3 * x + 2] = static_cast<uint8_t>(p >> 16);
        }
    }
}

void presentToMemory(uint8_t* display)
{
    const size_t width = static_cast<size_t>(screenMode.width);
    const size_t height = static_cast<size_t>(screenMode.height);
    uint32_t* out = reinterpret_cast<uint32_t*>(display);
    switch (screenMode.pixelBits) {
    case 15: presentPairs15(out, FrameBuffer, width * height / 2); break;
    case 16: presentPairs16(out, FrameBuffer, width * height / 2); break;
    case 24:
        presentRows24(display, FrameBuffer, width, height,
                      static_cast<size_t>(screenMode.bytesPerLine));
        break;
    case 32: presentGroups32(display, FrameBuffer, width * height / 8); break;
    default: break;
    }
}

void setDisplayMode()
{
    if (platformOpenWindow(screenMode.width, screenMode.height, screenMode.pixelBits,
                           screenMode.bytesPerLine))
        return;
    std::printf("Cannot set the display mode 0x%x: %s\n", screenMode.modeNumber,
                platformDisplayError());
    exitProgram(1);
}

void presentFrame()
{
    uint8_t* display = platformBeginFrame();
    if (!display) {
        // Nothing to show into: the frame is dropped, and the next one still starts black.
        clearFrameBuffer();
        return;
    }
    presentToMemory(display);
    platformShowFrame();
}
