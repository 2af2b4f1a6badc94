#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "app/input.h"
#include "math/tracks.h"
#include "math/vecmath.h"
#include "render/project.h"
#include "render/screen.h"
#include "render/view.h"
#include "scene/morph.h"
#include "scene/scene.h"
#include "support/scene_tables.h"

namespace {

struct Point {
    double x, y, z;
};

// A scene built straight into the tables: meshes, nodes and one-key tracks.
// Owns every block the tables point at.
struct SceneFixture : ::testing::Test {
    std::deque<std::vector<MeshVertex>> vertexBlocks;
    std::deque<std::vector<FrameVertex>> frameBlocks;
    std::deque<std::vector<MorphVertex>> morphBlocks;
    std::deque<MeshObject> meshes;
    std::deque<TrackKey> keys;

    void SetUp() override
    {
        resetScene();
        reserveSceneTables();
        screenMode = ScreenMode{0, 640, 480, 640 * 4, 32};
        screenCentreX = 320.0;
        screenCentreY = 240.0;
        projDistance = 600;
        nearLimit = 10;
        cameraIndex = -1;
        placeUser(Point{0, 0, 0}, 0, 0, 0);
    }

    static void placeUser(Point eye, int32_t pitch, int32_t yaw, int32_t roll)
    {
        viewState.position[0] = static_cast<float>(eye.x);
        viewState.position[1] = static_cast<float>(eye.y);
        viewState.position[2] = static_cast<float>(eye.z);
        viewState.pitch = pitch;
        viewState.yaw = yaw;
        viewState.roll = roll;
    }

    // A plain mesh with the identity transform, appended to objects.
    MeshObject& addObject(const std::vector<Point>& points, uint8_t role = rolePlain)
    {
        std::vector<MeshVertex>& v = vertexBlocks.emplace_back(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            v[i] = MeshVertex{};
            v[i].localX = points[i].x;
            v[i].localY = points[i].y;
            v[i].localZ = points[i].z;
        }
        MeshObject& obj = meshes.emplace_back();
        obj = MeshObject{};
        obj.vertexCount = static_cast<uint32_t>(points.size());
        obj.vertices = v.data();
        obj.frame = frameBlocks.emplace_back(points.size()).data();
        if (role == roleMorphing) obj.morph = morphBlocks.emplace_back(points.size()).data();
        obj.role = role;
        mat_identity(obj.transform);
        objects[objectCount++] = &obj;
        return obj;
    }

    int32_t addNode(uint16_t kind, int16_t parent, int16_t link)
    {
        KeyframeNode& node = nodes[nodeCount];
        node = KeyframeNode{};
        node.kind = kind;
        node.parent = parent;
        node.link = link;
        return nodeCount++;
    }

    int32_t addCamera(Point pos, Point target, float fov, float roll)
    {
        CameraRecord& cam = cameras[cameraCount];
        cam = CameraRecord{};
        cam.posX = pos.x;
        cam.posY = pos.y;
        cam.posZ = pos.z;
        cam.targetX = target.x;
        cam.targetY = target.y;
        cam.targetZ = target.z;
        cam.fov = fov;
        cam.roll = roll;
        return cameraCount++;
    }

    TrackKey& addKey(KeyTrack& track, int16_t frame)
    {
        TrackKey& k = keys.emplace_back();
        k = TrackKey{};
        track_append_key(&track, &k, frame);
        return k;
    }

    void vectorKey(KeyTrack& track, Point p)
    {
        TrackKey& k = addKey(track, 0);
        k.vector = Vec3d{p.x, p.y, p.z};
        k.value[1] = static_cast<float>(p.x);
        k.value[2] = static_cast<float>(p.y);
        k.value[3] = static_cast<float>(p.z);
    }

    void scalarKey(KeyTrack& track, float v)
    {
        TrackKey& k = addKey(track, 0);
        k.scalar = v;
        k.value[1] = v;
    }

    // An object node standing still at `at`, unscaled.
    int32_t addObjectNode(int16_t parent, int16_t link, Point at)
    {
        const int32_t n = addNode(nodeObject, parent, link);
        vectorKey(positionTracks[n], at);
        vectorKey(scaleTracks[n], Point{1, 1, 1});
        return n;
    }
};

using Evaluation = SceneFixture;

TEST_F(Evaluation, UserCameraTransformsNearTestsAndProjects)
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
        EXPECT_DOUBLE_EQ(v.camX, c.camX);
        EXPECT_DOUBLE_EQ(v.camY, c.camY);
        EXPECT_DOUBLE_EQ(v.camZ, c.camZ);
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

TEST_F(Evaluation, DepthsBeyondTheIntegerRangeSaturate)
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

TEST_F(Evaluation, ObjectVisibleWhenAnyVertexReachesTheNearLimit)
{
    MeshObject& near = addObject({{0, 0, 5}, {1, 1, 9.5}});
    MeshObject& mixed = addObject({{0, 0, 5}, {1, 1, 50}});
    buildViewTransform(viewState, cameraIndex);
    evaluateScene();
    EXPECT_EQ(near.visible, 0);
    EXPECT_EQ(mixed.visible, 1);
}

TEST_F(Evaluation, HiddenObjectsAndMorphTargetsAreNotTransformed)
{
    MeshObject& hidden = addObject({{0, 0, 100}});
    hidden.hidden = 1;
    hidden.visible = 1;
    hidden.frame[0].camZ = 42.0;
    MeshObject& target = addObject({{0, 0, 100}}, roleMorphTarget);
    target.frame[0].camZ = 43.0;
    target.frame[0].behindNear = 0;
    buildViewTransform(viewState, cameraIndex);
    evaluateScene();
    EXPECT_EQ(hidden.visible, 0);
    EXPECT_EQ(hidden.frame[0].behindNear, 1);
    EXPECT_EQ(hidden.frame[0].camZ, 42.0);
    EXPECT_EQ(target.frame[0].camZ, 43.0);
    EXPECT_EQ(target.frame[0].behindNear, 0);
}

TEST_F(Evaluation, UserCameraPositionAndAngles)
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
    const Case cases[] = {
        {"start view", {0, 0, -420}, 0, 0, 0, {0, 0, 0}, {0, 0, 420}},
        {"start view, point up and right", {0, 0, -420}, 0, 0, 0, {20, 10, 0}, {20, -10, 420}},
        {"yaw 90 looks along +x", {0, 0, 0}, 0, 90, 0, {100, 0, 0}, {0, 0, 100}},
        {"pitch 90 looks along -y", {0, 0, 0}, 90, 0, 0, {0, -100, 0}, {0, 0, 100}},
        {"roll 90 turns +x downwards", {0, 0, 0}, 0, 0, 90, {50, 0, 100}, {0, 50, 100}},
        {"yaw -90 from an eye on the x axis", {300, 0, 0}, 0, -90, 0, {200, 0, 0}, {0, 0, 100}},
    };
    for (const Case& c : cases) {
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
        EXPECT_DOUBLE_EQ(projScaleX, 1.0);
        EXPECT_DOUBLE_EQ(projScaleY, 1.0);
    }
}

TEST_F(Evaluation, ProjectionScaleFollowsTheDisplaySize)
{
    screenMode.width = 1024;
    screenMode.height = 768;
    screenCentreX = 512;
    screenCentreY = 384;
    MeshObject& obj = addObject({{10, 5, 100}});
    buildViewTransform(viewState, cameraIndex);
    evaluateScene();
    EXPECT_DOUBLE_EQ(projScaleX, 1.6);
    EXPECT_DOUBLE_EQ(projScaleY, 1.6);
    EXPECT_NEAR(obj.frame[0].screenX, 512 + 96, 1e-3);
    EXPECT_NEAR(obj.frame[0].screenY, 384 - 48, 1e-3);
}

TEST_F(Evaluation, SceneCameraView)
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

TEST_F(Evaluation, SceneCameraProjectsTheOriginToTheCentre)
{
    cameraIndex = addCamera({0, 0, -100}, {0, 0, 0}, 90, 0);
    MeshObject& obj = addObject({{0, 0, 0}, {10, 0, 0}});
    buildViewTransform(viewState, cameraIndex);
    evaluateScene();
    EXPECT_FLOAT_EQ(obj.frame[0].screenX, 320.0f);
    EXPECT_FLOAT_EQ(obj.frame[0].screenY, 240.0f);
    EXPECT_NEAR(obj.frame[1].screenX, 350.0f, 1e-3);
}

TEST_F(Evaluation, UserRotationKeptWhileASceneCameraIsShown)
{
    placeUser({0, 0, 0}, 10, 20, 30);
    buildViewTransform(viewState, cameraIndex);
    const Matrix34 before = userRotation;
    cameraIndex = addCamera({0, 0, -100}, {0, 0, 0}, 60, 0);
    placeUser({0, 0, 0}, 0, 0, 0);
    buildViewTransform(viewState, cameraIndex);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(userRotation.m[i][j], before.m[i][j]);
}

TEST_F(Evaluation, CameraIndexOutsideTheSceneShowsTheUserCamera)
{
    addCamera({0, 0, -100}, {0, 0, 0}, 90, 0);
    cameraIndex = 5;
    MeshObject& obj = addObject({{10, 5, 100}});
    buildViewTransform(viewState, cameraIndex);
    evaluateScene();
    EXPECT_DOUBLE_EQ(projScaleX, 1.0);
    EXPECT_FLOAT_EQ(obj.frame[0].screenX, 380.0f);
}

TEST_F(Evaluation, NodeHierarchy)
{
    // Node 0 moves its mesh to (100, 0, 0); the child's own position is
    // (0, 50, 0) relative to whatever parent it names.
    struct Case {
        const char* what;
        int16_t parent;
        Point expected;
    };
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
        EXPECT_FLOAT_EQ(parentMesh.transform.m[0][3], 100.0f);
        EXPECT_FLOAT_EQ(childMesh.transform.m[0][3], static_cast<float>(c.expected.x));
        EXPECT_FLOAT_EQ(childMesh.transform.m[1][3], static_cast<float>(c.expected.y));
        EXPECT_FLOAT_EQ(childMesh.transform.m[2][3], static_cast<float>(c.expected.z));
        EXPECT_DOUBLE_EQ(childMesh.frame[0].camX, c.expected.x);
        EXPECT_DOUBLE_EQ(childMesh.frame[0].camY, -c.expected.y);
    }
}

TEST_F(Evaluation, ObjectNodeScalesThenMoves)
{
    MeshObject& mesh = addObject({{1, 2, 3}});
    const int32_t n = addNode(nodeObject, -1, 0);
    vectorKey(positionTracks[n], {10, 20, 30});
    vectorKey(scaleTracks[n], {2, 3, 4});
    // No rotation keys: the identity orientation.
    buildViewTransform(viewState, cameraIndex);
    evaluateScene();
    EXPECT_DOUBLE_EQ(mesh.frame[0].camX, 12.0);
    EXPECT_DOUBLE_EQ(mesh.frame[0].camY, -26.0);
    EXPECT_DOUBLE_EQ(mesh.frame[0].camZ, 42.0);
}

TEST_F(Evaluation, ChildOfALightNodeTakesTheLightsParent)
{
    // Light nodes evaluate no tracks; they pass their own parent's transform on.
    MeshObject& mesh = addObject({{0, 0, 0}});
    addNode(nodeAmbient, -1, -1);  // unused, keeps the indices apart
    addObjectNode(-1, -1, {100, 0, 0});
    addNode(nodeSpotLight, 1, -1);
    addObjectNode(2, 0, {0, 50, 0});
    buildViewTransform(viewState, cameraIndex);
    evaluateScene();
    evaluateScene();  // a second frame must not compose the light's transform again
    EXPECT_FLOAT_EQ(mesh.transform.m[0][3], 100.0f);
    EXPECT_FLOAT_EQ(mesh.transform.m[1][3], 50.0f);
    EXPECT_FLOAT_EQ(mesh.transform.m[0][0], 1.0f);
}

TEST_F(Evaluation, CameraNodesIgnoreTheirParentAndFeedTheRecord)
{
    addObject({{0, 0, 0}});
    addObjectNode(-1, 0, {100, 0, 0});
    const int32_t cam = addCamera({0, 0, 0}, {0, 0, 1}, 45, 3);
    const int32_t camNode = addNode(nodeCamera, 0, static_cast<int16_t>(cam));
    vectorKey(positionTracks[camNode], {1, 2, 3});
    scalarKey(fovTracks[camNode], 60);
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
    EXPECT_FLOAT_EQ(cameras[cam].fov, 60.0f);
    // No roll keys: the record keeps the roll read from the file.
    EXPECT_FLOAT_EQ(cameras[cam].roll, 3.0f);
}

TEST_F(Evaluation, NodeLinksOutsideTheTablesAreIgnored)
{
    MeshObject& mesh = addObject({{0, 0, 100}});
    addObjectNode(-1, 5, {100, 0, 0});
    const int32_t camNode = addNode(nodeCamera, -1, 3);
    vectorKey(positionTracks[camNode], {1, 2, 3});
    const int32_t targetNode = addNode(nodeCameraTarget, -1, -1);
    vectorKey(targetTracks[targetNode], {1, 2, 3});
    buildViewTransform(viewState, cameraIndex);
    evaluateScene();
    EXPECT_FLOAT_EQ(mesh.transform.m[0][3], 0.0f);
    EXPECT_DOUBLE_EQ(mesh.frame[0].camZ, 100.0);
}

using Morphing = SceneFixture;

TEST_F(Morphing, InterpolatesBetweenTheTargetsOfTheKeyPair)
{
    // Keys at frames 0, 10 and 20 naming the targets A, B, A.
    struct Case {
        float frame;
        double a, b;  // weights of A and B
    };
    const Case cases[] = {
        {2.5f, 0.75, 0.25}, {0.0f, 1.0, 0.0},  {10.0f, 0.0, 1.0},  {15.0f, 0.5, 0.5},
        {20.0f, 1.0, 0.0},  {27.0f, 1.0, 0.0}, {-5.0f, 1.5, -0.5},
    };
    MeshObject& mesh = addObject({{0, 0, 0}, {0, 0, 0}}, 1);
    addObject({{10, 20, 30}, {-4, 0, 8}}, roleMorphTarget);
    addObject({{50, 60, 70}, {4, 2, 0}}, roleMorphTarget);
    const int32_t n = addNode(nodeObject, -1, 0);
    addKey(morphTracks[n], 0).morphTarget = 1;
    addKey(morphTracks[n], 10).morphTarget = 2;
    addKey(morphTracks[n], 20).morphTarget = 1;
    // Run the frames forwards and then backwards, so the search resumes from a
    // remembered key both ways.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[pass == 0 ? i : std::size(cases) - 1 - i];
            morphObjects(c.frame);
            SCOPED_TRACE(c.frame);
            for (uint32_t v = 0; v < 2; ++v) {
                const MeshVertex& a = objects[1]->vertices[v];
                const MeshVertex& b = objects[2]->vertices[v];
                EXPECT_NEAR(mesh.morph[v].morphX, c.a * a.localX + c.b * b.localX, 1e-5);
                EXPECT_NEAR(mesh.morph[v].morphY, c.a * a.localY + c.b * b.localY, 1e-5);
                EXPECT_NEAR(mesh.morph[v].morphZ, c.a * a.localZ + c.b * b.localZ, 1e-5);
            }
        }
    }
}

TEST_F(Morphing, MorphingObjectIsDrawnFromItsMorphedShape)
{
    MeshObject& mesh = addObject({{0, 0, 0}}, 1);
    addObject({{0, 0, 100}}, roleMorphTarget);
    addObject({{40, 0, 100}}, roleMorphTarget);
    const int32_t n = addObjectNode(-1, 0, {0, 0, 0});
    addKey(morphTracks[n], 0).morphTarget = 1;
    addKey(morphTracks[n], 10).morphTarget = 2;
    currentFrame = 2.5f;
    buildViewTransform(viewState, cameraIndex);
    evaluateScene();
    EXPECT_DOUBLE_EQ(mesh.frame[0].camX, 10.0);
    EXPECT_DOUBLE_EQ(mesh.frame[0].camZ, 100.0);
}

TEST_F(Morphing, UnusableTracksLeaveTheMeshInItsOwnShape)
{
    // Each case spoils one thing; nothing may be read outside the arrays. A
    // linked morphing mesh is drawn in its own shape, an unlinked one is left alone.
    enum Spoil { noLink, linkBeyondObjects, targetMinusOne, targetBeyondObjects, smallTarget, oneKey };
    const Spoil spoils[] = {noLink, linkBeyondObjects, targetMinusOne, targetBeyondObjects, smallTarget, oneKey};
    for (Spoil spoil : spoils) {
        SetUp();
        MeshObject& mesh = addObject({{1, 2, 3}, {4, 5, 6}}, 1);
        mesh.morph[0].morphX = 7.0;
        addObject({{10, 20, 30}, {-4, 0, 8}}, roleMorphTarget);
        addObject(spoil == smallTarget ? std::vector<Point>{{50, 60, 70}} : std::vector<Point>{{50, 60, 70}, {1, 1, 1}},
                  roleMorphTarget);
        const int16_t link = spoil == noLink ? -1 : spoil == linkBeyondObjects ? 9 : 0;
        const int32_t n = addNode(nodeObject, -1, link);
        addKey(morphTracks[n], 0).morphTarget = spoil == targetMinusOne ? -1 : 1;
        if (spoil != oneKey) addKey(morphTracks[n], 10).morphTarget = spoil == targetBeyondObjects ? 40 : 2;
        morphObjects(2.5f);
        SCOPED_TRACE(static_cast<int>(spoil));
        const bool linked = spoil != noLink && spoil != linkBeyondObjects;
        EXPECT_EQ(mesh.morph[0].morphX, linked ? 1.0 : 7.0);
        EXPECT_EQ(mesh.morph[1].morphZ, linked ? 6.0 : 0.0);
    }
}

TEST_F(Morphing, TwoKeysOnOneFrameTakeTheLaterShape)
{
    MeshObject& mesh = addObject({{0, 0, 0}}, 1);
    addObject({{10, 0, 0}}, roleMorphTarget);
    addObject({{20, 0, 0}}, roleMorphTarget);
    const int32_t n = addNode(nodeObject, -1, 0);
    addKey(morphTracks[n], 5).morphTarget = 1;
    addKey(morphTracks[n], 5).morphTarget = 2;
    addKey(morphTracks[n], 10).morphTarget = 1;
    morphObjects(5.0f);
    EXPECT_DOUBLE_EQ(mesh.morph[0].morphX, 20.0);
}

}  // namespace
