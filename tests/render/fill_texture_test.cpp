// The perspective texture filler: wrapping, exact values at every 16th pixel
// and linear steps between, blending and the depth test.
#include <memory>

#include "fill_fixture.h"
#include "render/fill.h"
#include "render/state.h"

namespace {

// Each texel holds its own row and column: 0x00RRCC.
std::unique_ptr<MapImage> addressMap()
{
    auto map = std::make_unique<MapImage>();
    for (int i = 0; i < mapPixels; ++i) map->pixels[i] = static_cast<uint32_t>(i);
    return map;
}
int32_t columnOf(uint32_t texel)
{
    return texel & 0xFF;
}
int32_t rowOf(uint32_t texel)
{
    return (texel >> 8) & 0xFF;
}

struct TextureFill : FillTest {};

TEST_F(TextureFill, CoordinatesWrapModulo256)
{
    const auto map = addressMap();
    struct Case {
        float u, v;
        int32_t column, row;
    };
    const Case cases[] = {
        {300, 0, 44, 0},  // the map tiles
        {-1, 0, 255, 0},  // 16.16 value -65536
        {0, 300, 0, 44},
        {0, -1, 0, 255},
        {-0.5f, -256.25f, 255, 255},  // arithmetic shift: -0.5 lies in texel -1
        {511.75f, 1024.5f, 255, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.u << ", " << c.v);
        openScreen(12, 8);
        // Constant coordinates on a face parallel to the screen.
        fillTexture(
            wholeFrame, flatFace(0),
            setPolygon({{2, 2, 2.0, c.u, c.v}, {2, 6, 2.0, c.u, c.v}, {10, 6, 2.0, c.u, c.v}, {10, 2, 2.0, c.u, c.v}}),
            map.get());
        EXPECT_EQ(columnOf(pixel(5, 3)), c.column);
        EXPECT_EQ(rowOf(pixel(5, 3)), c.row);
    }
}

TEST_F(TextureFill, FaceParallelToTheScreenIsLinearAlongTheSpan)
{
    // u = x, v = 2 y at z 1: every pixel samples one pixel ahead of itself
    // (the span and the edge both start one step on).
    const auto map = addressMap();
    openScreen(40, 8);
    fillTexture(wholeFrame, flatFace(0),
                setPolygon({{0, 0, 1.0, 0, 0}, {0, 4, 1.0, 0, 8}, {32, 4, 1.0, 32, 8}, {32, 0, 1.0, 32, 0}}),
                map.get());
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            ASSERT_EQ(columnOf(pixel(x, y)), x + 1) << x << "," << y;
            ASSERT_EQ(rowOf(pixel(x, y)), 2 * y + 2) << x << "," << y;
        }
    EXPECT_EQ(drawnRange(4), std::make_pair(0, 0));
    EXPECT_EQ(pixel(32, 0), 0u);
}

TEST_F(TextureFill, RecedingFaceIsExactAtEveryRunStartAndLinearBetween)
{
    // 1/z = 1 - x / 64, u/z = x: true u at x is 64 x / (64 - x). The 20-pixel
    // span (cut at the border) runs 16 + 4 pixels; the second run's end is
    // taken 16 pixels ahead (x = 33, u 68.13), not 4.
    const auto map = addressMap();
    openScreen(20, 8);
    fillTexture(wholeFrame, flatFace(0),
                setPolygon({{0, 0, 1.0, 0}, {0, 4, 1.0, 0}, {32, 4, 2.0, 64}, {32, 0, 2.0, 64}}), map.get());
    struct Case {
        int32_t x, column;
    };
    const Case cases[] = {
        {0, 1},              // exact: u(1) = 1.016
        {8, 12},             // linear: 1.016 + 8 x 1.383; the true u(9) would be 10.47
        {15, 21}, {16, 23},  // exact again: u(17) = 23.15
        {17, 25},            // steps of 2.81 toward u(33) = 68.13
        {18, 28}, {19, 31},
    };
    for (const Case& c : cases) EXPECT_EQ(columnOf(pixel(c.x, 2)), c.column) << "x " << c.x;
}

TEST_F(TextureFill, TransparentAndDepthTestedTexels)
{
    auto map = std::make_unique<MapImage>();
    for (uint32_t& p : map->pixels) p = 0x00FE8040;
    // Opaque near face (z 2) over pixels 2..5, then a textured face (z 4) over 2..9.
    struct Case {
        const char* name;
        bool depth;
        uint8_t transparency;
        uint32_t overlap, textureOnly;
    };
    const Case cases[] = {
        {"opaque without depth buffer paints over", false, 0, 0x00FE8040, 0x00FE8040},
        {"transparent without depth buffer blends", false, 1, 0x008F6050, 0x007F4020},
        {"transparent behind an opaque face leaves it untouched", true, 1, 0x00204060, 0x007F4020},
        {"opaque behind an opaque face leaves it untouched", true, 0, 0x00204060, 0x00FE8040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openScreen(12, 8, c.depth);
        fillFlat(wholeFrame, flatFace(0x00204060), setPolygon({{2, 2, 2.0}, {2, 6, 2.0}, {6, 6, 2.0}, {6, 2, 2.0}}));
        fillTexture(wholeFrame, flatFace(0, c.transparency),
                    setPolygon({{2, 2, 4.0}, {2, 6, 4.0}, {10, 6, 4.0}, {10, 2, 4.0}}), map.get());
        EXPECT_EQ(pixel(3, 3), c.overlap);
        EXPECT_EQ(pixel(7, 3), c.textureOnly);
        if (c.depth) {
            EXPECT_EQ(depthAt(3, 3), 131072u);
            EXPECT_EQ(depthAt(7, 3), 262144u);
        }
    }
}

TEST_F(TextureFill, OpaqueTexelsAreCopiedWithAllTheirBits)
{
    auto map = std::make_unique<MapImage>();
    for (uint32_t& p : map->pixels) p = 0xC0123456;
    openScreen(12, 8);
    fillTexture(wholeFrame, flatFace(0), setPolygon({{2, 2, 2.0}, {2, 6, 2.0}, {10, 6, 2.0}, {10, 2, 2.0}}), map.get());
    EXPECT_EQ(pixel(4, 4), 0xC0123456u);
}

// Triangles take a walk of their own (see triangleCases): they give the pixels
// and depths of the general walk of the polygon set-up and its runs, with the
// texels at the runs' 16.16 coordinates stepped pixel by pixel.
TEST_F(TextureFill, TrianglesDrawTheGeneralWalksPixels)
{
    const auto map = addressMap();
    compareTriangleWalks(
        *this, flatFace(0),
        [&](DrawBand& band, const FaceLook& face, bool) {
            drawGeneralRuns(band, face, 3, [&](const SpanRuns& runs, int32_t k) {
                const uint32_t u = static_cast<uint32_t>(runs.from[attrU]) +
                                   static_cast<uint32_t>(k) * static_cast<uint32_t>(runs.delta[attrU]);
                const uint32_t v = static_cast<uint32_t>(runs.from[attrV]) +
                                   static_cast<uint32_t>(k) * static_cast<uint32_t>(runs.delta[attrV]);
                return map->pixels[((v >> 8) & 0xFF00u) | ((u >> 16) & 0xFFu)];
            });
        },
        [&](DrawBand& band, const FaceLook& face) { fillTexture(band, face, 3, map.get()); });
}

}  // namespace
