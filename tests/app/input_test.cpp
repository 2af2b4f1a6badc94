// The keyboard and timer handlers, the key commands and the user camera's move.
#include <gtest/gtest.h>

#include <vector>

#include "app/input.h"
#include "app/settings.h"
#include "render/render.h"
#include "render/state.h"
#include "render/view.h"
#include "scene/scene.h"
#include "support/scene_tables.h"

namespace {

// Sets the matrix that turns the user's moves without building a view: the camera's axes lie along
// the world's, and row 2, forward, is (0, 0, 1).
void identityRotation()
{
    userRotation = {};
    for (int i = 0; i < 3; ++i) userRotation.m[i][i] = 1.0f;
}

// Puts the globals these tests share into a known state: speed 6, the user camera unturned at (0,
// 0, -420), no move or command waiting. pendingRequests and pendingSteps are not set here, so a
// test that reads them clears them itself.
void startValues()
{
    resetScene();
    reserveSceneTables();
    resetUserCamera();
    viewState.speed.store(6);
    for (auto& d : viewState.pendingMove) d.store(0);
    pendingCommand.store(0);
    cameraIndex = -1;
    chosenSettings.mode = renderModeMaterials;
    identityRotation();
}

// What one key leaves behind, read before any move or command is applied. Angles, moves and
// command start at 0, so each figure is both the state and the change.
struct Effect {
    int pitch, yaw, roll;
    int dx, dy, dz;
    int command;
};

Effect effectOf(uint8_t scanCode)
{
    startValues();
    keyboardHandler(scanCode);
    return {viewState.pitch.load(),
            viewState.yaw.load(),
            viewState.roll.load(),
            viewState.pendingMove[0].load(),
            viewState.pendingMove[1].load(),
            viewState.pendingMove[2].load(),
            pendingCommand.load()};
}

TEST(KeyboardHandler, EveryKeyAtSpeedSix)
{
    struct Case {
        uint8_t scanCode;
        Effect effect;  // step 2 at speed 6
    };
    // 0x0E and 0x35 move by 600, a hundred times the speed. The function keys leave their own scan
    // code as the command, the other command keys a character, such as 13 for 0x1C. A release is
    // the key's code plus 0x80: 0xC8 is 0x48 let go.
    const Case cases[] = {
        {0x0D, {0, 0, 2, 0, 0, 0, 0}},
        {0x4E, {0, 0, 2, 0, 0, 0, 0}},
        {0x0C, {0, 0, -2, 0, 0, 0, 0}},
        {0x4A, {0, 0, -2, 0, 0, 0, 0}},
        {0x47, {-2, 0, 0, 0, 0, 0, 0}},
        {0x4F, {2, 0, 0, 0, 0, 0, 0}},
        {0x4B, {0, -2, 0, 0, 0, 0, 0}},
        {0x4D, {0, 2, 0, 0, 0, 0, 0}},
        {0x48, {0, 0, 0, 0, 0, 6, 0}},
        {0x50, {0, 0, 0, 0, 0, -6, 0}},
        {0x1E, {0, 0, 0, 0, -6, 0, 0}},
        {0x2C, {0, 0, 0, 0, 6, 0, 0}},
        {0x33, {0, 0, 0, 6, 0, 0, 0}},
        {0x34, {0, 0, 0, -6, 0, 0, 0}},
        {0x0E, {0, 0, 0, 0, 0, -600, 0}},
        {0x35, {0, 0, 0, 0, 0, 600, 0}},
        {0x3B, {0, 0, 0, 0, 0, 0, 0x3B}},
        {0x3C, {0, 0, 0, 0, 0, 0, 0x3C}},
        {0x3D, {0, 0, 0, 0, 0, 0, 0x3D}},
        {0x3E, {0, 0, 0, 0, 0, 0, 0x3E}},
        {0x2D, {0, 0, 0, 0, 0, 0, 'x'}},
        {0x2E, {0, 0, 0, 0, 0, 0, 'c'}},
        {0x1C, {0, 0, 0, 0, 0, 0, 13}},
        {0x39, {0, 0, 0, 0, 0, 0, ' '}},
        // Releases, the extended prefix and other keys do nothing.
        {0xC8, {0, 0, 0, 0, 0, 0, 0}},
        {0xBB, {0, 0, 0, 0, 0, 0, 0}},
        {0xE0, {0, 0, 0, 0, 0, 0, 0}},
        {0x01, {0, 0, 0, 0, 0, 0, 0}},
        {0x10, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scan code 0x" << std::hex << int(c.scanCode));
        const Effect e = effectOf(c.scanCode);
        EXPECT_EQ(e.pitch, c.effect.pitch);
        EXPECT_EQ(e.yaw, c.effect.yaw);
        EXPECT_EQ(e.roll, c.effect.roll);
        EXPECT_EQ(e.dx, c.effect.dx);
        EXPECT_EQ(e.dy, c.effect.dy);
        EXPECT_EQ(e.dz, c.effect.dz);
        EXPECT_EQ(e.command, c.effect.command);
    }
}

TEST(KeyboardHandler, TurnStepFollowsSpeed)
{
    struct Case {
        int speed, step;
    };
    // The pairs fit speed / 6 + 1 in whole numbers: 4 gives 0 + 1 = 1, 6 gives 2 and 18 gives 4. A
    // move is the speed itself.
    for (const Case& c : {Case{2, 1}, Case{4, 1}, Case{6, 2}, Case{10, 2}, Case{12, 3}, Case{16, 3}, Case{18, 4}}) {
        startValues();
        viewState.speed.store(c.speed);
        keyboardHandler(0x4D);
        keyboardHandler(0x48);
        EXPECT_EQ(viewState.yaw.load(), c.step) << c.speed;
        EXPECT_EQ(viewState.pendingMove[2].load(), c.speed) << c.speed;
    }
}

// Angles are never wrapped; moves add up until the frame takes them.
TEST(KeyboardHandler, Accumulates)
{
    startValues();
    // 200 presses at a step of -2 give -400, more than a full turn.
    for (int i = 0; i < 200; ++i) keyboardHandler(0x4B);
    EXPECT_EQ(viewState.yaw.load(), -400);
    for (int i = 0; i < 5; ++i) keyboardHandler(0x48);
    EXPECT_EQ(viewState.pendingMove[2].load(), 30);
}

TEST(KeyCommands, TheLaterOfTwoCommandsWins)
{
    startValues();
    // One slot holds the command, so F1 overwrites C before it is applied: the speed stays 6
    // instead of rising to 8.
    keyboardHandler(0x2E);  // C
    keyboardHandler(0x3B);  // F1
    applyKeyCommand();
    EXPECT_EQ(viewState.speed.load(), 6);
    EXPECT_EQ(chosenSettings.mode, renderModePlain);
    EXPECT_EQ(pendingCommand.load(), 0);
    applyKeyCommand();  // nothing left
    EXPECT_EQ(chosenSettings.mode, renderModePlain);
}

TEST(KeyCommands, Speed)
{
    startValues();
    // Each press is applied before the next, as a second C would only overwrite the first. Three
    // steps of 2 take the speed from 6 to 12, where a turn is 12 / 6 + 1 = 3.
    for (int i = 0; i < 3; ++i) {
        keyboardHandler(0x2E);
        applyKeyCommand();
    }
    EXPECT_EQ(viewState.speed.load(), 12);
    keyboardHandler(0x4D);
    EXPECT_EQ(viewState.yaw.load(), 3);

    viewState.speed.store(4);
    keyboardHandler(0x2D);
    applyKeyCommand();
    EXPECT_EQ(viewState.speed.load(), 2);
    keyboardHandler(0x2D);
    applyKeyCommand();
    EXPECT_EQ(viewState.speed.load(), 2);  // never below 2
}

TEST(KeyCommands, RenderModes)
{
    // The index is the expected mode: F1 to F4 choose 0 to 3.
    const uint8_t keys[4] = {0x3B, 0x3C, 0x3D, 0x3E};
    for (int mode = 0; mode < 4; ++mode) {
        startValues();
        keyboardHandler(keys[mode]);
        applyKeyCommand();
        EXPECT_EQ(chosenSettings.mode, mode);
    }
}

TEST(KeyCommands, EnterResetsTheUserCameraOnly)
{
    startValues();
    viewState.pitch.store(10);
    viewState.yaw.store(-20);
    viewState.roll.store(30);
    viewState.position[0] = 5.0f;
    viewState.position[1] = 6.0f;
    viewState.position[2] = 7.0f;
    // The waiting move, the speed and the shown camera lie outside the reset, so they get values
    // unlike those of startValues and must come through unchanged.
    viewState.pendingMove[2].store(12);
    viewState.speed.store(10);
    cameraCount = 2;
    cameraIndex = 1;  // a scene camera is shown
    keyboardHandler(0x1C);
    applyKeyCommand();
    EXPECT_EQ(viewState.pitch.load(), 0);
    EXPECT_EQ(viewState.yaw.load(), 0);
    EXPECT_EQ(viewState.roll.load(), 0);
    EXPECT_EQ(viewState.position[0], 0.0f);
    EXPECT_EQ(viewState.position[1], 0.0f);
    EXPECT_EQ(viewState.position[2], -420.0f);
    EXPECT_EQ(viewState.pendingMove[2].load(), 12);
    EXPECT_EQ(viewState.speed.load(), 10);
    EXPECT_EQ(cameraIndex, 1);
}

TEST(KeyCommands, SpaceCyclesTheCameras)
{
    // Space counts up from -1, the user camera, through the scene's cameras and back to -1;
    // without cameras it stays there.
    struct Case {
        int cameras;
        std::vector<int> sequence;  // cameraIndex after each Space
    };
    const Case cases[] = {
        {0, {-1, -1}},
        {1, {0, -1, 0}},
        {3, {0, 1, 2, -1, 0}},
    };
    for (const Case& c : cases) {
        startValues();
        cameraCount = c.cameras;
        for (int expected : c.sequence) {
            keyboardHandler(0x39);
            applyKeyCommand();
            EXPECT_EQ(cameraIndex, expected) << c.cameras << " cameras";
        }
    }
}

TEST(TimerHandler, AnimationClockWraps)
{
    // A tick adds one frame, and a result above endFrame has endFrame taken off: 100 + 1 = 101
    // becomes 1. With endFrame 1, frame 1 goes to 2 and so back to 1.
    struct Case {
        int16_t endFrame;
        float start;
        std::vector<float> frames;
    };
    const Case cases[] = {
        {100, 98.0f, {99.0f, 100.0f, 1.0f, 2.0f}},  // frame 0 is not shown again
        {0, 0.0f, {1.0f, 2.0f, 3.0f}},              // no keyframer data: counts on
        {1, 0.0f, {1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        resetScene();
        reserveSceneTables();
        endFrame = c.endFrame;
        startFrame = 50;  // no part in the wrap
        currentFrame.store(c.start);
        for (float expected : c.frames) {
            timerHandler();
            EXPECT_EQ(currentFrame.load(), expected) << "endFrame " << c.endFrame;
        }
    }
}

// The offline renderer's frame k is the frame the player shows after k ticks from
// frame 0, past the end too; fractions of a frame wrap alike.
TEST(TimerHandler, FramesPastTheEndLoopAsTheTicksDo)
{
    for (int16_t end : {int16_t{100}, int16_t{7}, int16_t{1}, int16_t{0}}) {
        resetScene();
        reserveSceneTables();
        endFrame = end;
        currentFrame.store(0.0f);
        // Runs through three loops and a little more, up to frame 305 for endFrame 100. The
        // comparison comes before the tick, because frame 0 is the one shown after no ticks.
        for (int k = 0; k <= 3 * end + 5; ++k) {
            EXPECT_EQ(animationFrameAt(k), currentFrame.load()) << "endFrame " << end << ", frame " << k;
            timerHandler();
        }
    }
    // The loop above leaves endFrame at 0, which does not wrap, so it is set again. 250.5 loses
    // 100 twice; 100.25 is already past the end and becomes 0.25, though 100 itself stays 100.
    endFrame = 100;
    EXPECT_EQ(animationFrameAt(250.5), 50.5f);
    EXPECT_EQ(animationFrameAt(100.25), 100.25f - 100.0f);
}

// The rotation buildViewTransform makes for yaw 90 (Ry with rows (cy, 0, -sy),
// (0, 1, 0), (sy, 0, cy)).
void setYaw90()
{
    // The identity supplies the middle row and the zeros. The entries below turn the other two
    // rows, so that row 2, forward, becomes (1, 0, 0).
    identityRotation();
    userRotation.m[0][0] = 0.0f;
    userRotation.m[0][2] = -1.0f;
    userRotation.m[2][0] = 1.0f;
    userRotation.m[2][2] = 0.0f;
}

TEST(UserMove, DirectionsAtTheStartOrientation)
{
    struct Case {
        uint8_t scanCode;
        bool yaw90;
        float x, y, z;  // position after one frame
    };
    // The x and y parts of a pending move count with the opposite sign: ',' leaves +6 in
    // pendingMove[0], and the camera goes to x = -6. At yaw 90, the 6 of Up runs along row 2, (1,
    // 0, 0), so z stays -420.
    const Case cases[] = {
        {0x48, false, 0.0f, 0.0f, -414.0f},                                        // Up: toward +z
        {0x50, false, 0.0f, 0.0f, -426.0f},  {0x33, false, -6.0f, 0.0f, -420.0f},  // ',' toward -x
        {0x1E, false, 0.0f, 6.0f, -420.0f},                                        // 'A' toward +y
        {0x48, true, 6.0f, 0.0f, -420.0f},                                         // yaw 90: Up toward +x
        {0x35, true, 600.0f, 0.0f, -420.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scan code 0x" << std::hex << int(c.scanCode) << " yaw90 " << c.yaw90);
        startValues();
        // Must follow startValues, which puts the identity back. viewState.yaw stays 0: the move
        // is turned by userRotation, not by the angle.
        if (c.yaw90) setYaw90();
        keyboardHandler(c.scanCode);
        applyUserMove();
        EXPECT_FLOAT_EQ(viewState.position[0], c.x);
        EXPECT_FLOAT_EQ(viewState.position[1], c.y);
        EXPECT_FLOAT_EQ(viewState.position[2], c.z);
        for (auto& d : viewState.pendingMove) EXPECT_EQ(d.load(), 0);
    }
}

TEST(UserMove, RepeatsAddUpAndApplyOncePerFrame)
{
    startValues();
    // 4 x 6 = 24 is applied at once, from -420 to -396, and taken out of pendingMove, so the
    // second call adds nothing.
    for (int i = 0; i < 4; ++i) keyboardHandler(0x48);
    applyUserMove();
    EXPECT_EQ(viewState.position[2], -396.0f);
    applyUserMove();  // nothing new
    EXPECT_EQ(viewState.position[2], -396.0f);
}

// While a scene camera is shown the move waits, and comes in the first frame
// after the user camera is selected again.
TEST(UserMove, WaitsForTheUserCamera)
{
    startValues();
    cameraCount = 1;
    keyboardHandler(0x39);
    applyKeyCommand();
    ASSERT_EQ(cameraIndex, 0);
    keyboardHandler(0x48);
    keyboardHandler(0x48);
    // With camera 0 shown, the call neither moves the user camera nor drops the waiting 2 x 6 =
    // 12. After Space returns to -1 it is applied: -420 + 12 = -408.
    applyUserMove();
    EXPECT_EQ(viewState.position[2], -420.0f);
    EXPECT_EQ(viewState.pendingMove[2].load(), 12);
    keyboardHandler(0x39);
    applyKeyCommand();
    applyUserMove();
    EXPECT_EQ(viewState.position[2], -408.0f);
}

}  // namespace

namespace {

TEST(ViewerKeys, RequestsBesideTheCommand)
{
    // `requests` is a set of bits, so several can wait together. `steps` is a signed sum: 0x1B
    // adds 1 and 0x1A takes 1 away.
    struct Case {
        std::vector<uint8_t> codes;
        uint32_t requests;
        int32_t steps;
    };
    const Case cases[] = {
        {{0x19}, requestPause, 0},
        {{0x23}, requestOverlay, 0},
        {{0x2F}, requestPrintView, 0},
        {{0x51}, requestNextScene, 0},
        {{0x49}, requestPreviousScene, 0},
        {{0x1B, 0x1B, 0x1A}, 0, 1},
        {{0x1A, 0x1A}, 0, -2},
        // R alone does nothing; with Ctrl held it reloads, and not after Ctrl's release.
        {{0x13}, 0, 0},
        {{0x1D, 0x13}, requestReload, 0},
        {{0x1D, 0x9D, 0x13}, 0, 0},
        // The requests add up, and a designed command keeps its place beside them.
        {{0x19, 0x3D, 0x23}, requestPause | requestOverlay, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.codes));
        startValues();
        pendingRequests.store(0);
        pendingSteps.store(0);
        for (uint8_t code : c.codes) keyboardHandler(code);
        EXPECT_EQ(pendingRequests.load(), c.requests);
        EXPECT_EQ(pendingSteps.load(), c.steps);
        EXPECT_EQ(viewState.pitch.load() | viewState.yaw.load() | viewState.roll.load(), 0);
        // The handler remembers Ctrl between calls, and the row 0x1D, 0x13 ends with it held. This
        // release keeps it from reaching the next row or test.
        keyboardHandler(0x9D);
    }
    // startValues clears the command for each row, so this sees only the last one, with its 0x3D.
    // A row added after that one would change the value expected here.
    EXPECT_EQ(pendingCommand.load(), 0x3D);
}

TEST(TimerHandler, PausedClockStandsStill)
{
    resetScene();
    reserveSceneTables();
    endFrame = 100;
    currentFrame.store(40.0f);
    animationPaused.store(true);
    // Ticks during the pause are not made up later: the first one after it goes from 40 to 41.
    for (int i = 0; i < 5; ++i) timerHandler();
    EXPECT_EQ(currentFrame.load(), 40.0f);
    animationPaused.store(false);
    timerHandler();
    EXPECT_EQ(currentFrame.load(), 41.0f);
}

TEST(StepAnimation, StepsWrapAsTheTimerDoes)
{
    struct Case {
        int16_t endFrame;
        float start;
        int32_t frames;
        float end;
    };
    // Backward steps can reach frame 0, and a result below 0 goes to endFrame itself: 0.5 - 1 =
    // -0.5 gives 100, not 99.5. With endFrame 0 that leaves the clock at 0.
    const Case cases[] = {
        {100, 40.0f, 1, 41.0f},  {100, 40.0f, -3, 37.0f}, {100, 100.0f, 1, 1.0f}, {100, 1.0f, -1, 0.0f},
        {100, 0.0f, -1, 100.0f}, {100, 0.5f, -1, 100.0f}, {0, 0.0f, -1, 0.0f},    {0, 5.0f, 2, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "end " << c.endFrame << " from " << c.start << " by " << c.frames);
        resetScene();
        reserveSceneTables();
        endFrame = c.endFrame;
        currentFrame.store(c.start);
        stepAnimation(c.frames);
        EXPECT_EQ(currentFrame.load(), c.end);
    }
}

}  // namespace
