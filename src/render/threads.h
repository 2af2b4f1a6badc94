// How many of the started threads a frame is drawn on. Each frame's time is
// measured, and the count moves by steps up or down a ladder of counts when a
// probe frame on the next step is faster, so that a frame too small to share
// is drawn on fewer threads, or on this one alone, and a large one on as many
// as speed it up, whatever the machine's load. The first count comes from an
// estimate of the frame's work. Driven by the programs' frame loops; the
// pictures are the same on any number of threads, so the choice never shows.
#pragma once
#include <cstdint>

// The frame's estimated work on one thread, in nanoseconds: presenting and
// clearing the screen, evaluating and culling the scene, and setting up,
// sorting and drawing `visibleFaces` faces.
int64_t estimatedFrameWork(int64_t pixels, int64_t faces, int64_t vertices, int64_t visibleFaces);
// The threads for a frame of `work` nanoseconds, 1 .. `started`: one for each
// share of the work that outweighs what a thread costs to take part.
int32_t threadsForWork(int64_t work, int32_t started);

// The ladder of thread counts, 1 .. the started threads.
constexpr int32_t maxRungs = 16;
// Frames between probes, at first and at most (at least a window): each second probe in a row
// that loses (one each way) doubles the wait, so that a count that stays right
// costs almost no slow probes; and the frames of a probe: the first lets the
// threads that join wake up, the others are timed.
constexpr int32_t framesBetweenProbes = 16;
constexpr int32_t mostFramesBetweenProbes = 1024;
constexpr int32_t probeFrames = 4;
// Frames of the window whose fastest stands for the step's time.
constexpr int32_t windowFrames = 8;

struct ThreadChoice {
    int32_t rungs[maxRungs];
    int32_t rungCount;
    int32_t started;       // the started threads the ladder was made for
    int32_t rung;          // the step frames are drawn on
    int32_t probe;         // the step being probed, or -1
    int32_t probeFrame;    // frames of the probe drawn
    int64_t probeTime;     // the fastest timed one's nanoseconds
    int32_t losses;        // probes lost in a row
    int32_t untilProbe;    // frames before the next probe
    int32_t interval;      // frames between probes now
    int32_t upNext;        // the next probe goes up the ladder (else down)
    int64_t time;          // the fastest frame of the last window on `rung` (ns); 0 before the first
    int64_t windowBest;    // the fastest of the window so far
    int32_t windowFrames;  // frames of the window so far
    int64_t probedAt;      // `time` when the last probe ended: when the frames' time
                           // halves or doubles from it, the probes start again at the shortest wait
};

// Starts choosing among 1 .. `started` threads, from `first` threads.
void startThreadChoice(ThreadChoice& choice, int32_t started, int32_t first);
// The threads of the next frame.
int32_t threadsForFrame(const ThreadChoice& choice);
// After the frame: it took `nanoseconds`.
void noteFrameTime(ThreadChoice& choice, int64_t nanoseconds);

// The first count for the scene on the screen now.
int32_t threadsForScene(int32_t started);
