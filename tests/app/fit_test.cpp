// The fit view on scenes with known bounds: every vertex inside the picture's
// border, the scene touching it, centred, in front of the near limit; shown
// geometry only; and the start place for an empty scene.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "app/fit.h"
#include "app/input.h"
#include "render/project.h"
#include "render/screen.h"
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
};

void startScene(int32_t width, int32_t height)
{
    resetScene();
    reserveSceneTables();
    objectCount = 0;
    screenMode = ScreenMode{0, width, height, width * 4, 32};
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
    EXPECT_EQ(viewState.pitch.load(), fitPitch);
    EXPECT_EQ(viewState.yaw.load(), fitYaw);
    EXPECT_EQ(viewState.roll.load(), 0);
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
    EXPECT_EQ(viewState.pitch.load(), fitPitch);
}

}  // namespace
