// The flat colour filler: opaque and transparent colour, with and without the
// depth buffer.
#include <cmath>
#include <limits>

#include "fill_fixture.h"
#include "render/fill.h"
#include "render/state.h"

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
        {"transparent blend drops the lowest bit of each channel", 50, false, 0x00FF0001, 0x000000FF, 0x007F007F},
        {"opaque behind the depth test of a clear buffer", 0, true, 0x12345678, 0x00ABCDEF, 0x00ABCDEF},
        {"transparent behind the depth test of a clear buffer", 255, true, 0xAAFF8042, 0x00000000, 0x007F4021},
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

// Past z 32768, where 65536 z no longer fits 31 bits, depths still grow with z:
// two far faces are ordered by the depth test whichever is drawn first, as near
// ones are.
TEST_F(FlatFill, FarFacesKeepTheirDepthOrder)
{
    const uint32_t nearColour = 0x00204080, farColour = 0x00FEFEFE;
    struct Case {
        double nearZ, farZ;
    };
    const Case cases[] = {{40000, 60000}, {20000, 40000}, {32767, 32769}, {1e6, 1e30}, {100, 1e38}};
    for (const Case& c : cases) {
        for (bool nearFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.nearZ << " " << c.farZ << (nearFirst ? " near first" : " far first"));
            openScreen(12, 8, true);
            for (int pass = 0; pass < 2; ++pass) {
                const bool near = (pass == 0) == nearFirst;
                fillFlat(wholeFrame, flatFace(near ? nearColour : farColour), setRectangle(near ? c.nearZ : c.farZ));
            }
            EXPECT_EQ(pixel(4, 4), nearColour);
            EXPECT_LT(depthAt(4, 4), depthClearValue);
        }
    }
}

// The depth value: 65536 z truncated below 2^31; above, 2^31 plus the double's bit
// pattern past that of 2^31, shifted right by 31: growing with z, below the clear value.
TEST(DepthValue, GrowsWithZForEveryDepth)
{
    struct Case {
        double z;
        uint32_t depth;
    };
    const Case cases[] = {
        {10, 655360},         {32767, 0x7FFF0000u}, {32767.99, 0x7FFFFD70u},
        {32768, 0x80000000u}, {40000, 0x80071000u}, {60000, 0x801A9800u},
        {1e6, 0x809D0900u},   {1e30, 0x8A927CB2u},  {std::numeric_limits<double>::infinity(), 0xFC200000u},
    };
    uint32_t previous = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        const uint32_t depth = static_cast<uint32_t>(depthFromScaled(65536.0 * c.z));
        EXPECT_EQ(depth, c.depth);
        EXPECT_GT(depth, previous);
        EXPECT_LT(depth, depthClearValue);
        previous = depth;
    }
    EXPECT_EQ(static_cast<uint32_t>(depthFromScaled(std::nan(""))), 0x80000000u);
}

TEST_F(FlatFill, DepthOptionWithoutDepthBufferDrawsUntested)
{
    openScreen(12, 8);
    frameSettings.zBuffer = 1;  // option on, but no buffer to test against
    fillFlat(wholeFrame, flatFace(0x00FFFFFF), setRectangle(4.0));
    EXPECT_EQ(drawnCount(), 32);
}

}  // namespace

// Triangles take a walk of their own (see triangleCases): they give the pixels
// and depths of the general walk of the polygon set-up and its runs.
TEST_F(FlatFill, TrianglesDrawTheGeneralWalksPixels)
{
    compareTriangleWalks(
        *this, flatFace(0x00A0B0C0),
        [](DrawBand& band, const FaceLook& face, bool depth) {
            const int32_t kind = depth ? leftEdgeDepth : leftEdgePlain;
            ScratchRun colours;
            for (uint32_t& value : colours) value = face.colour;
            PolygonWalk walk;
            if (beginPolygon(walk, band, face, 3, kind)) do {
                    Span span;
                    if (!rowSpan(walk, span)) continue;
                    SpanRuns runs;
                    beginRuns(walk, span, runs, kind);
                    while (nextRun(walk, runs, kind)) writeRun(walk, runs, colours);
                } while (nextRow(walk));
        },
        [](DrawBand& band, const FaceLook& face) { fillFlat(band, face, 3); });
}
