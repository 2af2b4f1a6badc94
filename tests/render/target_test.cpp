// The frame's clears: the colour behind the scene over the whole buffer and
// over a band's rows, whatever the pixel count's remainder after the groups of
// four, and nothing written past the rows asked for.
#include <gtest/gtest.h>

#include <vector>

#include "render/local.h"
#include "render/state.h"
#include "render/target.h"

namespace {

constexpr uint32_t colour = 0x00123456;
constexpr uint32_t untouched = 0xDEADBEEF;

struct Clears : testing::Test {
    // A buffer of width x height pixels with guard pixels on both sides.
    std::vector<uint32_t> pixels;
    static constexpr size_t guard = 8;

    void open(int32_t width, int32_t height)
    {
        frameSettings.screen.width = width;
        frameSettings.screen.height = height;
        frameSettings.background = colour;
        frameSettings.backgroundGiven = true;
        frameSettings.zBuffer = 0;
        pixels.assign(static_cast<size_t>(width) * height + 2 * guard, untouched);
        FrameBuffer = pixels.data() + guard;
        DepthBuffer = nullptr;
    }
    void TearDown() override
    {
        frameSettings.backgroundGiven = false;
        frameSettings.background = 0;
        FrameBuffer = nullptr;
    }
    // Pixel k of the buffer (guards at -guard .. -1 and past the end).
    uint32_t at(size_t k) const { return pixels[guard + k]; }
};

TEST_F(Clears, TheBackgroundFillsEveryPixelAndNothingElse)
{
    struct Size {
        int32_t width, height;
    };
    // Pixel counts leaving 0, 1, 2 and 3 pixels after the groups of four.
    const Size sizes[] = {{4, 4}, {5, 5}, {7, 2}, {3, 1}, {1, 1}, {2, 1}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
        open(s.width, s.height);
        fillBackground();
        const size_t n = static_cast<size_t>(s.width) * s.height;
        for (size_t k = 0; k < n; ++k) ASSERT_EQ(at(k), colour) << k;
        for (size_t k = 0; k < guard; ++k) {
            EXPECT_EQ(pixels[k], untouched);
            EXPECT_EQ(pixels[guard + n + k], untouched);
        }
    }
}

TEST_F(Clears, ABandFillsItsOwnRowsOnly)
{
    struct Band {
        int32_t first, end;
    };
    // Rows of 7 pixels: bands starting and ending anywhere within a group of four.
    const Band bands[] = {{0, 1}, {1, 2}, {1, 4}, {3, 5}, {0, 5}};
    for (const Band& b : bands) {
        SCOPED_TRACE(testing::Message() << "rows " << b.first << " to " << b.end);
        open(7, 5);
        ASSERT_EQ(prepareBandClears(), 1);
        clearBandRows(b.first, b.end);
        for (size_t k = 0; k < 7 * 5; ++k) {
            const bool inBand = k >= static_cast<size_t>(b.first) * 7 && k < static_cast<size_t>(b.end) * 7;
            ASSERT_EQ(at(k), inBand ? colour : untouched) << k;
        }
    }
}

}  // namespace
