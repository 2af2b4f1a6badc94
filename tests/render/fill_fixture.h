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

inline RenderFace flatFace(uint32_t colour, uint8_t transparency = 0)
{
    RenderFace f{};
    f.colour = colour;
    f.transparency = transparency;
    f.drawn = 1;
    return f;
}
