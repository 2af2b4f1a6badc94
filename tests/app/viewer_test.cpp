// The viewer's requests between frames: pause, steps only while paused, the
// overlay line and what it says.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/input.h"
#include "app/settings.h"
#include "app/viewer.h"
#include "platform/platform.h"
#include "render/render.h"
#include "scene/scene.h"
#include "support/scene_tables.h"

namespace {

// These globals outlive a test, so each run starts by clearing the pending keys as well as the
// state they change. Frame 10 of 100 leaves room to step either way without meeting an end of the
// animation.
void startValues()
{
    resetScene();
    reserveSceneTables();
    endFrame = 100;
    currentFrame.store(10.0f);
    animationPaused.store(false);
    overlayShown = false;
    pendingRequests.store(0);
    pendingSteps.store(0);
    cameraIndex = -1;
    chosenSettings.mode = renderModeMaterials;
}

TEST(ViewerRequests, PauseStepsAndOverlay)
{
    struct Case {
        std::string keys;  // P, [, ], H, one scan code each
        float frame;
        bool paused, overlay;
    };
    // Steps add up before they are applied: three forward and one back from 10 give 12, three back
    // give 7. Two presses of P or H cancel out.
    const Case cases[] = {
        {"]]", 10.0f, false, false},  // playing: the timer has the clock
        {"P]]][", 12.0f, true, false}, {"P[[[", 7.0f, true, false},
        {"PP]", 10.0f, false, false},  // paused and resumed before the frame
        {"H", 10.0f, false, true},     {"HH", 10.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        startValues();
        // The key handler only notes the requests; applyViewerRequests then acts on all of them at
        // once, as between two frames. Any character other than P, H or [ is sent as ].
        for (char k : c.keys) keyboardHandler(k == 'P' ? 0x19 : k == 'H' ? 0x23 : k == '[' ? 0x1A : 0x1B);
        applyViewerRequests();
        EXPECT_EQ(currentFrame.load(), c.frame);
        EXPECT_EQ(animationPaused.load(), c.paused);
        EXPECT_EQ(overlayShown, c.overlay);
    }
    startValues();
    // startValues hides the overlay but does not touch the text given to the platform.
    platformSetOverlayText(nullptr);
}

TEST(ViewerRequests, TheOverlayLine)
{
    startValues();
    cameraCount = 1;
    // The name can be written only after startValues has reserved the scene tables.
    std::strcpy(cameras[0].name, "Camera01");
    struct Case {
        int32_t camera, mode;
        bool paused;
        double fps;
        const char* start;  // the line up to the thread count
    };
    // Camera -1 is the user's. The rates check rounding to the nearest whole number: 57.4 gives 57
    // and 1000.6 gives 1001.
    const Case cases[] = {
        {-1, renderModeMaterials, false, 57.4, "frame 10/100  user camera  Materials  57 fps  "},
        {0, renderModeLit, true, 1000.6, "frame 10/100 paused  camera Camera01  Lit  1001 fps  "},
        {-1, renderModeLights, false, 60, "frame 10/100  user camera  Lights  60 fps  "},
    };
    for (const Case& c : cases) {
        cameraIndex = c.camera;
        chosenSettings.mode = c.mode;
        animationPaused.store(c.paused);
        char line[overlayTextCapacity + 1];
        formatOverlayLine(c.fps, line, sizeof line);
        // Only the start is compared exactly, because the thread count after it can differ between
        // machines.
        EXPECT_EQ(std::string(line).substr(0, std::strlen(c.start)), c.start);
        EXPECT_NE(std::string(line).find(" thread"), std::string::npos) << line;
    }
    startValues();
}

}  // namespace
