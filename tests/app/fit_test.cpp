// The fit view on scenes with known bounds: every vertex inside the picture's
// border, the scene touching it, centred, in front of the near limit; shown
// geometry only; the start place for an empty scene; the headings of the fixed
// directions and of a scene camera; the direction that shows a panel's front.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "app/fit.h"
#include "app/input.h"
#include "app/settings.h"
#include "render/project.h"
#include "render/screen.h"
#include "render/state.h"
#include "render/view.h"
#include "scene/scene.h"
#include "support/scene_tables.h"

namespace {

struct Box {
    double x0, y0, z0, x1, y1, z1;
};

struct FitScene {
    std::deque<std::vector<MeshVertex>> vertexBlocks;
    std::deque<std::vector<FrameVertex>> frameBlocks;
    std::deque<std::vector<MorphVertex>> morphBlocks;
    std::deque<MeshObject> meshes;

    // The eight corners of `box` as one mesh with the identity transform.
    MeshObject& addBox(const Box& b, uint8_t role = rolePlain)
    {
        std::vector<MeshVertex>& v = vertexBlocks.emplace_back(8);
        for (int i = 0; i < 8; ++i) {
            v[i] = MeshVertex{};
            v[i].localX = i & 1 ? b.x1 : b.x0;
            v[i].localY = i & 2 ? b.y1 : b.y0;
            v[i].localZ = i & 4 ? b.z1 : b.z0;
        }
        MeshObject& obj = meshes.emplace_back();
        obj = MeshObject{};
        obj.vertexCount = 8;
        obj.faceCount = 12;  // read by nothing here: only marks the mesh as one that is drawn
        obj.vertices = v.data();
        obj.frame = frameBlocks.emplace_back(8).data();
        if (role == roleMorphing) {
            std::vector<MorphVertex>& m = morphBlocks.emplace_back(8);
            for (int i = 0; i < 8; ++i) m[i] = MorphVertex{v[i].localX, v[i].localY, v[i].localZ};
            obj.morph = m.data();
        }
        obj.role = role;
        mat_identity(obj.transform);
        objects[objectCount++] = &obj;
        return obj;
    }

    // A square of side 200 at the origin whose two faces look toward `normal`
    // (an axis direction): one-sided, so only seen from that side.
    MeshObject& addPanel(const int normal[3])
    {
        int axis = 0;
        while (normal[axis] == 0) ++axis;
        double u[3] = {}, v[3] = {}, n[3] = {};
        n[axis] = normal[axis];
        u[(axis + 1) % 3] = 1;
        for (int i = 0; i < 3; ++i) v[i] = n[(i + 1) % 3] * u[(i + 2) % 3] - n[(i + 2) % 3] * u[(i + 1) % 3];
        std::vector<MeshVertex>& corners = vertexBlocks.emplace_back(4);
        const int steps[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int c = 0; c < 4; ++c) {
            corners[c] = MeshVertex{};
            corners[c].localX = 100 * (steps[c][0] * u[0] + steps[c][1] * v[0]);
            corners[c].localY = 100 * (steps[c][0] * u[1] + steps[c][1] * v[1]);
            corners[c].localZ = 100 * (steps[c][0] * u[2] + steps[c][1] * v[2]);
        }
        std::vector<MeshFace>& faces = faceBlocks.emplace_back(2);
        MeshVertex* c = corners.data();
        // Counter-clockwise from the front in these axes (x right, y up) is the
        // clockwise order the culling's facing test keeps on the screen (y down).
        faces[0] = {c, c + 2, c + 1};
        faces[1] = {c, c + 3, c + 2};
        MeshObject& obj = meshes.emplace_back();
        obj = MeshObject{};
        obj.vertexCount = 4;
        obj.faceCount = 2;
        obj.vertices = c;
        obj.faces = faces.data();
        obj.frame = frameBlocks.emplace_back(4).data();
        obj.role = rolePlain;
        mat_identity(obj.transform);
        objects[objectCount++] = &obj;
        return obj;
    }
    std::deque<std::vector<MeshFace>> faceBlocks;
};

// The user camera's forward direction and up direction in world axes: rows 2 and 1
// of its rotation.
void expectLooking(const double forward[3], const double up[3], double tolerance)
{
    buildViewTransform(viewState, -1);
    double f = 0, u = 0, lf = 0, lu = 0;
    for (int k = 0; k < 3; ++k) {
        f += userRotation.m[2][k] * forward[k];
        u += userRotation.m[1][k] * up[k];
        lf += forward[k] * forward[k];
        lu += up[k] * up[k];
    }
    EXPECT_GT(f / std::sqrt(lf), std::cos(tolerance * kPi / 180)) << "looking off the direction";
    EXPECT_GT(u / std::sqrt(lu), std::cos(tolerance * kPi / 180)) << "rolled";
}

void startScene(int32_t width, int32_t height)
{
    resetScene();
    reserveSceneTables();
    objectCount = 0;
    chosenSettings.screen = ScreenMode{0, width, height, width * 4, 32};
    useRenderSettings(chosenSettings);  // the projection the fit runs reads the renderer's copy
    screenCentreX = width / 2;
    screenCentreY = height / 2;
    projDistance = 600;
    nearLimit = 10;
    cameraIndex = 2;  // a scene camera was shown: the fit selects the user camera
    viewState.position[0] = 5.0f;
    viewState.position[1] = 6.0f;
    viewState.position[2] = 7.0f;
    viewState.pitch = 11;
    viewState.yaw = -40;
    viewState.roll = 9;
}

// Draws the scene from the fitted camera and checks the placement of the first
// object's vertices.
void expectFitted(const MeshObject& object, int32_t width, int32_t height)
{
    EXPECT_EQ(cameraIndex, -1);
    buildViewTransform(viewState, -1);
    evaluateScene();
    const double halfW = width * 0.5, halfH = height * 0.5;
    double lowX = HUGE_VAL, highX = -HUGE_VAL, lowY = HUGE_VAL, highY = -HUGE_VAL, reach = 0;
    for (uint32_t i = 0; i < object.vertexCount; ++i) {
        const FrameVertex& v = object.frame[i];
        ASSERT_EQ(v.behindNear, 0) << "vertex " << i;
        const double dx = std::fabs(v.screenX - screenCentreX) / halfW;
        const double dy = std::fabs(v.screenY - screenCentreY) / halfH;
        EXPECT_LE(dx, fitFill + 1e-3) << "vertex " << i;
        EXPECT_LE(dy, fitFill + 1e-3) << "vertex " << i;
        reach = std::fmax(reach, std::fmax(dx, dy));
        lowX = std::fmin(lowX, v.camX);
        highX = std::fmax(highX, v.camX);
        lowY = std::fmin(lowY, v.camY);
        highY = std::fmax(highY, v.camY);
    }
    // The scene reaches the border (the near limit aside) and is centred on the view's axis.
    const double size = std::fmax(highX - lowX, highY - lowY);
    EXPECT_NEAR((lowX + highX) * 0.5, 0.0, 1e-4 * size + 1e-3);
    EXPECT_NEAR((lowY + highY) * 0.5, 0.0, 1e-4 * size + 1e-3);
    if (size > 100) {
        EXPECT_NEAR(reach, fitFill, 2e-3);
    }
}

TEST(FitView, BoxesOfKnownBounds)
{
    struct Case {
        const char* name;
        Box box;
        int32_t width, height;
    };
    const Case cases[] = {
        {"a cube at the origin", {-100, -100, -100, 100, 100, 100}, 640, 480},
        {"far from the origin", {9000, 4000, -30500, 9400, 4100, -30000}, 640, 480},
        {"wide and flat", {-5000, -10, -300, 5000, 10, 300}, 320, 200},
        {"tall and thin", {-2, -800, -2, 2, 800, 2}, 320, 240},
        {"a tiny box: the near limit decides", {-0.5, -0.5, -0.5, 0.5, 0.5, 0.5}, 160, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startScene(c.width, c.height);
        FitScene scene;
        const MeshObject& object = scene.addBox(c.box);
        fitUserCamera();
        expectFitted(object, c.width, c.height);
    }
}

// Hidden objects, morph targets and meshes without faces (lights, cameras) are
// not part of the fitted scene.
TEST(FitView, OnlyShownGeometryCounts)
{
    startScene(640, 480);
    FitScene scene;
    const MeshObject& shown = scene.addBox({-50, -50, -50, 50, 50, 50});
    scene.addBox({1e6, 1e6, 1e6, 1e6 + 1, 1e6 + 1, 1e6 + 1}).hidden = 1;
    scene.addBox({-1e6, 0, 0, -1e6 + 1, 1, 1}, roleMorphTarget);
    scene.addBox({0, -1e6, 0, 1, -1e6 + 1, 1}).faceCount = 0;
    fitUserCamera();
    expectFitted(shown, 640, 480);
}

TEST(FitView, AnEmptySceneGivesTheStartPlace)
{
    startScene(640, 480);
    fitUserCamera();
    EXPECT_EQ(cameraIndex, -1);
    EXPECT_EQ(viewState.position[0], 0.0f);
    EXPECT_EQ(viewState.position[1], 0.0f);
    EXPECT_EQ(viewState.position[2], -420.0f);
    EXPECT_EQ(viewState.pitch.load(), 0);
    EXPECT_EQ(viewState.yaw.load(), 0);
    EXPECT_EQ(viewState.roll.load(), 0);
}

// Every fixed direction's heading looks along it, the picture's top toward +y (or
// +z straight down or up), within the rounding to whole degrees.
TEST(FitView, HeadingsOfTheFixedDirections)
{
    for (const int8_t(&step)[3] : fitDirections) {
        SCOPED_TRACE(testing::Message() << int(step[0]) << "," << int(step[1]) << "," << int(step[2]));
        const double forward[3] = {double(step[0]), double(step[1]), double(step[2])};
        const FitHeading h = headingAlong(forward);
        viewState.pitch = h.pitch;
        viewState.yaw = h.yaw;
        viewState.roll = h.roll;
        const bool vertical = step[0] == 0 && step[2] == 0;
        // The up direction wanted: the world's up (or +z) made square to the view.
        double up[3] = {0, vertical ? 0.0 : 1.0, vertical ? 1.0 : 0.0};
        double along = 0, length = 0;
        for (int k = 0; k < 3; ++k) {
            along += up[k] * forward[k];
            length += forward[k] * forward[k];
        }
        for (int k = 0; k < 3; ++k) up[k] -= along / length * forward[k];
        expectLooking(forward, up, 1.0);
    }
}

// A scene with cameras is fitted along its first camera's view, rolled as it is,
// from the camera's place at the current frame.
TEST(FitView, LooksTheWayTheFirstCameraLooks)
{
    struct Case {
        const char* name;
        double position[3], target[3];
        float roll;
    };
    const Case cases[] = {
        {"from below and aside", {150, -400, -60}, {0, 0, 0}, 0.0f},
        {"from behind, rolled", {40, 90, 500}, {0, 0, 0}, 25.0f},
        {"straight down", {0, 600, 0}, {0, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startScene(640, 480);
        FitScene scene;
        const MeshObject& object = scene.addBox({-100, -60, -40, 100, 60, 40});
        cameraCount = 1;
        cameras[0] = CameraRecord{};
        cameras[0].posX = c.position[0];
        cameras[0].posY = c.position[1];
        cameras[0].posZ = c.position[2];
        cameras[0].targetX = c.target[0];
        cameras[0].targetY = c.target[1];
        cameras[0].targetZ = c.target[2];
        cameras[0].roll = c.roll;
        cameras[0].fov = 45.0f;
        buildViewTransform(viewState, 0);
        double forward[3], up[3];
        for (int k = 0; k < 3; ++k) {
            forward[k] = viewMatrix.m[2][k];
            up[k] = viewMatrix.m[1][k];
        }
        fitUserCamera();
        expectLooking(forward, up, 1.5);
        expectFitted(object, 640, 480);
    }
}

// Without cameras a one-sided panel is seen from its front, whichever way it faces.
TEST(FitView, APanelIsSeenFromItsFront)
{
    const int normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const int(&normal)[3] : normals) {
        SCOPED_TRACE(testing::Message() << normal[0] << "," << normal[1] << "," << normal[2]);
        startScene(320, 240);
        FitScene scene;
        const MeshObject& panel = scene.addPanel(normal);
        fitUserCamera();
        const double toward[3] = {-double(normal[0]), -double(normal[1]), -double(normal[2])};
        buildViewTransform(viewState, -1);
        double facing = 0;
        for (int k = 0; k < 3; ++k) facing += userRotation.m[2][k] * toward[k];
        EXPECT_GT(facing, 0.99) << "the panel is seen from aside or from behind";
        expectFitted(panel, 320, 240);
    }
}

}  // namespace
