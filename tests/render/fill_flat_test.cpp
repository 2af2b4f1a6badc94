// The flat colour filler: opaque and transparent colour, with and without the
// depth buffer.
#include "fill_fixture.h"
#include "render/fill.h"

namespace {

struct FlatFill : FillTest {};

// An 8 x 4 rectangle on rows 2 to 5, pixels 2 to 9, at constant z.
int32_t setRectangle(double z)
{
    return setPolygon({{2, 2, z}, {2, 6, z}, {10, 6, z}, {10, 2, z}});
}

TEST_F(FlatFill, PixelValuesOpaqueAndBlended)
{
    struct Case {
        const char* name;
        uint8_t transparency;
        bool depth;
        uint32_t background, colour, inside;
    };
    const Case cases[] = {
        {"opaque writes the colour", 0, false, 0x12345678, 0x00ABCDEF, 0x00ABCDEF},
        {"transparent black halves every pixel", 1, false, 0xAAFF8042, 0x00000000, 0x007F4021},
        {"transparent blend drops the lowest bit of each channel", 50, false, 0x00FF0001, 0x000000FF,
         0x007F007F},
        {"opaque behind the depth test of a clear buffer", 0, true, 0x12345678, 0x00ABCDEF, 0x00ABCDEF},
        {"transparent behind the depth test of a clear buffer", 255, true, 0xAAFF8042, 0x00000000,
         0x007F4021},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openScreen(12, 8, c.depth, c.background);
        fillFlat(wholeFrame, flatFace(c.colour, c.transparency), setRectangle(4.0));
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 12; ++x) {
                const bool inside = y >= 2 && y < 6 && x >= 2 && x < 10;
                ASSERT_EQ(pixel(x, y), inside ? c.inside : c.background) << x << "," << y;
                if (c.depth) {
                    ASSERT_EQ(depthAt(x, y), inside ? 262144u : depthClearValue) << x << "," << y;
                }
            }
    }
}

TEST_F(FlatFill, DepthBufferOrdersFacesWhateverTheDrawingOrder)
{
    // Near (z 2, depth 131072) covers pixels 2..5, far (z 4, depth 262144) 2..9.
    const uint32_t nearColour = 0x00204080, farColour = 0x00FEFEFE;
    struct Case {
        const char* name;
        bool nearFirst;
        uint8_t nearTransparency, farTransparency;
        uint32_t overlap, farOnly;
    };
    const Case cases[] = {
        {"transparent far face behind an opaque one leaves it untouched", true, 0, 1, nearColour, 0x007F7F7F},
        {"opaque far face drawn first is covered by the near one", false, 0, 0, nearColour, farColour},
        {"transparent near face drawn last blends over the far one", false, 1, 0, 0x008F9FBF, farColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openScreen(12, 8, true);
        for (int pass = 0; pass < 2; ++pass) {
            if ((pass == 0) == c.nearFirst)
                fillFlat(wholeFrame, flatFace(nearColour, c.nearTransparency),
                         setPolygon({{2, 2, 2.0}, {2, 6, 2.0}, {6, 6, 2.0}, {6, 2, 2.0}}));
            else
                fillFlat(wholeFrame, flatFace(farColour, c.farTransparency), setRectangle(4.0));
        }
        EXPECT_EQ(pixel(3, 3), c.overlap);
        EXPECT_EQ(depthAt(3, 3), 131072u);
        EXPECT_EQ(pixel(7, 3), c.farOnly);
        EXPECT_EQ(depthAt(7, 3), 262144u);
    }
}

TEST_F(FlatFill, DepthIsSixtyFiveThousandTimesZSteppedPerRun)
{
    // 1/z = 1 - x / 64 across the span; exact at x = 1 and 17 (sampled one pixel
    // ahead): z 64/63 and 64/47, depths 66576 and 89240, step 1416 in between.
    openScreen(32, 8, true);
    fillFlat(wholeFrame, flatFace(0x00FFFFFF), setPolygon({{0, 0, 1.0}, {0, 4, 1.0}, {32, 4, 2.0}, {32, 0, 2.0}}));
    EXPECT_EQ(depthAt(0, 0), 66576u);
    EXPECT_EQ(depthAt(1, 0), 66576u + 1416u);
    EXPECT_EQ(depthAt(15, 0), 66576u + 15u * 1416u);
    EXPECT_EQ(depthAt(16, 0), 89240u);
    EXPECT_EQ(depthAt(16, 3), 89240u);
    EXPECT_EQ(depthAt(0, 4), depthClearValue);
}

TEST_F(FlatFill, DepthOfTwoToTheThirtyFirstOrMoreIsTestedUnsigned)
{
    // z 40000: 65536 z is past 2^31 and stored as 2^31, which is farther than a
    // small depth already there (a signed comparison would draw it).
    struct Case {
        uint32_t before;
        bool drawn;
    };
    const Case cases[] = {{depthClearValue, true}, {0x80000001u, true}, {0x80000000u, false}, {5u, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        openScreen(12, 8, true);
        for (uint32_t& d : depthValues) d = c.before;
        fillFlat(wholeFrame, flatFace(0x00FFFFFF), setRectangle(40000.0));
        EXPECT_EQ(pixel(4, 4), c.drawn ? 0x00FFFFFFu : 0u);
        EXPECT_EQ(depthAt(4, 4), c.drawn ? 0x80000000u : c.before);
    }
}

TEST_F(FlatFill, DepthOptionWithoutDepthBufferDrawsUntested)
{
    openScreen(12, 8);
    zBuffer = 1;  // option on, but no buffer to test against
    fillFlat(wholeFrame, flatFace(0x00FFFFFF), setRectangle(4.0));
    EXPECT_EQ(drawnCount(), 32);
}

} // namespace
