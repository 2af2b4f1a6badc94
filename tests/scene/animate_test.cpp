/*
 * Checks how keyframe nodes move meshes and cameras when the scene is evaluated. Each test adds
 * objects or cameras, links nodes to them by index, gives the nodes track keys, and then reads
 * back the mesh transforms, the vertex positions or the camera records. Nodes refer to their
 * parents by index too, so the order in which a test adds them decides what each link means.
 * Several tests use links that point at nothing, which must have no effect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/project.h"
#include "scene/animate.h"
#include "support/scene_fixture.h"

namespace {

using Animation = SceneFixture;

TEST_F(Animation, NodeHierarchy)
{
    // Node 0 moves its mesh to (100, 0, 0); the child's own position is
    // (0, 50, 0) relative to whatever parent it names.
    struct Case {
        const char* what;
        int16_t parent;
        Point expected;
    };
    // Only parent 0 exists when the child names it: (100, 0, 0) + (0, 50, 0) = (100, 50, 0). The
    // bad indices must give the same result as -1, the child's own position.
    const Case cases[] = {
        {"child follows its parent", 0, {100, 50, 0}},
        {"no parent", -1, {0, 50, 0}},
        {"parent index beyond the nodes is ignored", 7, {0, 50, 0}},
        {"parent index below -1 is ignored", -3, {0, 50, 0}},
    };
    for (const Case& c : cases) {
        SetUp();
        MeshObject& parentMesh = addObject({{0, 0, 0}});
        MeshObject& childMesh = addObject({{0, 0, 0}});
        addObjectNode(-1, 0, {100, 0, 0});
        addObjectNode(c.parent, 1, {0, 50, 0});
        buildViewTransform(viewState, cameraIndex);
        evaluateScene();
        SCOPED_TRACE(c.what);
        // Column 3 of the transform holds the translation.
        EXPECT_FLOAT_EQ(parentMesh.transform.m[0][3], 100.0f);
        EXPECT_FLOAT_EQ(childMesh.transform.m[0][3], static_cast<float>(c.expected.x));
        EXPECT_FLOAT_EQ(childMesh.transform.m[1][3], static_cast<float>(c.expected.y));
        EXPECT_FLOAT_EQ(childMesh.transform.m[2][3], static_cast<float>(c.expected.z));
        EXPECT_DOUBLE_EQ(childMesh.position[0].camX, c.expected.x);
        // The view stores y negated, so a mesh moved up by 50 has camY = -50.
        EXPECT_DOUBLE_EQ(childMesh.position[0].camY, -c.expected.y);
    }
}

// Scaling comes first: x = 1 * 2 + 10 = 12, y = 2 * 3 + 20 = 26 (negated in camY), z = 3 * 4 + 30
// = 42. Moving first would give x = (1 + 10) * 2 = 22.
TEST_F(Animation, ObjectNodeScalesThenMoves)
{
    MeshObject& mesh = addObject({{1, 2, 3}});
    const int32_t n = addNode(nodeObject, -1, 0);
    vectorKey(positionTracks[n], {10, 20, 30});
    vectorKey(scaleTracks[n], {2, 3, 4});
    // No rotation keys: the identity orientation.
    buildViewTransform(viewState, cameraIndex);
    evaluateScene();
    EXPECT_DOUBLE_EQ(mesh.position[0].camX, 12.0);
    EXPECT_DOUBLE_EQ(mesh.position[0].camY, -26.0);
    EXPECT_DOUBLE_EQ(mesh.position[0].camZ, 42.0);
}

TEST_F(Animation, ChildOfALightNodeTakesTheLightsParent)
{
    // Light nodes evaluate no tracks; they pass their own parent's transform on.
    MeshObject& mesh = addObject({{0, 0, 0}});
    addNode(nodeAmbient, -1, -1);  // unused, keeps the indices apart
    // Node 1 has no mesh (-1) but still carries the offset of 100. The light, node 2, hands it on
    // to node 3, whose own 50 is added.
    addObjectNode(-1, -1, {100, 0, 0});
    addNode(nodeSpotLight, 1, -1);
    addObjectNode(2, 0, {0, 50, 0});
    buildViewTransform(viewState, cameraIndex);
    evaluateScene();
    evaluateScene();  // a second frame must not compose the light's transform again
    EXPECT_FLOAT_EQ(mesh.transform.m[0][3], 100.0f);
    EXPECT_FLOAT_EQ(mesh.transform.m[1][3], 50.0f);
    // The scale part must stay 1 as well, not just the translation.
    EXPECT_FLOAT_EQ(mesh.transform.m[0][0], 1.0f);
}

TEST_F(Animation, CameraNodesIgnoreTheirParentAndFeedTheRecord)
{
    addObject({{0, 0, 0}});
    addObjectNode(-1, 0, {100, 0, 0});
    const int32_t cam = addCamera({0, 0, 0}, {0, 0, 1}, 45, 3);
    // The parent, node 0, stands at x = 100; if it counted, the camera would end at x = 101 and
    // not at 1.
    const int32_t camNode = addNode(nodeCamera, 0, static_cast<int16_t>(cam));
    vectorKey(positionTracks[camNode], {1, 2, 3});
    scalarKey(fovTracks[camNode], 60);
    // The target is a node of its own that names the same camera, so both nodes write into one
    // record.
    const int32_t targetNode = addNode(nodeCameraTarget, 0, static_cast<int16_t>(cam));
    vectorKey(targetTracks[targetNode], {4, 5, 6});
    buildViewTransform(viewState, cameraIndex);
    evaluateScene();
    EXPECT_DOUBLE_EQ(cameras[cam].posX, 1.0);
    EXPECT_DOUBLE_EQ(cameras[cam].posY, 2.0);
    EXPECT_DOUBLE_EQ(cameras[cam].posZ, 3.0);
    EXPECT_DOUBLE_EQ(cameras[cam].targetX, 4.0);
    EXPECT_DOUBLE_EQ(cameras[cam].targetY, 5.0);
    EXPECT_DOUBLE_EQ(cameras[cam].targetZ, 6.0);
    // The key's 60 replaces the 45 the camera was added with.
    EXPECT_FLOAT_EQ(cameras[cam].fov, 60.0f);
    // No roll keys: the record keeps the roll read from the file.
    EXPECT_FLOAT_EQ(cameras[cam].roll, 3.0f);
}

TEST_F(Animation, NodeLinksOutsideTheTablesAreIgnored)
{
    MeshObject& mesh = addObject({{0, 0, 100}});
    // There is one object and no camera, so object 5, camera 3 and target -1 all lie outside their
    // tables. Evaluation must get past them and leave the mesh where it was.
    addObjectNode(-1, 5, {100, 0, 0});
    const int32_t camNode = addNode(nodeCamera, -1, 3);
    vectorKey(positionTracks[camNode], {1, 2, 3});
    const int32_t targetNode = addNode(nodeCameraTarget, -1, -1);
    vectorKey(targetTracks[targetNode], {1, 2, 3});
    buildViewTransform(viewState, cameraIndex);
    evaluateScene();
    EXPECT_FLOAT_EQ(mesh.transform.m[0][3], 0.0f);
    EXPECT_DOUBLE_EQ(mesh.position[0].camZ, 100.0);
}

}  // namespace
