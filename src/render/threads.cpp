// The frame's estimated work and the threads it is drawn on (see threads.h).
#include "render/threads.h"

#include "render/render.h"
#include "render/screen.h"
#include "scene/scene.h"

namespace {

// Nanoseconds on one thread, from whole frames of the shared scenes: a face
// culled, a vertex transformed and projected, a visible face set up, sorted and
// drawn; and the pixels presented and cleared (with their depths) in one.
constexpr int64_t pixelsPerNanosecond = 10;
constexpr int64_t faceCost = 5;
constexpr int64_t vertexCost = 10;
constexpr int64_t visibleCost = 60;

// The work a thread must have to be worth taking part: a thread joins every
// hand-out of the frame and waits at the end of each stage.
constexpr int64_t workPerThread = 100000;

}  // namespace

int64_t estimatedFrameWork(int64_t pixels, int64_t faces, int64_t vertices, int64_t visibleFaces)
{
    return pixels / pixelsPerNanosecond + faces * faceCost + vertices * vertexCost + visibleFaces * visibleCost;
}

int32_t threadsForWork(int64_t work, int32_t started)
{
    if (started < 1) return 1;
    const int64_t threads = work / workPerThread;
    return threads < 1 ? 1 : (threads > started ? started : static_cast<int32_t>(threads));
}

int32_t threadsForNextFrame(int32_t started)
{
    const int64_t pixels = static_cast<int64_t>(screenMode.width) * screenMode.height;
    return threadsForWork(estimatedFrameWork(pixels, totalFaces, totalVertices, visibleFaceCount), started);
}
