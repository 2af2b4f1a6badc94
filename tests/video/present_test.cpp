// Presentation: pixel formats, display layouts, the odd remainders and the clear.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <vector>

#include "render/screen.h"
#include "render/state.h"
#include "render/target.h"
#include "video/present.h"

namespace {

void useMode(int width, int height, int pixelBits, int bytesPerLine)
{
    releasePixelBuffers();
    frameSettings.zBuffer = 0;
    frameSettings.screen = {0x100, width, height, bytesPerLine, pixelBits};
    allocatePixelBuffers();
}

// Display memory prefilled with a marker, as uint32_t words so it is 4-byte aligned.
std::vector<uint32_t> displayMemory(size_t bytes)
{
    std::vector<uint32_t> memory((bytes + 3) / 4);
    std::memset(memory.data(), 0xEE, memory.size() * 4);
    return memory;
}

uint16_t word16(const std::vector<uint32_t>& memory, size_t byteOffset)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(memory.data()) + byteOffset;
    return static_cast<uint16_t>(b[0] | b[1] << 8);  // little-endian
}

TEST(Present, HighColourValues)
{
    struct Case {
        uint32_t pixel;
        uint16_t bits15, bits16;
    };
    const Case cases[] = {
        {0x00FFFFFF, 0x7FFF, 0xFFDF},  // white: the lowest green bit of 16 bits stays 0
        {0x0000FF00, 0x03E0, 0x07C0},  // pure green
        {0x00FF0000, 0x7C00, 0xF800}, {0x000000FF, 0x001F, 0x001F},
        {0x00080808, 0x0421, 0x0841},  // the smallest step of each channel
        {0x07070707, 0x0000, 0x0000},  // below a step, and the top byte is no colour
        {0xFF000000, 0x0000, 0x0000},
    };
    for (int bits : {15, 16}) {
        const int n = static_cast<int>(std::size(cases));
        useMode(n + 1, 1, bits, 0);  // one spare pixel: the count stays even
        for (int i = 0; i < n; ++i) FrameBuffer[i] = cases[i].pixel;
        std::vector<uint32_t> memory = displayMemory((n + 1) * 2);
        presentToMemory(reinterpret_cast<uint8_t*>(memory.data()));
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(testing::Message() << bits << " bits, pixel 0x" << std::hex << cases[i].pixel);
            EXPECT_EQ(word16(memory, 2 * i), bits == 15 ? cases[i].bits15 : cases[i].bits16);
            EXPECT_EQ(FrameBuffer[i], 0u);
        }
    }
}

TEST(Present, TrueColourBytes)
{
    const uint32_t pixels[8] = {0x00123456, 0xAB010203, 0x00FFFFFF, 0, 0x00800000, 1, 2, 3};
    useMode(8, 1, 32, 32);
    std::memcpy(FrameBuffer, pixels, sizeof pixels);
    std::vector<uint32_t> memory = displayMemory(32);
    presentToMemory(reinterpret_cast<uint8_t*>(memory.data()));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(memory[i], pixels[i]) << i;  // unchanged, the top byte included
        EXPECT_EQ(FrameBuffer[i], 0u);
    }

    useMode(8, 1, 24, 24);
    std::memcpy(FrameBuffer, pixels, sizeof pixels);
    memory = displayMemory(24);
    presentToMemory(reinterpret_cast<uint8_t*>(memory.data()));
    const uint8_t* b = reinterpret_cast<const uint8_t*>(memory.data());
    const uint8_t expected[6] = {0x56, 0x34, 0x12, 0x03, 0x02, 0x01};  // blue, green, red
    EXPECT_EQ(std::memcmp(b, expected, 6), 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(FrameBuffer[i], 0u);
}

// 24-bit rows start at y * bytesPerLine; the padding after a row is not touched.
TEST(Present, TrueColour24RowsFollowBytesPerLine)
{
    useMode(3, 3, 24, 16);
    for (int i = 0; i < 9; ++i) FrameBuffer[i] = 0x00010203u * static_cast<uint32_t>(i + 1);
    std::vector<uint32_t> memory = displayMemory(48);
    presentToMemory(reinterpret_cast<uint8_t*>(memory.data()));
    const uint8_t* b = reinterpret_cast<const uint8_t*>(memory.data());
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const uint32_t p = 0x00010203u * static_cast<uint32_t>(y * 3 + x + 1);
            const uint8_t* at = b + y * 16 + 3 * x;
            EXPECT_EQ(at[0], p & 0xFF);
            EXPECT_EQ(at[1], (p >> 8) & 0xFF);
            EXPECT_EQ(at[2], (p >> 16) & 0xFF);
        }
        for (int pad = 9; pad < 16; ++pad) EXPECT_EQ(b[y * 16 + pad], 0xEE) << y;
    }
    for (int i = 0; i < 9; ++i) EXPECT_EQ(FrameBuffer[i], 0u);
}

// The last pixel of an odd count (15, 16 bits) and the last 1 to 7 pixels of a
// count that is not a multiple of 8 (32 bits) are neither presented nor cleared.
TEST(Present, RemaindersStayInFrameBuffer)
{
    struct Case {
        int width, height, bits;
        int presented;  // pixels written and cleared
    };
    const Case cases[] = {
        {3, 3, 15, 8}, {3, 3, 16, 8}, {5, 3, 15, 14}, {5, 3, 32, 8}, {7, 1, 32, 0}, {8, 3, 32, 24}, {4, 1, 16, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.bits << " bits");
        const int bytesPerPixel = c.bits == 32 ? 4 : 2;
        const int count = c.width * c.height;
        useMode(c.width, c.height, c.bits, c.width * bytesPerPixel);
        for (int i = 0; i < count; ++i) FrameBuffer[i] = 0x00FFFFFF;
        std::vector<uint32_t> memory = displayMemory(count * bytesPerPixel);
        presentToMemory(reinterpret_cast<uint8_t*>(memory.data()));
        const uint8_t* b = reinterpret_cast<const uint8_t*>(memory.data());
        for (int i = 0; i < count; ++i) {
            const bool presented = i < c.presented;
            EXPECT_EQ(FrameBuffer[i], presented ? 0u : 0x00FFFFFFu) << i;
            EXPECT_EQ(b[i * bytesPerPixel] == 0xEE, !presented) << i;
        }
    }
}

// A full 640 x 480 frame of random pixels in every format against the per-channel
// formulas, and an all-black FrameBuffer afterwards.
TEST(Present, FullFrameEveryFormat)
{
    std::mt19937 random(7);
    for (int bits : {15, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        const int bytesPerPixel = bits == 32 ? 4 : bits == 24 ? 3 : 2;
        useMode(640, 480, bits, 640 * bytesPerPixel);
        const size_t count = 640 * 480;
        std::vector<uint32_t> source(count);
        for (uint32_t& p : source) p = random() & 0x00FFFFFF;
        std::memcpy(FrameBuffer, source.data(), count * 4);
        std::vector<uint32_t> memory = displayMemory(count * bytesPerPixel);
        presentToMemory(reinterpret_cast<uint8_t*>(memory.data()));
        const uint8_t* b = reinterpret_cast<const uint8_t*>(memory.data());
        size_t wrong = 0, uncleared = 0;
        for (size_t k = 0; k < count; ++k) {
            const uint32_t r = source[k] >> 16 & 0xFF, g = source[k] >> 8 & 0xFF, bl = source[k] & 0xFF;
            const uint8_t* at = b + k * bytesPerPixel;
            if (bits == 15) wrong += word16(memory, 2 * k) != ((r >> 3) << 10 | (g >> 3) << 5 | (bl >> 3));
            if (bits == 16) wrong += word16(memory, 2 * k) != ((r >> 3) << 11 | (g >> 3) << 6 | (bl >> 3));
            if (bits == 24) wrong += at[0] != bl || at[1] != g || at[2] != r;
            if (bits == 32) wrong += memory[k] != source[k];
            uncleared += FrameBuffer[k] != 0;
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(uncleared, 0u);
    }
    releasePixelBuffers();
}

// Without a window the frame is dropped, but the next one still starts black.
TEST(Present, NoWindowStillClears)
{
    useMode(4, 2, 16, 8);
    for (int i = 0; i < 8; ++i) FrameBuffer[i] = 0x00FFFFFF;
    presentFrame();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(FrameBuffer[i], 0u);
    releasePixelBuffers();
}

TEST(PresentDeathTest, NoDisplayForTheMode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const ScreenMode screen = {0x111, 640, 480, 1280, 16};
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            setDisplayMode(screen);
        },
        testing::ExitedWithCode(1), "Cannot set the display mode 0x111: no X11 or Wayland display found\n");
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
