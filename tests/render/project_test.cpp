#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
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

TEST_F(Projection, VerticesTwoAtATimeGetTheBitsOfOneAtATime)
{
    // Vertices are projected two at a time, a pair not both in front one at a
    // time. Every ordered pair of these, as an object of its own, must give
    // each vertex the records it gets as an object's only vertex: screen
    // positions beyond the integer range, not-a-number ones, corners at the
    // near limit and behind it, and (with a near limit of 0) at z = 0 and so
    // close that the texture coordinates over z are clamped, and texture
    // coordinates that are not finite; in both rounding
    // modes the frame loop may run in.
    struct Corner {
        Point at;
        float texU, texV;
    };
    const Corner corners[] = {
        {{10, 5, 100}, 12.5f, 200.0f},    {{0, 0, 10}, 255.0f, 0.0f},       {{0, 0, 9.99}, 1.0f, 1.0f},
        {{1e12, 0, 20}, 3.0f, 4.0f},      {{-1e12, -1e12, 20}, 0.0f, 0.0f}, {{3, -4, 1e12}, 64.0f, 32.0f},
        {{0, 0, NAN}, 1.0f, 2.0f},        {{NAN, 1, 50}, 5.0f, 6.0f},       {{123.456, -78.9, 333.3}, 0.1f, 0.7f},
        {{-0.0, 0, 11}, 7.0f, 8.0f},      {{0, 0, 0}, 9.0f, 9.0f},          {{2, 3, 1e-30}, 3e38f, -3e38f},
        {{-5, 7, 0.75}, 100.0f, -100.0f}, {{1, 1, 40}, INFINITY, NAN},
    };
    const int count = static_cast<int>(sizeof corners / sizeof corners[0]);
    for (int32_t limit : {10, 0})
        for (int mode : {FE_TONEAREST, FE_TOWARDZERO}) {
            SetUp();
            nearLimit = limit;
            // Each corner alone, then every pair side by side in one object,
            // a pair to each even index.
            std::vector<MeshObject*> alone;
            const auto add = [&](const std::vector<const Corner*>& list) {
                std::vector<Point> points;
                for (const Corner* c : list) points.push_back(c->at);
                EXPECT_TRUE(reserveObject(objectCount));
                MeshObject& obj = addObject(points);
                for (size_t k = 0; k < list.size(); ++k) {
                    obj.vertices[k].texU = list[k]->texU;
                    obj.vertices[k].texV = list[k]->texV;
                }
                obj.textured = 1;
                return &obj;
            };
            for (int a = 0; a < count; ++a) alone.push_back(add({&corners[a]}));
            std::vector<const Corner*> pairList;
            for (int a = 0; a < count; ++a)
                for (int b = 0; b < count; ++b) {
                    pairList.push_back(&corners[a]);
                    pairList.push_back(&corners[b]);
                }
            const MeshObject& pairs = *add(pairList);
            buildViewTransform(viewState, cameraIndex);
            std::fesetround(mode);
            evaluateScene();
            std::fesetround(FE_TONEAREST);
            for (int a = 0; a < count; ++a)
                for (int b = 0; b < count; ++b) {
                    SCOPED_TRACE(testing::Message() << "near limit " << limit << ", rounding " << mode << ", corners "
                                                    << a << " and " << b);
                    const int which[2] = {a, b};
                    for (int k = 0; k < 2; ++k) {
                        const MeshObject& one = *alone[which[k]];
                        const int at = 2 * (a * count + b) + k;
                        EXPECT_EQ(std::memcmp(&pairs.frame[at], &one.frame[0], sizeof(FrameVertex)), 0)
                            << "vertex " << k;
                        EXPECT_EQ(std::memcmp(&pairs.position[at], &one.position[0], sizeof(FramePosition)), 0)
                            << "vertex " << k;
                    }
                }
        }
}

}  // namespace
