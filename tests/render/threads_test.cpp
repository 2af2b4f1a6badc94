// The threads a frame is drawn on: the first guess from the frame's estimated
// work, then the steps the measured frame times lead to, on frame times made
// up from a model of the threads' cost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "render/threads.h"

namespace {

TEST(FrameThreads, FirstGuessFollowsTheWork)
{
    struct Case {
        const char* what;
        int64_t pixels, faces, vertices, visible;
        int32_t started, least, most;
    };
    const Case cases[] = {
        {"an empty screen", 0, 0, 0, 0, 15, 1, 1},
        {"46 of 200 faces at 640 x 480", 640 * 480, 200, 150, 46, 15, 1, 1},
        {"117 visible faces at 640 x 480", 640 * 480, 1000, 700, 117, 15, 1, 1},
        {"6,053 of 12,096 faces at 640 x 480", 640 * 480, 12096, 7000, 6053, 15, 4, 12},
        {"the same at 3840 x 2160", 3840 * 2160, 12096, 7000, 6053, 15, 8, 15},
        {"the same on 4 started threads", 3840 * 2160, 12096, 7000, 6053, 4, 4, 4},
        {"no threads started", 3840 * 2160, 12096, 7000, 6053, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t threads = threadsForWork(estimatedFrameWork(c.pixels, c.faces, c.vertices, c.visible), c.started);
        EXPECT_GE(threads, c.least);
        EXPECT_LE(threads, c.most);
    }
    // More of anything never takes fewer threads.
    int32_t last = 1;
    for (int64_t visible = 0; visible <= 200000; visible += 997) {
        const int32_t threads = threadsForWork(estimatedFrameWork(1920 * 1080, 20000, 15000, visible), 64);
        EXPECT_GE(threads, last);
        last = threads;
    }
    EXPECT_EQ(last, 64);
}

// Microseconds of a frame on n threads: work shared out, plus what each
// thread costs, and up to a few per cent more from frame to frame (what the
// system takes only ever lengthens a frame).
using FrameModel = std::function<double(int32_t threads, int32_t frame)>;

FrameModel shared(double work, double perThread)
{
    return [work, perThread](int32_t n, int32_t frame) {
        return (work / n + perThread * n) * (1.0 + ((frame * 7919) % 13) * 0.005);
    };
}

// The fastest count of the model over 1 .. started threads.
int32_t bestCount(const FrameModel& model, int32_t started)
{
    int32_t best = 1;
    for (int32_t n = 2; n <= started; ++n)
        if (model(n, 0) < model(best, 0)) best = n;
    return best;
}

// Runs `frames` frames; returns the share of the last `tail` frames' time
// above what the fastest count would have taken.
double runFrames(ThreadChoice& choice, const FrameModel& model, int32_t started, int32_t frames, int32_t tail)
{
    double spent = 0, best = 0;
    const int32_t fastest = bestCount(model, started);
    for (int32_t f = 0; f < frames; ++f) {
        const int32_t n = threadsForFrame(choice);
        EXPECT_GE(n, 1);
        EXPECT_LE(n, started);
        const double us = model(n, f);
        if (f >= frames - tail) {
            spent += us;
            best += model(fastest, f);
        }
        noteFrameTime(choice, static_cast<int64_t>(us * 1000));
    }
    return spent / best - 1;
}

TEST(FrameThreads, SettleNearTheFastestCount)
{
    struct Case {
        const char* what;
        FrameModel model;
        int32_t started, first;
    };
    const Case cases[] = {
        {"a small frame, from 8 threads", shared(40, 30), 15, 8},
        {"a small frame, from all", shared(40, 30), 15, 15},
        {"a large frame, from 1 thread", shared(4000, 3), 15, 1},
        {"a frame fastest on about 8 threads", shared(640, 10), 15, 1},
        {"a frame fastest on about 8, from all", shared(640, 10), 15, 15},
        {"64 threads started", shared(20000, 4), 64, 2},
        {"one thread started", shared(4000, 3), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ThreadChoice choice;
        startThreadChoice(choice, c.started, c.first);
        // Within a few hundred frames, and then no slower than one step of the
        // ladder from the best count (a step up must win by a margin), probes
        // included.
        EXPECT_LT(runFrames(choice, c.model, c.started, 3000, 2000), 0.08);
    }
}

TEST(FrameThreads, FollowAFrameThatChanges)
{
    ThreadChoice choice;
    startThreadChoice(choice, 15, 1);
    runFrames(choice, shared(4000, 3), 15, 1000, 1);
    EXPECT_GE(threadsForFrame(choice), 8);
    // The scene becomes small: back to one thread within a few hundred frames.
    EXPECT_LT(runFrames(choice, shared(40, 30), 15, 1000, 500), 0.05);
    EXPECT_EQ(threadsForFrame(choice), 1);
}

// A frame of a few tens of microseconds stays on one thread even where a
// probe's fastest frames would win on two: its threads' waking shows in the
// frames on average, not in the fastest of them.
TEST(FrameThreads, AFrameTooSmallToShareIsNotProbedUp)
{
    struct Case {
        const char* what;
        FrameModel model;
        int32_t most;  // the most threads any frame may take
    };
    const Case cases[] = {
        {"36 us a frame", shared(36, 0.5), 1},
        {"48 us a frame", shared(48, 0.5), 1},
        {"400 us a frame", shared(400, 0.5), 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ThreadChoice choice;
        startThreadChoice(choice, 15, 1);
        int32_t most = 1;
        for (int32_t f = 0; f < 3000; ++f) {
            const int32_t n = threadsForFrame(choice);
            most = std::max(most, n);
            noteFrameTime(choice, static_cast<int64_t>(c.model(n, f) * 1000));
        }
        if (c.most == 1)
            EXPECT_EQ(most, 1);
        else
            EXPECT_GT(most, 4);
    }
}

}  // namespace
