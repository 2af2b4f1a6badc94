#include "render/target.h"

#include <cstdlib>

#include "base/memory.h"
#include "platform/platform.h"
#include "render/local.h"
#include "render/render.h"
#include "render/screen.h"
#include "render/simd.h"
#include "render/state.h"
#include "scene/scene.h"

uint32_t* FrameBuffer;
uint32_t* DepthBuffer;
RowPresenter rowPresenter;

namespace {

size_t pixelCount()
{
    return static_cast<size_t>(frameSettings.screen.width) * static_cast<size_t>(frameSettings.screen.height);
}

}  // namespace

void clearFrameBuffer()
{
    const size_t n = pixelCount();
    for (size_t i = 0; i < n; ++i) FrameBuffer[i] = 0;
}

namespace {

uint32_t channelByte(float unit)
{
    const float scaled = unit * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    return scaled < 255.0f ? static_cast<uint32_t>(scaled) : 255u;
}

// The colour behind the scene this frame (0: nothing to fill).
uint32_t backgroundColour()
{
    if (frameSettings.backgroundGiven) return frameSettings.background;
    if (frameSettings.mode == renderModeLights && surroundings.useBackground)
        return channelByte(surroundings.backgroundR) << 16 | channelByte(surroundings.backgroundG) << 8 |
               channelByte(surroundings.backgroundB);
    return 0;
}

// Four pixels a store, then the last few one by one.
void fillPixels(size_t begin, size_t end, uint32_t colour)
{
    const I32x4 four = i32x4_splat(static_cast<int32_t>(colour));
    size_t i = begin;
    for (; i + 4 <= end; i += 4) i32x4_store(FrameBuffer + i, four);
    for (; i < end; ++i) FrameBuffer[i] = colour;
}

void fillDepth(size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i) DepthBuffer[i] = depthClearValue;
}

// Buffers smaller than this are not worth handing out.
constexpr size_t minParallelPixels = 65536;

// With worker threads a large buffer is filled in equal parts, two a worker.
int32_t partsFor(size_t pixels)
{
    return platformWorkerCount() > 1 && pixels >= minParallelPixels ? 2 * platformWorkerCount() : 1;
}

size_t partStart(int32_t part, int32_t parts)
{
    return pixelCount() * static_cast<size_t>(part) / static_cast<size_t>(parts);
}

}  // namespace

void fillBackground()
{
    const uint32_t colour = backgroundColour();
    if (colour == 0 || !FrameBuffer) return;
    fillPixels(0, pixelCount(), colour);
}

void clearDepthBuffer()
{
    if (!DepthBuffer) return;
    const int32_t parts = partsFor(pixelCount());
    if (parts > 1) {
        depthStageParts = parts;
        platformRunItems(depthStage, parts);
        return;
    }
    fillDepth(0, pixelCount());
}

int32_t depthStageParts;

void depthStage(int32_t part)
{
    fillDepth(partStart(part, depthStageParts), partStart(part + 1, depthStageParts));
}

namespace {

// The band clears of this frame: the colour behind the scene, whether there
// is one to fill and whether the depths are cleared.
uint32_t bandColour;
bool bandFill, bandDepth;

}  // namespace

int32_t prepareBandClears()
{
    bandColour = backgroundColour();
    bandFill = FrameBuffer && bandColour != 0;
    bandDepth = frameSettings.zBuffer && DepthBuffer;
    return (bandFill ? 1 : 0) + (bandDepth ? 1 : 0);
}

void clearBandRows(int32_t first, int32_t end)
{
    const size_t width = static_cast<size_t>(frameSettings.screen.width);
    const size_t begin = static_cast<size_t>(first) * width, stop = static_cast<size_t>(end) * width;
    if (bandFill) fillPixels(begin, stop, bandColour);
    if (bandDepth) fillDepth(begin, stop);
}

void allocatePixelBuffers()
{
    FrameBuffer = static_cast<uint32_t*>(allocateOrExit(pixelCount() * 4));
    clearFrameBuffer();
    if (frameSettings.zBuffer) {
        DepthBuffer = static_cast<uint32_t*>(allocateOrExit(pixelCount() * 4));
        clearDepthBuffer();
    }
}

void releasePixelBuffers()
{
    std::free(FrameBuffer);
    FrameBuffer = nullptr;
    if (frameSettings.zBuffer) {
        std::free(DepthBuffer);
        DepthBuffer = nullptr;
    }
}
