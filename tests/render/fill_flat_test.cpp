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

// Triangles take a walk of their own: every corner order of triangles with
// tied top or bottom rows, a middle corner on an integer row, parts off every
// screen side, thin ones against the right side and into its last pixel, one taller than the rows the
// depth-tested walk lists at a time, a corner far above the screen (the general
// walk then draws it) and degenerate ones, in whole frames and bands, opaque and blended, with and
// without the depth buffer, give the pixels and depths of the general walk of
// the polygon set-up and its runs.
TEST_F(FlatFill, TrianglesDrawTheGeneralWalksPixels)
{
    constexpr int32_t width = 24, height = 44;
    struct Triangle {
        const char* name;
        Corner a, b, c;
    };
    const Triangle triangles[] = {
        {"general", {3.25f, 1.5f, 1.5}, {19.75f, 7.125f, 2.5}, {8.5f, 17.875f, 2}},
        {"top tied", {2.5f, 3.25f, 2}, {20.25f, 3.75f, 1.25}, {11.0f, 15.5f, 2.75}},
        {"bottom tied", {11.0f, 2.5f, 1.75}, {3.5f, 16.25f, 2.25}, {19.5f, 16.75f, 1.5}},
        {"middle on an integer row", {5.0f, 2.0f, 2}, {21.0f, 9.0f, 1.5}, {2.0f, 18.0f, 2.5}},
        {"thin and steep", {10.1f, 0.2f, 2}, {10.9f, 19.7f, 2}, {10.4f, 9.5f, 1.5}},
        {"thin against the right side", {21.6f, 1.4f, 2}, {23.9f, 30.6f, 1.5}, {22.8f, 14.5f, 2.5}},
        {"thin into the bottom right corner", {20.5f, 20.5f, 2}, {23.9f, 55.0f, 1.5}, {23.0f, 30.0f, 2.5}},
        {"taller than a list of rows", {3.5f, 0.5f, 1.5}, {20.5f, 42.5f, 2.5}, {5.25f, 39.0f, 2}},
        {"off left and top", {-9.5f, -6.25f, 1}, {7.75f, 4.5f, 2}, {-3.0f, 12.5f, 3}},
        {"off right and bottom", {14.5f, 9.25f, 1.5}, {35.0f, 14.5f, 2.5}, {20.5f, 31.0f, 2}},
        {"far above the screen", {4.5f, -3000.0f, 2}, {20.5f, 10.5f, 1.5}, {6.5f, 16.5f, 2.5}},
        {"far outside on both sides", {-3e9f, 2.5f, 2}, {3e9f, 4.5f, 2}, {12.0f, 18.5f, 1.5}},
        {"one row", {2.5f, 5.25f, 2}, {19.5f, 5.75f, 2}, {9.5f, 6.5f, 2}},
        {"collinear", {2.5f, 2.5f, 2}, {8.5f, 8.5f, 2}, {14.5f, 14.5f, 2}},
    };
    struct Rows {
        int32_t first, end;
    };
    const Rows bandRanges[] = {{0, INT32_MAX}, {0, 7}, {7, 13}, {13, INT32_MAX}};
    std::vector<uint32_t> expected, expectedDepth;
    for (const Triangle& t : triangles)
        for (int order = 0; order < 6; ++order)
            for (const bool depth : {false, true})
                for (const uint8_t transparency : {uint8_t{0}, uint8_t{1}})
                    for (const Rows rows : bandRanges) {
                        SCOPED_TRACE(testing::Message() << t.name << ", order " << order << (depth ? ", depth" : "")
                                                        << (transparency ? ", blended" : "") << ", rows " << rows.first
                                                        << " to " << rows.end);
                        const Corner* corners[3] = {&t.a, &t.b, &t.c};
                        // The three rotations of both windings.
                        const int32_t k = order % 3;
                        const bool reversed = order >= 3;
                        DrawBand band{};
                        for (int32_t i = 0; i < 3; ++i)
                            band.polygon[i] = workVertex(*corners[reversed ? (k + 3 - i) % 3 : (k + i) % 3]);
                        band.firstRow = rows.first;
                        band.endRow = rows.end;
                        const RenderFace face = flatFace(0x00A0B0C0, transparency);

                        // Scrambled colours, and depths about those of the triangle,
                        // so that some of its pixels pass the test and some fail.
                        openScreen(width, height, depth);
                        for (size_t p = 0; p < frame.size(); ++p) {
                            frame[p] = static_cast<uint32_t>(p * 2654435761u) & 0xFFFFFFu;
                            if (depth) depthValues[p] = 100000u + static_cast<uint32_t>(p * 40503u) % 90000u;
                        }
                        expected = frame;
                        expectedDepth = depthValues;
                        FrameBuffer = expected.data();
                        if (depth) DepthBuffer = expectedDepth.data();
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
                        FrameBuffer = frame.data();
                        if (depth) DepthBuffer = depthValues.data();
                        fillFlat(band, face, 3);
                        EXPECT_EQ(frame, expected);
                        EXPECT_EQ(depthValues, expectedDepth);
                    }
}
