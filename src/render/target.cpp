#include "render/target.h"

#include <cstdlib>

#include "base/memory.h"
#include "render/screen.h"

uint32_t* FrameBuffer;
uint32_t* DepthBuffer;
int32_t twoSided;
int32_t zBuffer;

static size_t pixelCount()
{
    return static_cast<size_t>(screenMode.width) * static_cast<size_t>(screenMode.height);
}

void clearFrameBuffer()
{
    const size_t n = pixelCount();
    for (size_t i = 0; i < n; ++i) FrameBuffer[i] = 0;
}

void clearDepthBuffer()
{
    const size_t n = pixelCount();
    for (size_t i = 0; i < n; ++i) DepthBuffer[i] = depthClearValue;
}

void allocatePixelBuffers()
{
    FrameBuffer = static_cast<uint32_t*>(allocateOrExit(pixelCount() * 4));
    clearFrameBuffer();
    if (zBuffer) {
        DepthBuffer = static_cast<uint32_t*>(allocateOrExit(pixelCount() * 4));
        clearDepthBuffer();
    }
}

void releasePixelBuffers()
{
    std::free(FrameBuffer);
    FrameBuffer = nullptr;
    if (zBuffer) {
        std::free(DepthBuffer);
        DepthBuffer = nullptr;
    }
}
