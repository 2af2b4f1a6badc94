// The shared scan conversion: edge set-up, the rows and pixels a polygon
// covers, span clipping, the 16-pixel runs and hostile corner values.
#include <cmath>
#include <limits>
#include <vector>

#include "fill_fixture.h"
#include "render/edge.h"
#include "render/fill.h"
#include "render/state.h"

namespace {

// Prepared corner values (1/z and coordinates over z) for the walker alone.
WorkVertex preparedCorner(float x, float y, double iz, float u, float v, float ru, float rv)
{
    // The z of 1 only serves to build the screen position; 1/z and the values over z are replaced
    // below, so a test can choose them freely.
    WorkVertex w = workVertex({x, y, 1.0});
    w.invZ = iz;
    w.texU = u;
    w.texV = v;
    w.reflU = ru;
    w.reflV = rv;
    return w;
}

TEST(EdgeSetUp, EveryRoutineStartsTheEdgeOneRowBelowItsStartCorner)
{
    // S (10.5, 20.25) to E (30.5, 40.25): 20 rows, dx/dy 1, frac 0.75, x 11.25.
    const WorkVertex s = preparedCorner(10.5f, 20.25f, 0.5, 4, 8, 12, 16);
    const WorkVertex e = preparedCorner(30.5f, 40.25f, 0.25, 24, 48, 52, 76);
    const WorkVertex other = preparedCorner(60.5f, 20.25f, 1.0, 0, 0, 0, 0);
    // Per slot: value on row 20 (S + 0.75 step) with step (E - S) / 20.
    const double startValue[maxAttributes] = {0.490625, 4.75, 9.5, 13.5, 18.25};
    // The slots hold 1/z, then the texture pair, then the reflection pair. For 1/z the step is
    // (0.25 - 0.5) / 20 = -0.0125, and 0.5 - 0.75 x 0.0125 = 0.490625 is its start value.
    const double step[maxAttributes] = {-0.0125, 1.0, 2.0, 2.0, 3.0};
    struct Case {
        const char* name;
        bool right;
        int attributes;
    };
    // The number serves twice: as the walk's leftKind and as the count of slots compared at the
    // end. The right edge has 0 because only its x, slope and row count are checked.
    const Case cases[] = {
        {"advanceRightEdge", true, 0},
        {"advanceLeftEdge", false, leftEdgePlain},
        {"advanceLeftEdgeDepth", false, leftEdgeDepth},
        {"advanceLeftEdgeTexture", false, leftEdgeTexture},
        {"advanceLeftEdgeDual", false, leftEdgeDual},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The left walker moves forward (0 -> 1), the right one backward (0 -> 2).
        WorkVertex ring[3] = {s, c.right ? other : e, c.right ? e : other};
        // Value-initialising the walk starts both walkers at corner 0, which is where each edge
        // under test begins.
        PolygonWalk walk{};
        walk.corners = ring;
        walk.cornerCount = 3;
        walk.leftKind = c.attributes;
        if (c.right)
            advanceRightEdge(walk);
        else if (c.attributes == leftEdgePlain)
            advanceLeftEdge(walk);
        else if (c.attributes == leftEdgeDepth)
            advanceLeftEdgeDepth(walk);
        else if (c.attributes == leftEdgeTexture)
            advanceLeftEdgeTexture(walk);
        else
            advanceLeftEdgeDual(walk);
        const EdgeWalker& edge = c.right ? walk.right : walk.left;
        EXPECT_EQ(edge.corner, c.right ? 2 : 1);
        // The row count is the difference of the truncated corner rows, 40 - 20.
        EXPECT_EQ(edge.rowsLeft, 20);
        EXPECT_DOUBLE_EQ(edge.dxdy, 1.0);
        EXPECT_DOUBLE_EQ(edge.x, 11.25);
        for (int a = 0; a < c.attributes; ++a) {
            EXPECT_DOUBLE_EQ(edge.step[a], step[a]) << "slot " << a;
            EXPECT_DOUBLE_EQ(edge.value[a], startValue[a]) << "slot " << a;
        }
    }
}

struct EdgeFill : FillTest {};

TEST_F(EdgeFill, TheSpanOfTheFirstRowStartsAtTheTruncatedLeftEdge)
{
    // Left edge S -> E as above, right side S -> R -> E; 1/z 0.5, 0.25, 1 at S, E, R,
    // so d(1/z)/dx = 0.01 and row 20 starts at 1/z 0.490625 + 0.75 x 0.01.
    openScreen(64, 48);
    setPolygon({{10.5f, 20.25f, 2.0}, {30.5f, 40.25f, 4.0}, {60.5f, 20.25f, 1.0}});
    PolygonWalk walk;
    const RenderFace face = flatFace(1);
    // beginPolygon() has to come first: it sets up both edges and the gradients that rowSpan()
    // reads, and nextRow() then moves the edges down.
    ASSERT_TRUE(beginPolygon(walk, wholeFrame, face, 3, leftEdgeTexture));
    EXPECT_EQ(walk.y, 20);
    EXPECT_DOUBLE_EQ(walk.gradient[attrInvZ], 0.01);
    // The same gradient over 16 pixels, the distance between the two ends of a run.
    EXPECT_DOUBLE_EQ(walk.gradient16[attrInvZ], 0.16);
    Span span;
    ASSERT_TRUE(rowSpan(walk, span));
    EXPECT_EQ(span.x, 11);
    EXPECT_EQ(span.count, 59 - 11);  // right x 60.5 - 0.75 x 1.5 = 59.375
    // Values are taken one pixel ahead of the span's first pixel, at x = 12. The left edge is at
    // 11.25, which leaves the 0.75 pixel used here.
    EXPECT_DOUBLE_EQ(span.start[attrInvZ], 0.498125);
    ASSERT_TRUE(nextRow(walk));
    ASSERT_TRUE(rowSpan(walk, span));
    // One row down the edge has moved by its slope of 1, from 11.25 to 12.25.
    EXPECT_EQ(span.x, 12);
}

struct Row {
    int32_t y, first, end;  // pixels first .. end - 1 drawn
};

TEST_F(EdgeFill, RowsAndPixelsAPolygonCovers)
{
    struct Case {
        const char* name;
        int32_t width, height;
        std::vector<Corner> corners;
        std::vector<Row> rows;  // every drawn row; all others stay empty
    };
    // Row y takes its edges at y + 1. In the first case the right edge has slope 1, so row 10 ends
    // at x = 3 and draws pixel 2 alone. In the last case the slope is 3.75e8: row 5 ends at
    // 2.25e9, beyond the 32-bit range, and must still fill up to the border. A value wrapped to
    // negative would leave that row empty.
    const Case cases[] = {
        {"rows 10 to 20 draw 10 to 19; the pixel at xr is never drawn",
         32,
         32,
         {{2, 10, 1}, {2, 20, 1}, {12, 20, 1}},
         {{10, 2, 3},
          {11, 2, 4},
          {12, 2, 5},
          {13, 2, 6},
          {14, 2, 7},
          {15, 2, 8},
          {16, 2, 9},
          {17, 2, 10},
          {18, 2, 11},
          {19, 2, 12}}},
        {"the same corners in reversed winding draw nothing", 32, 32, {{12, 20, 1}, {2, 20, 1}, {2, 10, 1}}, {}},
        {"all corners on one row draw nothing", 32, 32, {{2, 5, 1}, {10, 5.9f, 1}, {20, 5.5f, 1}}, {}},
        {"equal truncated span ends draw nothing", 32, 32, {{5.1f, 0, 1}, {5.2f, 8, 1}, {5.9f, 8, 1}}, {}},
        {"rows above the screen are stepped but not drawn",
         32,
         32,
         {{2, -5, 1}, {2, 5, 1}, {12, 5, 1}},
         {{0, 2, 8}, {1, 2, 9}, {2, 2, 10}, {3, 2, 11}, {4, 2, 12}}},
        {"rows from height on end the polygon",
         32,
         4,
         {{2, 0, 1}, {2, 10, 1}, {12, 10, 1}},
         {{0, 2, 3}, {1, 2, 4}, {2, 2, 5}, {3, 2, 6}}},
        {"a span past the right border is cut at width - 1",
         16,
         16,
         {{2, 0, 1}, {2, 8, 1}, {26, 8, 1}},
         {{0, 2, 5}, {1, 2, 8}, {2, 2, 11}, {3, 2, 14}, {4, 2, 16}, {5, 2, 16}, {6, 2, 16}, {7, 2, 16}}},
        {"a span left of the screen starts at 0",
         16,
         16,
         {{-10, 0, 1}, {-10, 8, 1}, {14, 8, 1}},
         {{3, 0, 2}, {4, 0, 5}, {5, 0, 8}, {6, 0, 11}, {7, 0, 14}}},
        {"a four-corner polygon",
         16,
         16,
         {{4, 2, 1}, {2, 6, 1}, {6, 10, 1}, {10, 6, 1}},
         {{2, 3, 5}, {3, 3, 7}, {4, 2, 8}, {5, 2, 10}, {6, 3, 9}, {7, 4, 8}, {8, 5, 7}}},
        {"an edge far right of the screen saturates instead of wrapping",
         16,
         16,
         {{2, 0, 1}, {2, 8, 1}, {3e9f, 8, 1}},
         {{0, 2, 16}, {1, 2, 16}, {2, 2, 16}, {3, 2, 16}, {4, 2, 16}, {5, 2, 16}, {6, 2, 16}, {7, 2, 16}}},
    };
    const uint32_t colour = 0x00ABCDEF;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openScreen(c.width, c.height);
        int32_t n = 0;
        for (const Corner& corner : c.corners) wholeFrame.polygon[n++] = workVertex(corner);
        fillFlat(wholeFrame, flatFace(colour), n);
        int32_t expectedCount = 0;
        for (const Row& r : c.rows) {
            EXPECT_EQ(drawnRange(r.y), std::make_pair(r.first, r.end)) << "row " << r.y;
            expectedCount += r.end - r.first;
        }
        // A pixel drawn on a row that the case does not list passes the checks above and shows up
        // only in this total.
        EXPECT_EQ(drawnCount(), expectedCount);
    }
}

TEST_F(EdgeFill, AnEdgeFromFarAboveTheScreenStillReachesItsRows)
{
    // The top corner lies 3e9 rows up: the walkers jump most of the way and
    // step the last 2^10 rows; the right edge is then just short of x = 10.
    openScreen(16, 16);
    fillFlat(wholeFrame, flatFace(0x00FFFFFF), setPolygon({{2, -3e9f, 1}, {2, 8, 1}, {10, 8, 1}}));
    // Row 7 takes its edges at y = 8, exactly where the right edge reaches x = 10, so rounding
    // could decide its last pixel; the loop stops before it.
    for (int32_t y = 0; y < 7; ++y) EXPECT_EQ(drawnRange(y), std::make_pair(2, 9)) << "row " << y;
    // Row 8 holds the lower corners and is past the end of the polygon; an empty row reads as (0,
    // 0).
    EXPECT_EQ(drawnRange(8), std::make_pair(0, 0));
}

// A quad receding to the right: 1/z = 1 - x / 64, u/z = x, v 0, on rows 0 to 3.
// Every span samples one pixel ahead (f = 1), so it starts at x = 1.
int32_t setRecedingQuad(float right = 32)
{
    // The formulas above hold for right = 32: there 1/z is 1 / 2 = 1 - 32 / 64 and u/z is 64 / 2 =
    // 32. Another width stretches the same end values over a different distance.
    return setPolygon({{0, 0, 1.0, 0}, {0, 4, 1.0, 0}, {right, 4, 2.0, 64}, {right, 0, 2.0, 64}});
}

TEST_F(EdgeFill, ATwentyPixelSpanRunsSixteenThenFourWithEndsSixteenAhead)
{
    openScreen(20, 8);  // the 32-wide quad is cut to a 20-pixel span
    const int32_t n = setRecedingQuad();
    PolygonWalk walk;
    ASSERT_TRUE(beginPolygon(walk, wholeFrame, flatFace(0), n, leftEdgeTexture));
    Span span;
    ASSERT_TRUE(rowSpan(walk, span));
    ASSERT_EQ(span.count, 20);
    SpanRuns runs;
    // beginRuns() prepares the values at the span's start; each nextRun() then yields one run and
    // computes its far end, until the span is used up.
    beginRuns(walk, span, runs, leftEdgeTexture);
    // Exact values at x = 1, 17, 33: z 64/63, 64/47, 64/31; u = x z.
    struct Run {
        // Ends and deltas are fixed-point with 16 fraction bits. The D fields come from the 1/z
        // slot, which holds z itself here: 64/63 x 65536 truncates to 66576.
        int32_t x, length;
        int32_t fromU, toU, deltaU;
        int32_t fromD, toD, deltaD;
    };
    // The delta is the difference of the ends over 16 even for the run of 4 pixels: (4464904 -
    // 1517088) / 16 truncates to 184238. That run's far end, at x = 33, lies beyond both the
    // screen and the quad, so its values are extrapolated.
    const Run expected[] = {
        {0, 16, 66576, 1517088, 90657, 66576, 89240, 1416},
        {16, 4, 1517088, 4464904, 184238, 89240, 135300, 2878},
    };
    for (const Run& r : expected) {
        ASSERT_TRUE(nextRun(walk, runs, leftEdgeTexture));
        EXPECT_EQ(runs.x, r.x);
        EXPECT_EQ(runs.length, r.length);
        EXPECT_EQ(runs.from[attrU], r.fromU);
        EXPECT_EQ(runs.to[attrU], r.toU);
        EXPECT_EQ(runs.delta[attrU], r.deltaU);
        EXPECT_EQ(runs.from[attrInvZ], r.fromD);
        EXPECT_EQ(runs.to[attrInvZ], r.toD);
        EXPECT_EQ(runs.delta[attrInvZ], r.deltaD);
        EXPECT_EQ(runs.from[attrV], 0);
    }
    // 16 + 4 pixels use up the span of 20, so there is no third run.
    EXPECT_FALSE(nextRun(walk, runs, leftEdgeTexture));
}

TEST(SpanRuns, AOneOverZOfZeroGivesTheOutOfRangeValue)
{
    // All gradients are zero in this walk, so 1/z stays 0 at both ends of the run. Dividing by it
    // gives infinity for U (5 / 0) and not-a-number for V (0 / 0), neither of which a plain cast
    // to int32_t is defined for.
    PolygonWalk walk{};
    walk.leftKind = leftEdgeTexture;
    Span span{};
    span.x = 0;
    span.count = 3;
    span.start[attrInvZ] = 0.0;
    span.start[attrU] = 5.0;
    span.start[attrV] = 0.0;
    SpanRuns runs;
    beginRuns(walk, span, runs, leftEdgeTexture);
    ASSERT_TRUE(nextRun(walk, runs, leftEdgeTexture));
    for (int a = 0; a < leftEdgeTexture; ++a) {
        EXPECT_EQ(runs.from[a], INT32_MIN) << "slot " << a;
        // Both ends hold the same out-of-range value, so their difference is 0.
        EXPECT_EQ(runs.delta[a], 0) << "slot " << a;
    }
}

TEST(FixedPoint, ConversionsTruncateAndStayDefinedOutOfRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The two conversions differ only for values of 2^31 and above: fixed gives INT32_MIN, while
    // saturated stays at INT32_MAX and so keeps a far right position on the right. Not-a-number
    // gives INT32_MIN in both.
    struct Case {
        double value;
        int32_t fixed, saturated;
    };
    const Case cases[] = {
        {11.75, 11, 11},
        {-0.75, 0, 0},
        {-3.5, -3, -3},
        {2147483647.5, INT32_MAX, INT32_MAX},
        {2147483648.0, INT32_MIN, INT32_MAX},  // a depth of 2^31 or more is 2^31
        {1e30, INT32_MIN, INT32_MAX},
        {-2147483648.5, INT32_MIN, INT32_MIN},
        {-1e30, INT32_MIN, INT32_MIN},
        {inf, INT32_MIN, INT32_MAX},
        {-inf, INT32_MIN, INT32_MIN},
        {nan, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixedFromDouble(c.value), c.fixed) << c.value;
        EXPECT_EQ(truncSaturate(c.value), c.saturated) << c.value;
    }
}

// The depth values of a run's two ends are made as a pair: each lane must be
// the single value's, whether the lanes are both near, both beyond 2^31 or
// one of each.
TEST(FixedPoint, DepthPairsGiveEachLaneTheSingleDepthValue)
{
    // The values sit on both sides of 2^31 and include negatives, infinity and not-a-number. The
    // nested loops put each value in either lane beside every other, so a lane that affects its
    // neighbour shows up.
    const double values[] = {0.0,
                             -0.0,
                             1234.5,
                             -7.25,
                             2147483647.0,
                             2147483648.0,
                             2147483649.5,
                             1e12,
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (double low : values) {
        for (double high : values) {
            const I32x4 pair = depthFromScaledPair(f64x2_set(low, high));
            EXPECT_EQ(lane0(pair), depthFromScaled(low)) << low << ", " << high;
            // Lane 0 holds the result for low; moving the lanes down by one brings the result for
            // high to where lane0() reads it.
            EXPECT_EQ(lane0(i32x4_moveDown<1>(pair)), depthFromScaled(high)) << low << ", " << high;
        }
    }
}

// No pixel is compared here: the test passes when every filler returns, and a sanitizer build also
// reports bad accesses and undefined arithmetic on the way.
TEST_F(EdgeFill, HostileCornersNeverFault)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<Corner> corners;
    };
    // Three collinear corners span no area, which leaves nothing to divide by when gradients are
    // derived from them; in the four-corner case only the last corner gives the polygon an area. A
    // z of 1e-300 makes 1/z 1e300, and 3e38 is close to the largest float.
    const Case cases[] = {
        {"collinear first three corners", {{1, 1, 1}, {5, 5, 2}, {9, 9, 3}}},
        {"collinear start of a four-corner polygon", {{1, 1, 1}, {5, 5, 2}, {9, 9, 3}, {12, 2, 1}}},
        {"a corner at z = 0", {{2, 2, 0.0, 3}, {2, 12, 1, 4}, {12, 12, 2, 5}}},
        {"a corner at a tiny z", {{2, 2, 1e-300, 300}, {2, 12, 1, 4}, {12, 12, 2, 5}}},
        {"a polygon crossing z = 0", {{2, 2, -1, 3}, {2, 12, 1, 4}, {12, 12, 2, 5}}},
        {"not-a-number screen x", {{nan, 2, 1}, {2, 12, 1}, {12, 12, 2}}},
        {"infinite screen x", {{2, 2, 1}, {2, 12, 1}, {inf, 12, 2}}},
        {"huge coordinates", {{2, 2, 1, 3e38f, -3e38f, 3e38f, -3e38f}, {2, 12, 1}, {12, 12, 2}}},
        {"corners far outside", {{-3e9f, -3e9f, 1}, {-3e9f, 3e9f, 1}, {3e9f, 3e9f, 5}}},
    };
    // One map stands in for texture, environment and bump map alike, because the test is about the
    // coordinates used to read them and not the colours.
    MapImage* map = new MapImage{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int depth = 0; depth < 2; ++depth) {
            for (int filler = 0; filler < 5; ++filler) {
                // Each filler runs without and with the depth buffer and gets a fresh screen and
                // freshly written corners, so no run depends on what the one before it left.
                openScreen(16, 16, depth != 0);
                int32_t n = 0;
                for (const Corner& corner : c.corners) wholeFrame.polygon[n++] = workVertex(corner);
                const RenderFace face = flatFace(0x00FFFFFF);
                switch (filler) {
                case 0: fillFlat(wholeFrame, face, n); break;
                case 1: fillTexture(wholeFrame, face, n, map); break;
                case 2: fillTextureEnvironment(wholeFrame, face, n, map, map); break;
                case 3: fillColourEnvironment(wholeFrame, face, n, map); break;
                default: fillBumpEnvironment(wholeFrame, face, n, map, map, map); break;
                }
            }
        }
    }
    delete map;
}

}  // namespace
