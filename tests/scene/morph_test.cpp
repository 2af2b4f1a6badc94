/*
 * Builds small scenes by hand, runs the morph step on them and compares the shape it leaves in the
 * mesh's morph array. A node links a mesh to a track whose keys name other objects as targets, and
 * the step blends the vertices of the two targets around the current frame. The tests cover the
 * blend weights, the path from morphed shape to camera position, tracks that cannot be used, and
 * two keys on one frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/project.h"
#include "scene/morph.h"
#include "support/scene_fixture.h"

namespace {

using Morphing = SceneFixture;

TEST_F(Morphing, InterpolatesBetweenTheTargetsOfTheKeyPair)
{
    // Keys at frames 0, 10 and 20 naming the targets A, B, A.
    struct Case {
        float frame;
        double a, b;  // weights of A and B
    };
    // Frame 2.5 is a quarter of the way from 0 to 10, so A weighs 0.75. Frame 27 holds the last
    // key, but -5 extends the first pair backwards: -5 / 10 = -0.5 for B and 1.5 for A.
    const Case cases[] = {
        {2.5f, 0.75, 0.25}, {0.0f, 1.0, 0.0},  {10.0f, 0.0, 1.0},  {15.0f, 0.5, 0.5},
        {20.0f, 1.0, 0.0},  {27.0f, 1.0, 0.0}, {-5.0f, 1.5, -0.5},
    };
    MeshObject& mesh = addObject({{0, 0, 0}, {0, 0, 0}}, 1);
    addObject({{10, 20, 30}, {-4, 0, 8}}, roleMorphTarget);
    addObject({{50, 60, 70}, {4, 2, 0}}, roleMorphTarget);
    const int32_t n = addNode(nodeObject, -1, 0);
    // Targets are indices into objects: 0 is the mesh itself, 1 is A and 2 is B.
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
    // At frame 2.5 the blend is 0.75 * 0 + 0.25 * 40 = 10, with depth 100 from both targets, so
    // the drawn position comes from the morph array and not from the mesh's own origin vertex.
    EXPECT_DOUBLE_EQ(mesh.position[0].camX, 10.0);
    EXPECT_DOUBLE_EQ(mesh.position[0].camZ, 100.0);
}

TEST_F(Morphing, UnusableTracksLeaveTheMeshInItsOwnShape)
{
    // Each case spoils one thing; nothing may be read outside the arrays. A
    // linked morphing mesh is drawn in its own shape, an unlinked one is left alone.
    enum Spoil { noLink, linkBeyondObjects, targetMinusOne, targetBeyondObjects, smallTarget, oneKey };
    const Spoil spoils[] = {noLink, linkBeyondObjects, targetMinusOne, targetBeyondObjects, smallTarget, oneKey};
    for (Spoil spoil : spoils) {
        // Starts a new scene for each case, so objects, nodes and keys from the previous one do
        // not add up.
        SetUp();
        MeshObject& mesh = addObject({{1, 2, 3}, {4, 5, 6}}, 1);
        // A marker value: it survives only if the morph step does not write to this mesh.
        mesh.morph[0].morphX = 7.0;
        addObject({{10, 20, 30}, {-4, 0, 8}}, roleMorphTarget);
        // The small target has one vertex against the mesh's two, so blending would read past its
        // end.
        addObject(spoil == smallTarget ? std::vector<Point>{{50, 60, 70}} : std::vector<Point>{{50, 60, 70}, {1, 1, 1}},
                  roleMorphTarget);
        const int16_t link = spoil == noLink ? -1 : spoil == linkBeyondObjects ? 9 : 0;
        const int32_t n = addNode(nodeObject, -1, link);
        addKey(morphTracks[n], 0).morphTarget = spoil == targetMinusOne ? -1 : 1;
        if (spoil != oneKey) addKey(morphTracks[n], 10).morphTarget = spoil == targetBeyondObjects ? 40 : 2;
        morphObjects(2.5f);
        SCOPED_TRACE(static_cast<int>(spoil));
        const bool linked = spoil != noLink && spoil != linkBeyondObjects;
        // A linked mesh gets its own vertices copied in, so the 7 becomes 1; an unlinked one keeps
        // the 7.
        EXPECT_EQ(mesh.morph[0].morphX, linked ? 1.0 : 7.0);
        EXPECT_EQ(mesh.morph[1].morphZ, linked ? 6.0 : 0.0);
    }
}

// Keys that share frame 5 form a pair of zero length, which gives no blend fraction. The later key
// wins, so x is 20, the start of the pair from 5 to 10.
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
