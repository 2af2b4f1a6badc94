// The threads a frame is drawn on: a small scene on one thread, the largest
// shared scene on many, and never fewer for more work.
#include <gtest/gtest.h>

#include "render/threads.h"

namespace {

TEST(FrameThreads, FollowTheFramesWork)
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

}  // namespace
