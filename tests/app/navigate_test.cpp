// The mouse's orbit, wheel and pan of the user camera, checked through the view
// the engine builds from the camera's angles, and the view printed as options.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/navigate.h"
#include "app/settings.h"
#include "render/project.h"
#include "render/render.h"
#include "render/screen.h"
#include "render/state.h"
#include "render/target.h"
#include "render/view.h"
#include "scene/scene.h"
#include "support/scene_tables.h"

namespace {

struct Point {
    double x, y, z;
};

void startView(int32_t pitch, int32_t yaw, const Point& eye, const Point& centre)
{
    resetScene();
    reserveSceneTables();
    cameraIndex = -1;
    chosenSettings.screen = ScreenMode{0, 640, 480, 640 * 4, 32};
    useRenderSettings(chosenSettings);  // the projection the pan runs reads the renderer's copy
    screenCentreX = 320;
    screenCentreY = 240;
    projDistance = 600;
    viewState.pitch.store(pitch);
    viewState.yaw.store(yaw);
    viewState.roll.store(0);
    viewState.position[0] = static_cast<float>(eye.x);
    viewState.position[1] = static_cast<float>(eye.y);
    viewState.position[2] = static_cast<float>(eye.z);
    orbitCentre = {{centre.x, centre.y, centre.z}, true};
}

Point eyeNow()
{
    return {viewState.position[0], viewState.position[1], viewState.position[2]};
}

// A world point in the camera's axes as the engine's view makes them.
Point seenByView(const Point& p)
{
    buildViewTransform(viewState, -1);
    Vec3d r;
    mat_transform_point(viewMatrix, Vec3d{p.x, p.y, p.z}, r);
    return {r.x, r.y, r.z};
}

void expectNear(const Point& a, const Point& b, double tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

TEST(Orbit, DragsTurnTheEyeAboutTheCentre)
{
    struct Case {
        const char* name;
        int32_t pitch, yaw;
        Point eye, centre;
        int32_t dragX, dragY;  // window pixels, given in steps of 7
        int32_t angles[3];
        Point endEye;
    };
    const Case cases[] = {
        // 90 degrees to the right from the start view: the eye comes round to the
        // centre's left, looking along +x.
        {"start view, right", 0, 0, {0, 0, -420}, {0, 0, 0}, 180, 0, {0, 90, 0}, {-420, 0, 0}},
        {"off-centre eye", 0, 0, {0, 0, -420}, {10, 20, 30}, 180, 0, {0, 90, 0}, {-440, 0, 40}},
        {"left", 0, 0, {0, 0, -420}, {0, 0, 0}, -180, 0, {0, -90, 0}, {420, 0, 0}},
        // Down tilts the view to look down from above.
        {"down", 0, 0, {0, 0, -420}, {0, 0, 0}, 0, 60, {30, 0, 0}, {0, 210, -363.730669}},
        // From the fit heading (30 degrees down) a quarter turn is heading and tilt
        // again, which the view's angles give as a yaw with a roll.
        {"fit heading, right", 30, 0, {0, 210, -363.730669}, {0, 0, 0}, 180, 0, {0, 90, -30}, {-363.730669, 210, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startView(c.pitch, c.yaw, c.eye, c.centre);
        const Point before = seenByView(c.centre);
        int32_t x = 0, y = 0;
        while (x != c.dragX || y != c.dragY) {
            const int32_t dx = std::abs(c.dragX - x) < 7 ? c.dragX - x : (c.dragX > x ? 7 : -7);
            const int32_t dy = std::abs(c.dragY - y) < 7 ? c.dragY - y : (c.dragY > y ? 7 : -7);
            mouseHandler({mouseOrbit, dx, dy});
            x += dx;
            y += dy;
        }
        EXPECT_EQ(viewState.pitch.load(), c.angles[0]);
        EXPECT_EQ(viewState.yaw.load(), c.angles[1]);
        EXPECT_EQ(viewState.roll.load(), c.angles[2]);
        expectNear(eyeNow(), c.endEye, 1e-3, "eye");
        // The centre keeps its place in the picture.
        expectNear(seenByView(c.centre), before, 1e-3, "centre seen");
    }
}

// Between whole-degree views the turntable keeps its own heading, so drags that add
// up to a quarter turn end there whatever the angles were rounded to on the way.
TEST(Orbit, RoundingNeverBuildsUp)
{
    startView(30, 0, {0, 210, -363.730669}, {0, 0, 0});
    for (int i = 0; i < 180; ++i) mouseHandler({mouseOrbit, 1, 0});
    EXPECT_EQ(viewState.pitch.load(), 0);
    EXPECT_EQ(viewState.yaw.load(), 90);
    EXPECT_EQ(viewState.roll.load(), -30);
    // Never past looking straight down.
    for (int i = 0; i < 100; ++i) mouseHandler({mouseOrbit, 0, 7});
    const Point look = seenByView({0, -1000, 0});
    EXPECT_GT(look.z, 0.0);  // the point below the centre is ahead
}

TEST(Orbit, TheMouseLeavesASceneCameraAlone)
{
    startView(0, 0, {0, 0, -420}, {0, 0, 0});
    cameraIndex = 0;
    mouseHandler({mouseOrbit, 50, 50});
    mouseHandler({mouseWheel, 0, 3});
    mouseHandler({mousePan, 10, 10});
    EXPECT_EQ(viewState.yaw.load(), 0);
    expectNear(eyeNow(), {0, 0, -420}, 0, "eye");
}

// Before any centre is known the mouse takes the fit's: the middle of the scene, here
// a box whatever the fit's heading (its corners lie alike about its middle), found
// without moving the view.
TEST(Orbit, TheFirstUseFindsTheFitsCentre)
{
    startView(0, 0, {0, 0, -420}, {0, 0, 0});
    projDistance = 600;
    nearLimit = 10;
    std::vector<MeshVertex> corners(8);
    for (int i = 0; i < 8; ++i) {
        corners[i] = MeshVertex{};
        corners[i].localX = i & 1 ? 30 : 10;
        corners[i].localY = i & 2 ? 5 : -5;
        corners[i].localZ = i & 4 ? 140 : 100;
    }
    std::vector<FrameVertex> frame(8);
    MeshObject box{};
    box.vertexCount = 8;
    box.faceCount = 12;
    box.role = rolePlain;
    box.vertices = corners.data();
    box.frame = frame.data();
    mat_identity(box.transform);
    objects[0] = &box;
    objectCount = 1;
    const Point middle = {20, 0, 120};

    forgetOrbitCentre();
    mouseHandler({mouseWheel, 0, 1});
    expectNear({orbitCentre.point[0], orbitCentre.point[1], orbitCentre.point[2]}, middle, 1e-3, "centre");
    EXPECT_EQ(cameraIndex, -1);
    EXPECT_EQ(viewState.pitch.load(), 0);  // the view the fit took is put back
    EXPECT_EQ(viewState.yaw.load(), 0);
    // A tenth of the way toward the middle.
    expectNear(eyeNow(), {2, 0, -420 + 54}, 1e-3, "eye");

    // Found again for an orbit, the middle keeps its place in the picture.
    forgetOrbitCentre();
    const Point before = seenByView(middle);
    mouseHandler({mouseOrbit, 40, 30});
    expectNear(seenByView(middle), before, 1e-3, "middle seen");
    objects[0] = nullptr;
    objectCount = 0;
}

TEST(Wheel, TenthsOfTheDistanceNeverPastTheCentre)
{
    struct Case {
        int32_t notches;  // one at a time
        double distance;  // from the centre afterwards
    };
    const Case cases[] = {
        {1, 378},
        {10, 420 * std::pow(0.9, 10)},
        {-2, 420 * 1.1 * 1.1},
        {200, nearestToCentre},  // stops short of the centre
    };
    const Point centre = {5, -3, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notches);
        startView(10, 20, {5 + 420 * 0.6, -3, 2 - 420 * 0.8}, centre);
        for (int32_t n = 0; n < std::abs(c.notches); ++n) mouseHandler({mouseWheel, 0, c.notches > 0 ? 1 : -1});
        const Point e = eyeNow();
        const Point d = {e.x - centre.x, e.y - centre.y, e.z - centre.z};
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), c.distance, 1e-3 * c.distance);
        // Still on the same side, along the same line.
        EXPECT_GT(d.x, 0.0);
        EXPECT_NEAR(d.y, 0.0, 1e-4);
        EXPECT_NEAR(d.x * 0.8 + d.z * 0.6, 0.0, 1e-3);
    }
}

// A pan drags the picture: the point that was at the centre's depth under the mouse
// follows it, and the centre moves with the eye.
TEST(Pan, ThePictureFollowsTheMouse)
{
    struct Case {
        int32_t pitch, yaw, dx, dy;
    };
    for (const Case& c : {Case{0, 0, 30, -20}, Case{25, -70, -12, 40}, Case{-10, 135, 5, 5}}) {
        SCOPED_TRACE(testing::Message() << c.pitch << "," << c.yaw);
        const Point centre = {100, 50, -40};
        startView(c.pitch, c.yaw, {0, 0, 0}, centre);
        // The eye 900 units back from the centre along the view (row 2 of the
        // rotation is the way it looks).
        seenByView(centre);
        const Point axis = {userRotation.m[2][0], userRotation.m[2][1], userRotation.m[2][2]};
        viewState.position[0] = static_cast<float>(centre.x - 900 * axis.x);
        viewState.position[1] = static_cast<float>(centre.y - 900 * axis.y);
        viewState.position[2] = static_cast<float>(centre.z - 900 * axis.z);
        const Point eyeBefore = eyeNow();
        mouseHandler({mousePan, c.dx, c.dy});
        const Point seen = seenByView(centre);
        const double kx = projDistance * projScaleX, ky = projDistance * projScaleY;
        // camY is taken with its sign turned, as the projection does.
        EXPECT_NEAR(kx * seen.x / seen.z, c.dx, 0.01);
        EXPECT_NEAR(ky * -seen.y / seen.z, c.dy, 0.01);
        const Point moved = {viewState.position[0] - eyeBefore.x, viewState.position[1] - eyeBefore.y,
                             viewState.position[2] - eyeBefore.z};
        expectNear({orbitCentre.point[0] - centre.x, orbitCentre.point[1] - centre.y, orbitCentre.point[2] - centre.z},
                   moved, 1e-3, "centre moved with the eye");
    }
}

TEST(ViewOptions, ThePrintedLine)
{
    struct Case {
        const char* path;
        int32_t camera, mode, bits, twoSided, zBuffer;
        float frame;
        const char* line;
    };
    const Case cases[] = {
        {"demo/demo.3ds", -1, renderModeMaterials, 15, 0, 0, 12.0f,
         "vorantix-render 'demo/demo.3ds' --size 320x200 --bits 15 --mode materials --eye 1.5,-2,-420.25 "
         "--angles 30,-45,7 --frames 12"},
        {"it's.3ds", -1, renderModeLit, 32, 1, 1, 0.5f,
         "vorantix-render 'it'\\''s.3ds' --size 320x200 --bits 32 --mode lit --two-sided --zbuffer --eye "
         "1.5,-2,-420.25 --angles 30,-45,7 --frames 0.5"},
        {"/s/a.3ds", 1, renderModeChrome, 16, 0, 0, 3.0f,
         "vorantix-render '/s/a.3ds' --size 320x200 --bits 16 --mode chrome --camera 1 --frames 3"},
    };
    for (const Case& c : cases) {
        resetScene();
        reserveSceneTables();
        cameraCount = 2;
        cameraIndex = c.camera;
        chosenSettings.mode = c.mode;
        chosenSettings.twoSided = c.twoSided;
        chosenSettings.zBuffer = c.zBuffer;
        chosenSettings.screen = ScreenMode{0x10D, 320, 200, 640, c.bits};
        viewState.position[0] = 1.5f;
        viewState.position[1] = -2.0f;
        viewState.position[2] = -420.25f;
        viewState.pitch.store(30);
        viewState.yaw.store(-45);
        viewState.roll.store(7);
        currentFrame.store(c.frame);
        char line[512];
        const int n = formatViewOptions(c.path, line, sizeof line);
        EXPECT_STREQ(line, c.line);
        EXPECT_EQ(n, static_cast<int>(std::string(c.line).size()));
        // A buffer too short keeps what fits and still counts the whole line.
        char shortLine[20];
        EXPECT_EQ(formatViewOptions(c.path, shortLine, sizeof shortLine), n);
        EXPECT_EQ(std::string(shortLine), std::string(c.line).substr(0, 19));
    }
    chosenSettings.twoSided = 0;
    chosenSettings.zBuffer = 0;
}

}  // namespace
