// The frame loop's end test, the frames-per-second figure and the statistics.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "app/frame.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/state.h"
#include "scene/scene.h"
#include "support/scene_tables.h"

namespace {

TEST(Statistics, FramesPerSecond)
{
    struct Case {
        float frames;
        uint32_t start, end;
        double fps;
    };
    const Case cases[] = {
        {100.0f, 1000, 3000, 50.0},
        {0.0f, 500, 500, 0.0},                                     // Esc held at the start: no frame, no time
        {7.0f, 500, 500, 7000.0},                                  // no time measured: taken as 1 ms
        {10.0f, 0xFFFFFF00u, 0x00000100u, 10.0 * 1000.0 / 512.0},  // the clock wrapped
        {16777216.0f, 0, 1000, 16777216.0},
    };
    for (const Case& c : cases) {
        framesDrawn = c.frames;
        clockStart = c.start;
        clockEnd = c.end;
        EXPECT_DOUBLE_EQ(framesPerSecond(), c.fps) << c.frames << " frames";
    }
}

// The counter is a float: it stops growing at 2^24.
TEST(Statistics, FrameCounterSaturates)
{
    framesDrawn = 16777216.0f;
    framesDrawn += 1.0f;
    EXPECT_EQ(framesDrawn, 16777216.0f);
}

TEST(Statistics, PrintedTexts)
{
    resetScene();
    reserveSceneTables();
    totalFaces = 1234;
    totalVertices = 567;
    visibleFaceCount = 89;
    objectCount = 12;
    materialCount = 3;
    startFrame = 10;
    endFrame = 110;
    cameraCount = 2;
    framesDrawn = 500.0f;
    clockStart = 1000;
    clockEnd = 3000;
    testing::internal::CaptureStdout();
    printStatistics();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n"
                                                      "\n250.000000 fps\n"
                                                      "\nNumber of faces in the 3ds-file: 1234\n"
                                                      "\nNumber of vertexes in the 3ds-file: 567\n"
                                                      "\nNumber of projectable faces in the last scene: 89\n"
                                                      "\nTotal number of objects in the 3ds-file: 12\n"
                                                      "Total number of materials in the 3ds-file: 3\n"
                                                      "Number of frames per the animation: 100\n"
                                                      "Total number of nonuser cameras: 2\n");
    resetScene();
    reserveSceneTables();
}

void pushKey(SDL_Scancode key, bool down)
{
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = key;
    SDL_PushEvent(&event);
}

// Any Esc press since the previous test ends the loop, even a tap released before
// the loop looked, or one followed by other keys; a release alone does not.
TEST(FrameLoop, EndsOnAnEscPressSinceTheLastTest)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    platformRestore();
    EXPECT_FALSE(frameLoopEnds());
    pushKey(SDL_SCANCODE_ESCAPE, true);
    pushKey(SDL_SCANCODE_ESCAPE, false);
    EXPECT_TRUE(frameLoopEnds());   // a tap within one frame
    EXPECT_FALSE(frameLoopEnds());  // told once: only the release is left
    pushKey(SDL_SCANCODE_ESCAPE, true);
    pushKey(SDL_SCANCODE_UP, true);
    EXPECT_TRUE(frameLoopEnds());
    pushKey(SDL_SCANCODE_UP, false);
    EXPECT_FALSE(frameLoopEnds());
    pushKey(SDL_SCANCODE_ESCAPE, true);
    EXPECT_TRUE(frameLoopEnds());
    EXPECT_TRUE(frameLoopEnds());  // held: still the most recent event
    platformRestore();

    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_TRUE(frameLoopEnds());  // the window closed
    platformRestore();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
