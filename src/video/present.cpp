// Frame presentation: the one pass that converts, writes and clears FrameBuffer.
#include "video/present.h"

#include <cstdio>
#include <cstring>

#include "base/memory.h"
#include "platform/platform.h"
#include "render/screen.h"
#include "render/simd.h"
#include "render/state.h"
#include "render/target.h"

namespace {

// 0x00RRGGBB to 0RRRRRGGGGGBBBBB: each channel's top 5 bits, no rounding.
inline uint32_t pack15(uint32_t p)
{
    return ((p >> 9) & 0x7C00u) | ((p >> 6) & 0x03E0u) | ((p >> 3) & 0x001Fu);
}

// 0x00RRGGBB to RRRRRGGGGG0BBBBB: green keeps only its top 5 bits, one place up,
// so bit 5 is always 0 (deliberate: the same 5-bit reduction as the 15-bit path).
inline uint32_t pack16(uint32_t p)
{
    return ((p >> 8) & 0xF800u) | ((p >> 5) & 0x07C0u) | ((p >> 3) & 0x001Fu);
}

// Four pairs (eight pixels) a step in vector registers: loaded and cleared with
// 16-byte accesses, each lane packed with shifts and masks, and the lanes
// narrowed to 16 bits by a signed pack after their low halves are
// sign-extended, so that no value saturates. The even pixel lands low in each
// output word. The last pairs go one by one.
template <int bits> void presentPairs(uint32_t* __restrict out, uint32_t* __restrict frame, size_t pairs)
{
    const I32x4 zero = i32x4_zero();
    const I32x4 maskR = i32x4_splat(bits == 15 ? 0x7C00 : 0xF800);
    const I32x4 maskG = i32x4_splat(bits == 15 ? 0x03E0 : 0x07C0);
    const I32x4 maskB = i32x4_splat(0x001F);
    constexpr int shiftR = bits == 15 ? 9 : 8;
    constexpr int shiftG = bits == 15 ? 6 : 5;
    size_t k = 0;
    for (; k + 4 <= pairs; k += 4) {
        uint32_t* const in = frame + 2 * k;
        I32x4 lanes[2];
        for (int h = 0; h < 2; ++h) {
            const I32x4 v = i32x4_load(in + 4 * h);
            i32x4_store(in + 4 * h, zero);
            I32x4 packed =
                i32x4_or(i32x4_and(i32x4_shiftRight<shiftR>(v), maskR), i32x4_and(i32x4_shiftRight<shiftG>(v), maskG));
            packed = i32x4_or(packed, i32x4_and(i32x4_shiftRight<3>(v), maskB));
            lanes[h] = i32x4_shiftRightArith<16>(i32x4_shiftLeft<16>(packed));
        }
        i32x4_store(out + k, i32x4_pack16(lanes[0], lanes[1]));
    }
    for (; k < pairs; ++k) {
        const uint32_t even = frame[2 * k], odd = frame[2 * k + 1];
        frame[2 * k] = frame[2 * k + 1] = 0;
        out[k] = bits == 15 ? pack15(even) | pack15(odd) << 16 : pack16(even) | pack16(odd) << 16;
    }
}

// Groups of eight pixels (32 bytes): copied unchanged, then cleared.
void presentGroups32(uint8_t* __restrict out, uint32_t* __restrict frame, size_t groups)
{
    for (size_t g = 0; g < groups; ++g) {
        std::memcpy(out + 32 * g, frame + 8 * g, 32);
        std::memset(frame + 8 * g, 0, 32);
    }
}

void presentRows24(uint8_t* __restrict display, uint32_t* __restrict frame, size_t width, size_t height,
                   size_t bytesPerLine)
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

// Units begin .. end - 1 of the pass into `display`: every pixel is converted
// on its own, so parts of the pass make together exactly what one pass makes.
// The units are the pass's own: pairs (15, 16 bits), rows (24), groups of
// eight (32).
uint8_t* presentDisplay;

size_t unitCount()
{
    const size_t width = static_cast<size_t>(frameSettings.screen.width);
    const size_t height = static_cast<size_t>(frameSettings.screen.height);
    const int32_t bits = frameSettings.screen.pixelBits;
    return bits == 24 ? height : bits == 32 ? width * height / 8 : width * height / 2;
}

void presentUnits(size_t begin, size_t end)
{
    const size_t width = static_cast<size_t>(frameSettings.screen.width);
    uint32_t* out = reinterpret_cast<uint32_t*>(presentDisplay);
    switch (frameSettings.screen.pixelBits) {
    case 15: presentPairs<15>(out + begin, FrameBuffer + 2 * begin, end - begin); break;
    case 16: presentPairs<16>(out + begin, FrameBuffer + 2 * begin, end - begin); break;
    case 24: {
        const size_t bytesPerLine = static_cast<size_t>(frameSettings.screen.bytesPerLine);
        presentRows24(presentDisplay + begin * bytesPerLine, FrameBuffer + begin * width, width, end - begin,
                      bytesPerLine);
        break;
    }
    case 32: presentGroups32(presentDisplay + 32 * begin, FrameBuffer + 8 * begin, end - begin); break;
    default: break;
    }
}

// Part `part` of `presentParts` equal parts of the pass.
int32_t presentParts;

void presentPart(int32_t part)
{
    const size_t units = unitCount();
    presentUnits(units * static_cast<size_t>(part) / static_cast<size_t>(presentParts),
                 units * static_cast<size_t>(part + 1) / static_cast<size_t>(presentParts));
}

// The units of one row of `screen`, when every row is a whole number of them
// (and so the screen leaves no last pixels out); else 0.
size_t unitsPerRow(const ScreenMode& screen)
{
    const size_t width = static_cast<size_t>(screen.width);
    switch (screen.pixelBits) {
    case 15:
    case 16: return width % 2 == 0 ? width / 2 : 0;
    case 24: return 1;
    case 32: return width % 8 == 0 ? width / 8 : 0;
    default: return 0;
    }
}

// Rows first .. end - 1, on the thread that has just drawn them.
void presentRows(int32_t first, int32_t end)
{
    const size_t units = unitsPerRow(frameSettings.screen);
    presentUnits(units * static_cast<size_t>(first), units * static_cast<size_t>(end));
}

// The display the next frame's rows are presented into while it is drawn.
uint8_t* displayWhileDrawing;

}  // namespace

void presentWhileDrawing(uint8_t* display, const ScreenMode& screen)
{
    displayWhileDrawing = display;
    presentDisplay = display;
    rowPresenter = RowPresenter{display && unitsPerRow(screen) > 0 ? presentRows : nullptr,
                                screen.width,
                                screen.height,
                                screen.bytesPerLine,
                                screen.pixelBits,
                                false};
}

void presentToMemory(uint8_t* display)
{
    // A request to present while drawing holds for the one frame before this.
    const bool presented = rowPresenter.presented && display == displayWhileDrawing;
    rowPresenter = RowPresenter{};
    // Every row went out as soon as it was drawn.
    if (presented) return;
    // With worker threads a large frame is presented in parts, two a worker.
    constexpr size_t minParallelPixels = 65536;
    const size_t pixels =
        static_cast<size_t>(frameSettings.screen.width) * static_cast<size_t>(frameSettings.screen.height);
    presentDisplay = display;
    if (platformWorkerCount() > 1 && pixels >= minParallelPixels) {
        presentParts = 2 * platformWorkerCount();
        static const WorkerStage presentStage{presentPart, &presentParts, nullptr, "present"};
        platformRunStages(&presentStage, 1);
        return;
    }
    presentParts = 1;
    presentPart(0);
}

void setDisplayMode(const ScreenMode& screen)
{
    if (platformOpenWindow(screen.width, screen.height, screen.pixelBits, screen.bytesPerLine, !screen.squarePixels))
        return;
    std::printf("Cannot set the display mode 0x%x: %s\n", screen.modeNumber, platformDisplayError());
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
