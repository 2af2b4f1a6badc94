// The threads each frame is drawn on (see threads.h).
#include "render/threads.h"

#include "render/state.h"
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

// A probe up the ladder wins when it is this many 64ths faster than the
// recent frames, so that noise alone does not take more threads; a probe down
// wins when it is no slower, since fewer threads leave the machine to others.
constexpr int64_t upMargin = 4;
constexpr int64_t downMargin = 0;

// The least share of a frame (ns) each thread of a step up the ladder must
// bring for the step to be probed. Below it, what a frame costs on more
// threads is ruled by waking them and waiting at the stages' ends, which
// varies from frame to frame: a probe's fastest frames can win while its
// frames on average lose.
constexpr int64_t leastShare = 30000;

bool tooSmallToShare(const ThreadChoice& choice, int32_t next)
{
    return next > choice.rung && choice.time * choice.rungs[choice.rung] < leastShare * choice.rungs[next];
}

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

void startThreadChoice(ThreadChoice& choice, int32_t started, int32_t first)
{
    choice = ThreadChoice{};
    if (started < 1) started = 1;
    choice.started = started;
    // Steps of about a third more threads each (1, 2, 3, 4, 5, 6, 8, 10, 13,
    // ...), the started count last.
    int32_t n = 1;
    while (n < started && choice.rungCount < maxRungs - 1) {
        choice.rungs[choice.rungCount++] = n;
        n = n + 1 > n * 4 / 3 ? n + 1 : n * 4 / 3;
    }
    choice.rungs[choice.rungCount++] = started;
    choice.rung = 0;
    for (int32_t r = 0; r < choice.rungCount; ++r)
        if (choice.rungs[r] <= first) choice.rung = r;
    choice.probe = -1;
    choice.untilProbe = choice.interval = framesBetweenProbes;
    choice.upNext = 1;
}

int32_t threadsForFrame(const ThreadChoice& choice)
{
    if (choice.rungCount == 0) return 1;
    return choice.rungs[choice.probe >= 0 ? choice.probe : choice.rung];
}

void noteFrameTime(ThreadChoice& choice, int64_t nanoseconds)
{
    if (choice.rungCount == 0) return;
    if (choice.probe >= 0) {
        // The fastest of the timed frames stands for the probe, as the
        // fastest of a window stands for the step: a frame the system
        // interrupts only ever takes longer.
        if (choice.probeFrame++ > 0 && (choice.probeTime == 0 || nanoseconds < choice.probeTime))
            choice.probeTime = nanoseconds;
        if (choice.probeFrame < probeFrames) return;
        nanoseconds = choice.probeTime;
        const int64_t margin = choice.probe > choice.rung ? upMargin : downMargin;
        if (nanoseconds * 64 <= choice.time * (64 - margin)) {
            // Faster: the probe's step is the new one, and the next probe goes
            // on the same way.
            choice.rung = choice.probe;
            choice.time = nanoseconds;
            choice.windowFrames = 0;
            choice.interval = framesBetweenProbes;
            choice.losses = 0;
        } else {
            choice.upNext = !choice.upNext;
            if (++choice.losses % 2 == 0 && choice.interval < mostFramesBetweenProbes) choice.interval *= 2;
        }
        choice.probe = -1;
        choice.untilProbe = choice.interval;
        choice.probedAt = choice.time;
        return;
    }
    // The recent time is the fastest frame of the last whole window.
    if (choice.windowFrames == 0 || nanoseconds < choice.windowBest) choice.windowBest = nanoseconds;
    if (++choice.windowFrames == windowFrames || choice.time == 0) {
        choice.time = choice.windowBest;
        choice.windowFrames = 0;
    }
    if (choice.probedAt == 0) choice.probedAt = choice.time;
    if (choice.time > choice.probedAt * 2 || choice.time * 2 < choice.probedAt) {
        // The frames have changed: probe again soon.
        choice.interval = framesBetweenProbes;
        if (choice.untilProbe > choice.interval) choice.untilProbe = choice.interval;
        choice.probedAt = choice.time;
    }
    if (--choice.untilProbe > 0) return;
    int32_t next = choice.rung + (choice.upNext ? 1 : -1);
    if (next < 0 || next >= choice.rungCount || tooSmallToShare(choice, next)) {
        choice.upNext = !choice.upNext;
        next = choice.rung + (choice.upNext ? 1 : -1);
    }
    if (next < 0 || next >= choice.rungCount || tooSmallToShare(choice, next)) {
        choice.untilProbe = choice.interval;
        return;
    }
    choice.probe = next;
    choice.probeFrame = 0;
    choice.probeTime = 0;
}

int32_t threadsForScene(int32_t started)
{
    const int64_t pixels = static_cast<int64_t>(frameSettings.screen.width) * frameSettings.screen.height;
    return threadsForWork(estimatedFrameWork(pixels, totalFaces, totalVertices, totalFaces / 2), started);
}
