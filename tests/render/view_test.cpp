/*
 * Checks the way from a camera to the screen. Each test places the user camera or adds a scene
 * camera, then builds the view transform. Most of them go on to evaluate the scene and compare the
 * resulting vertices with positions worked out by hand. The choice of camera, the display size and
 * the screen centre are shared state that has to be set before the view is built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/project.h"
#include "render/state.h"
#include "render/view.h"
#include "support/scene_fixture.h"

namespace {

using View = SceneFixture;

TEST_F(View, UserCameraPositionAndAngles)
{
    // Camera space of a world point for the user camera at `eye` with the
    // angles (pitch about x, yaw about y, roll about z); camY is stored negated.
    struct Case {
        const char* what;
        Point eye;
        int32_t pitch, yaw, roll;
        Point world;
        Point cam;
    };
    // With the eye at z = -420 the point (20, 10, 0) lies 420 ahead, so it becomes (20, -10, 420).
    const Case cases[] = {
        {"start view", {0, 0, -420}, 0, 0, 0, {0, 0, 0}, {0, 0, 420}},
        {"start view, point up and right", {0, 0, -420}, 0, 0, 0, {20, 10, 0}, {20, -10, 420}},
        {"yaw 90 looks along +x", {0, 0, 0}, 0, 90, 0, {100, 0, 0}, {0, 0, 100}},
        {"pitch 90 looks along -y", {0, 0, 0}, 90, 0, 0, {0, -100, 0}, {0, 0, 100}},
        {"roll 90 turns +x downwards", {0, 0, 0}, 0, 0, 90, {50, 0, 100}, {0, 50, 100}},
        {"yaw -90 from an eye on the x axis", {300, 0, 0}, 0, -90, 0, {200, 0, 0}, {0, 0, 100}},
    };
    for (const Case& c : cases) {
        // The test framework runs SetUp once per test, not once per case, so it is called again
        // here to keep one case's object and camera out of the next.
        SetUp();
        placeUser(c.eye, c.pitch, c.yaw, c.roll);
        MeshObject& obj = addObject({c.world});
        buildViewTransform(viewState, cameraIndex);
        evaluateScene();
        SCOPED_TRACE(c.what);
        const FrameVertex& v = obj.frame[0];
        EXPECT_NEAR(v.camX, c.cam.x, 1e-4);
        EXPECT_NEAR(v.camY, c.cam.y, 1e-4);
        EXPECT_NEAR(v.camZ, c.cam.z, 1e-4);
        // The eye and the angles must leave the scale alone: it is exactly 1 in every case.
        EXPECT_DOUBLE_EQ(projScaleX, 1.0);
        EXPECT_DOUBLE_EQ(projScaleY, 1.0);
    }
}

// The display is 1.6 times 640 x 480 in both directions (1024 / 640 and 768 / 480), so both scales
// are 1.6.
TEST_F(View, ProjectionScaleFollowsTheDisplaySize)
{
    frameSettings.screen.width = 1024;
    frameSettings.screen.height = 768;
    screenCentreX = 512;
    screenCentreY = 384;
    MeshObject& obj = addObject({{10, 5, 100}});
    buildViewTransform(viewState, cameraIndex);
    evaluateScene();
    EXPECT_DOUBLE_EQ(projScaleX, 1.6);
    EXPECT_DOUBLE_EQ(projScaleY, 1.6);
    // At depth 100 the point moves 600 * 1.6 * 10 / 100 = 96 to the right and 600 * 1.6 * 5 / 100
    // = 48 upwards, which is a smaller screen y.
    EXPECT_NEAR(obj.frame[0].screenX, 512 + 96, 1e-3);
    EXPECT_NEAR(obj.frame[0].screenY, 384 - 48, 1e-3);
}

TEST_F(View, SceneCameraView)
{
    // A camera at (0, 0, -100) looking at the origin with fov 90 has F = 0.5:
    // the origin lands on the centre, and (10, 0, 0) at 600 * 0.5 * 10 / 100
    // to the right of it.
    struct Case {
        const char* what;
        Point pos, target;
        float fov, roll;
        Point world;
        Point cam;
    };
    // A scene camera's roll turns the opposite way to the user camera's: here roll 90 takes +x to
    // a negative camY (up), there to a positive one (down).
    const Case cases[] = {
        {"straight ahead", {0, 0, -100}, {0, 0, 0}, 90, 0, {0, 0, 0}, {0, 0, 100}},
        {"to the right", {0, 0, -100}, {0, 0, 0}, 90, 0, {10, 0, 0}, {10, 0, 100}},
        {"looking along +x", {0, 0, 0}, {50, 0, 0}, 90, 0, {100, 0, 0}, {0, 0, 100}},
        {"looking up", {0, 0, 0}, {0, 80, 0}, 90, 0, {0, 100, 0}, {0, 0, 100}},
        {"roll 90", {0, 0, -100}, {0, 0, 0}, 90, 90, {10, 0, 0}, {0, -10, 100}},
        // A target on the camera gives no direction: the view looks level along +z.
        {"target on the camera", {5, 5, 5}, {5, 5, 5}, 90, 0, {5, 5, 55}, {0, 0, 50}},
        // The float distance rounds below dy = 0.7: the pitch still comes out
        // as a right angle instead of NaN.
        {"straight up, rounded distance", {0, 0, 0}, {0, 0.7, 0}, 90, 0, {0, 30, 0}, {0, 0, 30}},
    };
    for (const Case& c : cases) {
        SetUp();
        cameraIndex = addCamera(c.pos, c.target, c.fov, c.roll);
        MeshObject& obj = addObject({c.world});
        buildViewTransform(viewState, cameraIndex);
        evaluateScene();
        SCOPED_TRACE(c.what);
        // Every entry is checked, so a NaN angle is reported in the matrix itself and not just as
        // a coordinate that misses.
        for (const auto& row : viewMatrix.m)
            for (float e : row) EXPECT_TRUE(std::isfinite(e));
        EXPECT_NEAR(projScaleX, 0.5, 1e-6);
        EXPECT_NEAR(projScaleY, 0.5, 1e-6);
        const FrameVertex& v = obj.frame[0];
        EXPECT_NEAR(v.camX, c.cam.x, 1e-3);
        EXPECT_NEAR(v.camY, c.cam.y, 1e-3);
        EXPECT_NEAR(v.camZ, c.cam.z, 1e-3);
    }
}

TEST_F(View, SceneCameraProjectsTheOriginToTheCentre)
{
    cameraIndex = addCamera({0, 0, -100}, {0, 0, 0}, 90, 0);
    MeshObject& obj = addObject({{0, 0, 0}, {10, 0, 0}});
    buildViewTransform(viewState, cameraIndex);
    evaluateScene();
    EXPECT_FLOAT_EQ(obj.frame[0].screenX, 320.0f);
    EXPECT_FLOAT_EQ(obj.frame[0].screenY, 240.0f);
    // 320 + 600 * 0.5 * 10 / 100 = 350.
    EXPECT_NEAR(obj.frame[1].screenX, 350.0f, 1e-3);
}

TEST_F(View, UserRotationKeptWhileASceneCameraIsShown)
{
    placeUser({0, 0, 0}, 10, 20, 30);
    buildViewTransform(viewState, cameraIndex);
    const Matrix34 before = userRotation;
    cameraIndex = addCamera({0, 0, -100}, {0, 0, 0}, 60, 0);
    // The angles change before the second build; with the old ones a recomputed rotation would
    // equal the saved one and the test could not tell.
    placeUser({0, 0, 0}, 0, 0, 0);
    buildViewTransform(viewState, cameraIndex);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(userRotation.m[i][j], before.m[i][j]);
}

TEST_F(View, CameraIndexOutsideTheSceneShowsTheUserCamera)
{
    addCamera({0, 0, -100}, {0, 0, 0}, 90, 0);
    cameraIndex = 5;
    MeshObject& obj = addObject({{10, 5, 100}});
    buildViewTransform(viewState, cameraIndex);
    evaluateScene();
    // The scene camera would give a scale of 0.5 and, at depth 200, x = 320 + 15 = 335. The user
    // camera gives 1 and 320 + 600 * 10 / 100 = 380.
    EXPECT_DOUBLE_EQ(projScaleX, 1.0);
    EXPECT_FLOAT_EQ(obj.frame[0].screenX, 380.0f);
}

}  // namespace
