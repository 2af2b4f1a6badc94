#include "app/frame.h"

#include <cstdio>

#include "app/input.h"
#include "app/startup.h"
#include "base/memory.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/state.h"
#include "render/target.h"
#include "scene/scene.h"

float framesDrawn;
uint32_t clockStart;
uint32_t clockEnd;

bool frameLoopEnds()
{
    platformPollKeyboard();
    // Every test runs every time, so a latched press never outlives this check.
    const bool tapped = platformTakeEscapePress();
    // Keys piped on standard input end the play as the window's Esc does.
    const bool piped = platformPipedQuitKey();
    return tapped || piped || platformLastScanCode() == scanEscape || platformQuitRequested();
}

void shutDown()
{
    // Read first, so the time spent closing down does not lower the frame rate.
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
    // Unsigned subtraction survives one wrap of the millisecond counter: from 4294967290 to 10
    // gives 16.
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
