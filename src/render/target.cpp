#include "render/target.h"

#include <cstdlib>

#include "base/memory.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/screen.h"
#include "render/state.h"
#include "scene/scene.h"

uint32_t* FrameBuffer;
uint32_t* DepthBuffer;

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

}  // namespace

void fillBackground()
{
    uint32_t colour = 0;
    if (frameSettings.backgroundGiven)
        colour = frameSettings.background;
    else if (frameSettings.mode == renderModeLights && surroundings.useBackground)
        colour = channelByte(surroundings.backgroundR) << 16 | channelByte(surroundings.backgroundG) << 8 |
                 channelByte(surroundings.backgroundB);
    if (colour == 0 || !FrameBuffer) return;
    const size_t n = pixelCount();
    for (size_t i = 0; i < n; ++i) FrameBuffer[i] = colour;
}

namespace {

void fillDepth(size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i) DepthBuffer[i] = depthClearValue;
}

// With worker threads the buffer is cleared in equal parts, one an item.
int32_t depthClearParts;

size_t depthPartStart(int32_t part)
{
    return pixelCount() * static_cast<size_t>(part) / static_cast<size_t>(depthClearParts);
}

void clearDepthPart(int32_t part)
{
    fillDepth(depthPartStart(part), depthPartStart(part + 1));
}

}  // namespace

void clearDepthBuffer()
{
    // Smaller buffers are not worth handing out.
    constexpr size_t minParallelPixels = 65536;
    if (platformWorkerCount() > 1 && pixelCount() >= minParallelPixels) {
        depthClearParts = 2 * platformWorkerCount();
        platformRunItems(clearDepthPart, depthClearParts);
        return;
    }
    fillDepth(0, pixelCount());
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
