// Test screen for the span fillers: a small FrameBuffer (and DepthBuffer) set
// up directly, working-polygon corners, and helpers to read back what was drawn.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "render/edge.h"
#include "render/render.h"
#include "render/screen.h"
#include "render/state.h"
#include "render/target.h"

struct Corner {
    float x, y;
    double z;
    float u = 0, v = 0;
    float reflU = 0, reflV = 0;
};

// The working-polygon corner a frame makes of c: 1/z and the coordinates over z.
inline WorkVertex workVertex(const Corner& c)
{
    WorkVertex w{};
    w.screenX = c.x;
    w.screenY = c.y;
    w.screenXi = truncSaturate(c.x);
    w.screenYi = truncSaturate(c.y);
    w.invZ = reciprocal(c.z);
    w.texU = overZ(c.u, w.invZ);
    w.texV = overZ(c.v, w.invZ);
    w.reflU = overZ(c.reflU, w.invZ);
    w.reflV = overZ(c.reflV, w.invZ);
    return w;
}

// Loads the corners into the whole frame's working polygon and returns their count.
inline int32_t setPolygon(std::initializer_list<Corner> corners)
{
    int32_t n = 0;
    for (const Corner& c : corners) wholeFrame.polygon[n++] = workVertex(c);
    wholeFrame.cornerCount = n;
    return n;
}

// A width x height screen, frame buffer filled with `background`, depth buffer
// (when `depth`) cleared; globals restored after each test.
struct FillTest : testing::Test {
    std::vector<uint32_t> frame;
    std::vector<uint32_t> depthValues;

    void openScreen(int32_t width, int32_t height, bool depth = false, uint32_t background = 0)
    {
        frameSettings.screen.width = width;
        frameSettings.screen.height = height;
        frame.assign(static_cast<size_t>(width) * height, background);
        FrameBuffer = frame.data();
        frameSettings.zBuffer = depth ? 1 : 0;
        if (depth) {
            depthValues.assign(static_cast<size_t>(width) * height, depthClearValue);
            DepthBuffer = depthValues.data();
        } else {
            depthValues.clear();
            DepthBuffer = nullptr;
        }
    }
    uint32_t& pixel(int32_t x, int32_t y) { return frame[static_cast<size_t>(y) * frameSettings.screen.width + x]; }
    uint32_t& depthAt(int32_t x, int32_t y)
    {
        return depthValues[static_cast<size_t>(y) * frameSettings.screen.width + x];
    }
    // Pixels of row y that differ from `background`, as [first, last + 1); {0, 0} when none.
    std::pair<int32_t, int32_t> drawnRange(int32_t y, uint32_t background = 0)
    {
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < frameSettings.screen.width; ++x)
            if (pixel(x, y) != background) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0) return {0, 0};
        return {first, last + 1};
    }
    int32_t drawnCount(uint32_t background = 0)
    {
        int32_t count = 0;
        for (uint32_t p : frame) count += p != background;
        return count;
    }
    void TearDown() override
    {
        FrameBuffer = nullptr;
        DepthBuffer = nullptr;
        frameSettings.zBuffer = 0;
        frameSettings.screen.width = 0;
        frameSettings.screen.height = 0;
    }
};

inline FaceLook flatFace(uint32_t colour, uint8_t transparency = 0)
{
    FaceLook f{};
    f.colour = colour;
    f.transparency = transparency;
    return f;
}

// Triangles for the fillers' own triangle walks: tied top or bottom rows, a
// middle corner on an integer row, parts off every screen side, thin ones
// against the right side and into its last pixel, one taller than the rows a
// walk lists at a time, a corner far above the screen (the general walk then
// draws it) and degenerate ones, on a 24 x 44 screen. The texture coordinates
// wrap and recede.
struct TriangleCase {
    const char* name;
    Corner a, b, c;
};
inline const TriangleCase triangleCases[] = {
    {"general", {3.25f, 1.5f, 1.5, 0, 10}, {19.75f, 7.125f, 2.5, 300, 90}, {8.5f, 17.875f, 2, 40, 500}},
    {"top tied", {2.5f, 3.25f, 2, -20, 5}, {20.25f, 3.75f, 1.25, 60, 0}, {11.0f, 15.5f, 2.75, 30, 260}},
    {"bottom tied", {11.0f, 2.5f, 1.75, 5, 5}, {3.5f, 16.25f, 2.25, 0, 70}, {19.5f, 16.75f, 1.5, 90, 80}},
    {"middle on an integer row", {5.0f, 2.0f, 2, 0, 0}, {21.0f, 9.0f, 1.5, 255, 3}, {2.0f, 18.0f, 2.5, 7, 255}},
    {"thin and steep", {10.1f, 0.2f, 2, 1, 2}, {10.9f, 19.7f, 2, 3, 40}, {10.4f, 9.5f, 1.5, 2, 20}},
    {"thin against the right side", {21.6f, 1.4f, 2, 0, 0}, {23.9f, 30.6f, 1.5, 12, 99}, {22.8f, 14.5f, 2.5, 6, 50}},
    {"thin into the bottom right corner",
     {20.5f, 20.5f, 2, 10, 10},
     {23.9f, 55.0f, 1.5, 30, 200},
     {23.0f, 30.0f, 2.5, 20, 60}},
    {"taller than a list of rows", {3.5f, 0.5f, 1.5, 0, 0}, {20.5f, 42.5f, 2.5, 100, 400}, {5.25f, 39.0f, 2, 8, 350}},
    {"off left and top", {-9.5f, -6.25f, 1, -50, -40}, {7.75f, 4.5f, 2, 60, 20}, {-3.0f, 12.5f, 3, 0, 90}},
    {"off right and bottom", {14.5f, 9.25f, 1.5, 0, 0}, {35.0f, 14.5f, 2.5, 200, 30}, {20.5f, 31.0f, 2, 50, 150}},
    {"far above the screen", {4.5f, -3000.0f, 2, 0, -9000}, {20.5f, 10.5f, 1.5, 40, 30}, {6.5f, 16.5f, 2.5, 5, 50}},
    {"far outside on both sides", {-3e9f, 2.5f, 2, -1e6f, 0}, {3e9f, 4.5f, 2, 1e6f, 3}, {12.0f, 18.5f, 1.5, 0, 40}},
    {"one row", {2.5f, 5.25f, 2, 0, 0}, {19.5f, 5.75f, 2, 60, 1}, {9.5f, 6.5f, 2, 20, 2}},
    {"collinear", {2.5f, 2.5f, 2, 0, 0}, {8.5f, 8.5f, 2, 6, 6}, {14.5f, 14.5f, 2, 12, 12}},
};

// Every triangle of triangleCases in the three rotations of both windings,
// opaque and blended, with and without the depth buffer, in the whole frame
// and in bands, over scrambled colours and depths about those of the
// triangles (so that some of their pixels pass the depth test and some fail):
// `general(band, face, depth)` draws what is expected into the buffers,
// `filler(band, face)` what is compared with it, pixel and depth for pixel and depth.
template <typename General, typename Filler>
void compareTriangleWalks(FillTest& test, FaceLook face, General general, Filler filler)
{
    constexpr int32_t width = 24, height = 44;
    struct Rows {
        int32_t first, end;
    };
    const Rows bandRanges[] = {{0, INT32_MAX}, {0, 7}, {7, 13}, {13, INT32_MAX}};
    std::vector<uint32_t> expected, expectedDepth;
    for (const TriangleCase& t : triangleCases)
        for (int order = 0; order < 6; ++order)
            for (const bool depth : {false, true})
                for (const uint8_t transparency : {uint8_t{0}, uint8_t{1}})
                    for (const Rows rows : bandRanges) {
                        SCOPED_TRACE(testing::Message() << t.name << ", order " << order << (depth ? ", depth" : "")
                                                        << (transparency ? ", blended" : "") << ", rows " << rows.first
                                                        << " to " << rows.end);
                        const Corner* corners[3] = {&t.a, &t.b, &t.c};
                        const int32_t k = order % 3;
                        const bool reversed = order >= 3;
                        DrawBand band{};
                        for (int32_t i = 0; i < 3; ++i)
                            band.polygon[i] = workVertex(*corners[reversed ? (k + 3 - i) % 3 : (k + i) % 3]);
                        band.firstRow = rows.first;
                        band.endRow = rows.end;
                        face.transparency = transparency;

                        test.openScreen(width, height, depth);
                        for (size_t p = 0; p < test.frame.size(); ++p) {
                            test.frame[p] = static_cast<uint32_t>(p * 2654435761u) & 0xFFFFFFu;
                            if (depth) test.depthValues[p] = 100000u + static_cast<uint32_t>(p * 40503u) % 90000u;
                        }
                        expected = test.frame;
                        expectedDepth = test.depthValues;
                        FrameBuffer = expected.data();
                        if (depth) DepthBuffer = expectedDepth.data();
                        const DrawBand original = band;
                        general(band, face, depth);
                        band = original;
                        FrameBuffer = test.frame.data();
                        if (depth) DepthBuffer = test.depthValues.data();
                        filler(band, face);
                        EXPECT_EQ(test.frame, expected);
                        EXPECT_EQ(test.depthValues, expectedDepth);
                    }
}

// The general walk of a textured polygon of n corners (polygon set-up, rows,
// 16-pixel runs), each run's pixels made one at a time by `pixel(runs, k)` and
// written by writeRun: the model the fillers' own walks are compared with.
template <typename Pixel> void drawGeneralRuns(DrawBand& band, const FaceLook& face, int32_t n, Pixel pixel)
{
    PolygonWalk walk;
    if (!beginPolygon(walk, band, face, n, leftEdgeTexture)) return;
    do {
        Span span;
        if (!rowSpan(walk, span)) continue;
        SpanRuns runs;
        beginRuns(walk, span, runs, leftEdgeTexture);
        while (nextRun(walk, runs, leftEdgeTexture)) {
            ScratchRun values{};
            for (int32_t k = 0; k < runs.length; ++k) values[k] = pixel(runs, k);
            writeRun(walk, runs, values);
        }
    } while (nextRow(walk));
}
