// The start-up sequence (headless), the hooks it installs and the exit path of an
// allocation failure once they are in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/frame.h"
#include "app/input.h"
#include "app/settings.h"
#include "app/startup.h"
#include "base/memory.h"
#include "platform/platform.h"
#include "render/project.h"
#include "render/render.h"
#include "render/screen.h"
#include "render/state.h"
#include "render/target.h"
#include "render/view.h"
#include "scene/scene.h"
#include "support/scene_tables.h"

namespace {

void dirtyEverything()
{
    projDistance = 1;
    nearLimit = 2;
    viewState.speed.store(40);
    viewState.position[0] = 9.0f;
    viewState.yaw.store(33);
    viewState.pendingMove[1].store(7);
    currentFrame.store(12.0f);
    framesDrawn = 99.0f;
    chosenSettings.mode = renderModeLit;
}

TEST(Startup, HeadlessStartValuesAndBuffers)
{
    struct Case {
        int width, height, zBuffer;
        double centreX, centreY;
    };
    const Case cases[] = {
        {640, 480, 0, 320.0, 240.0},
        {500, 375, 1, 250.0, 187.0},  // odd height: integer division
        {321, 201, 1, 160.0, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " chosenSettings.zBuffer " << c.zBuffer);
        resetScene();
        reserveSceneTables();
        totalFaces = 5;
        dirtyEverything();
        chosenSettings.screen = {0x111, c.width, c.height, c.width * 2, 16};
        chosenSettings.zBuffer = c.zBuffer;
        DepthBuffer = nullptr;
        prepareResourcesHeadless(chosenSettings);

        EXPECT_EQ(projDistance, 600);
        EXPECT_EQ(nearLimit, 10);
        EXPECT_EQ(viewState.speed.load(), 6);
        EXPECT_EQ(viewState.position[0], 0.0f);
        EXPECT_EQ(viewState.position[2], -420.0f);
        EXPECT_EQ(viewState.yaw.load(), 0);
        EXPECT_EQ(viewState.pendingMove[1].load(), 0);
        EXPECT_EQ(currentFrame.load(), 0.0f);
        EXPECT_EQ(framesDrawn, 0.0f);
        EXPECT_EQ(chosenSettings.mode, renderModeMaterials);
        EXPECT_EQ(screenCentreX, c.centreX);
        EXPECT_EQ(screenCentreY, c.centreY);
        EXPECT_NE(renderFaces, nullptr);
        EXPECT_NE(depthList, nullptr);
        // Headless: no hooks, no window.
        EXPECT_EQ(platformKeyboardVector(), nullptr);
        EXPECT_EQ(platformTimerVector(), nullptr);

        const size_t pixels = static_cast<size_t>(c.width) * c.height;
        ASSERT_NE(FrameBuffer, nullptr);
        size_t wrong = 0;
        for (size_t i = 0; i < pixels; ++i) wrong += FrameBuffer[i] != 0;
        EXPECT_EQ(wrong, 0u);
        if (c.zBuffer) {
            ASSERT_NE(DepthBuffer, nullptr);
            for (size_t i = 0; i < pixels; ++i) wrong += DepthBuffer[i] != depthClearValue;
            EXPECT_EQ(wrong, 0u);
        } else {
            EXPECT_EQ(DepthBuffer, nullptr);  // never allocated without the option
        }
        releaseResources();
        EXPECT_EQ(FrameBuffer, nullptr);
        EXPECT_EQ(DepthBuffer, nullptr);
    }
}

void countNothing() {}
void ignoreKey(uint8_t) {}

// The hooks found are saved before they are replaced and put back at shut-down.
TEST(Startup, HandlersSavedAndRestored)
{
    platformSetKeyboardVector(ignoreKey);
    platformSetTimerVector(countNothing);
    installHandlers();
    EXPECT_EQ(platformKeyboardVector(), keyboardHandler);
    EXPECT_EQ(platformTimerVector(), timerHandler);
    removeHandlers();
    EXPECT_EQ(platformKeyboardVector(), ignoreKey);
    EXPECT_EQ(platformTimerVector(), countNothing);
    platformRestore();
    EXPECT_EQ(platformKeyboardVector(), nullptr);
    EXPECT_EQ(platformTimerVector(), nullptr);
}

// The animation clock runs from the installed timer hook.
TEST(Startup, TimerHookAdvancesTheAnimation)
{
    resetScene();
    reserveSceneTables();
    endFrame = 1000;
    currentFrame.store(0.0f);
    const auto start = std::chrono::steady_clock::now();
    installHandlers();
    usleep(400 * 1000);  // about 7 ticks
    removeHandlers();
    const int64_t elapsedNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    // One frame a tick: never more frames than ticks fell due on the timer's clock
    // (a busy machine may deliver fewer, but not none in 400 ms).
    int64_t due = 0;
    while (timerTickOffsetNs(due + 1) <= elapsedNs) ++due;
    const float frame = currentFrame.load();
    EXPECT_GE(frame, 1.0f);
    EXPECT_LE(frame, float(due));
    usleep(120 * 1000);
    EXPECT_EQ(currentFrame.load(), frame);
}

// Out of memory once the hooks are in: the message, status 1, and the hooks
// removed before the program ends.
void reportHooks()
{
    std::fprintf(stderr, "hooks %s\n",
                 platformKeyboardVector() || platformTimerVector() ? "still installed" : "removed");
}

TEST(StartupDeathTest, AllocationFailureAfterTheHooks)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The sanitizer's allocator must answer a huge request with null, as malloc does.
    setenv("ASAN_OPTIONS", "detect_leaks=0:allocator_may_return_null=1", 1);
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            installHandlers();
            std::atexit(reportHooks);
            allocateOrExit(SIZE_MAX / 2);
        },
        testing::ExitedWithCode(1), "Not enough memory, bazzeg!\nhooks removed\n");
}

}  // namespace
