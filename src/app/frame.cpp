#include "app/frame.h"

#include <cstdio>
#include <cstdlib>

#include "app/input.h"
#include "base/memory.h"
#include "app/startup.h"
#include "platform/platform.h"
#include "render/render.h"
#include "scene/scene.h"
#include "video/screen.h"

uint32_t* FrameBuffer;
uint32_t* DepthBuffer;
float framesDrawn;
uint32_t clockStart;
uint32_t clockEnd;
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

bool frameLoopEnds()
{
    platformPollKeyboard();
    // Both tests run every time, so a latched press never outlives this check.
    const bool tapped = platformTakeEscapePress();
    return tapped || platformLastScanCode() == scanEscape || platformQuitRequested();
}

void shutDown()
{
    clockEnd = platformMilliseconds();
    releasePixelBuffers();
    platformCloseWindow();
    textSetMode3();  // back to a clear text screen, as a mode switch leaves it
    removeHandlers();
    platformDrainInput();
    platformRestore();
    printStatistics();
    exitProgram(0);
}

double framesPerSecond()
{
    uint32_t elapsed = clockEnd - clockStart;
    if (elapsed == 0) elapsed = 1;
    return static_cast<double>(framesDrawn) * 1000.0 / static_cast<double>(elapsed);
}

void printStatistics()
{
    std::printf("\n");
    std::printf("\n%f fps\n", framesPerSecond());
    std::printf("\nNumber of faces in the 3ds-file: %lu\n", static_cast<unsigned long>(totalFaces));
    std::printf("\nNumber of vertexes in the 3ds-file: %lu\n", static_cast<unsigned long>(totalVertices));
    std::printf("\nNumber of projectable faces in the last scene: %u\n", visibleFaceCount);
    std::printf("\nTotal number of objects in the 3ds-file: %u\n", static_cast<unsigned>(objectCount));
    std::printf("Total number of materials in the 3ds-file: %u\n", static_cast<unsigned>(materialCount));
    std::printf("Number of frames per the animation: %u\n",
                static_cast<unsigned>(static_cast<int>(endFrame) - static_cast<int>(startFrame)));
    std::printf("Total number of nonuser cameras: %u\n", static_cast<unsigned>(cameraCount));
}
