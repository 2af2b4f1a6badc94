#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/project.h"
#include "support/scene_fixture.h"

namespace {

using Projection = SceneFixture;

TEST_F(Projection, UserCameraTransformsNearTestsAndProjects)
{
    // Eye at the origin looking along +z, 640 x 480: projDistance 600 and the
    // centre (320, 240). Screen fields start at a marker so an unprojected
    // vertex shows that it kept them.
    struct Case {
        Point local;
        double camX, camY, camZ;
        int32_t depth;
        uint8_t behind;
        float screenX, screenY;
        int32_t screenXi, screenYi;
    };
    const Case cases[] = {
        {{10, 5, 100}, 10, -5, 100, 100, 0, 380.0f, 210.0f, 380, 210},
        {{0, 0, 10.0}, 0, 0, 10.0, 10, 0, 320.0f, 240.0f, 320, 240},
        {{0, 0, 9.99}, 0, 0, 9.99, 9, 1, -7.0f, -7.0f, -7, -7},
        {{-1, 0, 0.5}, -1, 0, 0.5, 0, 1, -7.0f, -7.0f, -7, -7},
        {{30, 0, -50}, 30, 0, -50, -50, 1, -7.0f, -7.0f, -7, -7},
    };
    for (const Case& c : cases) {
        SetUp();
        MeshObject& obj = addObject({c.local});
        FrameVertex& v = obj.frame[0];
        v.screenX = v.screenY = -7.0f;
        v.screenXi = v.screenYi = -7;
        v.needsNormal = 1;
        buildViewTransform(viewState, cameraIndex);
        evaluateScene();
        SCOPED_TRACE(c.local.z);
        EXPECT_DOUBLE_EQ(obj.position[0].camX, c.camX);
        EXPECT_DOUBLE_EQ(obj.position[0].camY, c.camY);
        EXPECT_DOUBLE_EQ(obj.position[0].camZ, c.camZ);
        EXPECT_EQ(v.depth, c.depth);
        EXPECT_EQ(v.behindNear, c.behind);
        EXPECT_FLOAT_EQ(v.screenX, c.screenX);
        EXPECT_FLOAT_EQ(v.screenY, c.screenY);
        EXPECT_EQ(v.screenXi, c.screenXi);
        EXPECT_EQ(v.screenYi, c.screenYi);
        EXPECT_EQ(v.needsNormal, 0);
        EXPECT_EQ(obj.visible, c.behind ? 0 : 1);
    }
}

TEST_F(Projection, DepthsBeyondTheIntegerRangeSaturate)
{
    // A plain cast of these depths would be undefined: very far vertices keep
    // the largest depth and are projected, non-finite ones count as behind.
    MeshObject& obj = addObject({{0, 0, 1e12}, {0, 0, -1e12}, {0, 0, NAN}, {1e12, 0, 20}});
    buildViewTransform(viewState, cameraIndex);
    evaluateScene();
    EXPECT_EQ(obj.frame[0].depth, INT32_MAX);
    EXPECT_EQ(obj.frame[0].behindNear, 0);
    EXPECT_FLOAT_EQ(obj.frame[0].screenX, 320.0f);
    EXPECT_EQ(obj.frame[1].depth, INT32_MIN);
    EXPECT_EQ(obj.frame[1].behindNear, 1);
    EXPECT_EQ(obj.frame[2].behindNear, 1);
    EXPECT_EQ(obj.frame[3].depth, 20);
    EXPECT_EQ(obj.frame[3].screenXi, INT32_MAX);
}

TEST_F(Projection, ObjectVisibleWhenAnyVertexReachesTheNearLimit)
{
    MeshObject& near = addObject({{0, 0, 5}, {1, 1, 9.5}});
    MeshObject& mixed = addObject({{0, 0, 5}, {1, 1, 50}});
    buildViewTransform(viewState, cameraIndex);
    evaluateScene();
    EXPECT_EQ(near.visible, 0);
    EXPECT_EQ(mixed.visible, 1);
}

TEST_F(Projection, HiddenObjectsAndMorphTargetsAreNotTransformed)
{
    MeshObject& hidden = addObject({{0, 0, 100}});
    hidden.hidden = 1;
    hidden.visible = 1;
    hidden.position[0].camZ = 42.0;
    MeshObject& target = addObject({{0, 0, 100}}, roleMorphTarget);
    target.position[0].camZ = 43.0;
    target.frame[0].behindNear = 0;
    buildViewTransform(viewState, cameraIndex);
    evaluateScene();
    EXPECT_EQ(hidden.visible, 0);
    EXPECT_EQ(hidden.frame[0].behindNear, 1);
    EXPECT_EQ(hidden.position[0].camZ, 42.0);
    EXPECT_EQ(target.position[0].camZ, 43.0);
    EXPECT_EQ(target.frame[0].behindNear, 0);
}

}  // namespace
