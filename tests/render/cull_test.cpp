/*
 * Checks the culling pass by building small faces from fixture vertices, running cullFaces() and
 * reading back what it left in shared state. The depth list tells which faces passed and with
 * which key, crossesNear which of them go on to clipping, and needsNormal which corners shading
 * needs a normal for. These results live in globals that outlast a case, so the loops call reset()
 * before they build the next face.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "render/cull.h"
#include "render/faces.h"
#include "render/state.h"
#include "render_fixture.h"

namespace {

using Culling = RenderFixture;

// A corner's screen position; behind picks behindVertex() over screenVertex() when the case is
// built.
struct Corner {
    float x, y;
    bool behind;
};

TEST_F(Culling, WhichFacesEnterTheList)
{
    // Front-facing corners (A > 0) on a 640 x 480 screen; each case changes one
    // thing. Depths 10, 20, 30 give the key 60.
    const Corner f0{100, 100, false}, f1{100, 200, false}, f2{200, 100, false};
    // drawn is written to the face before culling. crosses is what crossesNear must hold
    // afterwards; it is compared for listed faces alone.
    struct Case {
        const char* what;
        Corner c0, c1, c2;
        uint8_t transparency;
        int32_t twoSided;
        uint8_t drawn;
        bool listed;
        uint8_t crosses;
    };
    // The screen limits are inclusive: a largest x of 0 or a smallest x of 640 still lists the
    // face, while -1 or 641 drops it. Transparency and two-sided drawing lift the facing test but
    // not the test for three corners behind. With one or two corners behind, the facing and screen
    // tests do not apply: the face at (-900, -900) would fail both and is still listed.
    const Case cases[] = {
        {"front face", f0, f1, f2, 0, 0, 2, true, 0},
        {"back face", f0, f2, f1, 0, 0, 2, false, 0},
        {"back face, transparent", f0, f2, f1, 50, 0, 2, true, 0},
        {"back face, two-sided", f0, f2, f1, 0, 1, 2, true, 0},
        {"collinear", {100, 100, false}, {200, 200, false}, {300, 300, false}, 0, 0, 2, false, 0},
        {"collinear, transparent", {100, 100, false}, {200, 200, false}, {300, 300, false}, 1, 0, 2, true, 0},
        {"collinear, two-sided", {100, 100, false}, {200, 200, false}, {300, 300, false}, 0, 1, 2, true, 0},
        {"morph target", f0, f1, f2, 0, 0, 0, false, 0},
        {"morphing mesh", f0, f1, f2, 0, 0, 1, true, 0},
        {"all behind", {100, 100, true}, {100, 200, true}, {200, 100, true}, 0, 0, 2, false, 0},
        {"all behind, transparent, two-sided", {100, 100, true}, {100, 200, true}, {200, 100, true}, 9, 1, 2, false, 0},
        {"one behind, facing away, off screen",
         {-900, -900, false},
         {-800, -950, true},
         {-950, -800, false},
         0,
         0,
         2,
         true,
         1},
        {"two behind", {100, 100, true}, {100, 200, false}, {200, 100, true}, 0, 0, 2, true, 1},
        {"left of the screen", {-300, 100, false}, {-300, 200, false}, {-1, 100, false}, 0, 0, 2, false, 0},
        {"touching the left edge", {-300, 100, false}, {-300, 200, false}, {0, 100, false}, 0, 0, 2, true, 0},
        {"right of the screen", {641, 100, false}, {641, 200, false}, {700, 100, false}, 0, 0, 2, false, 0},
        {"smallest x equal to the width", {640, 100, false}, {640, 200, false}, {700, 100, false}, 0, 0, 2, true, 0},
        {"above the screen", {100, -300, false}, {100, -1, false}, {200, -300, false}, 0, 0, 2, false, 0},
        {"below the screen", {100, 481, false}, {100, 600, false}, {200, 481, false}, 0, 0, 2, false, 0},
        {"smallest y equal to the height", {100, 480, false}, {100, 600, false}, {200, 480, false}, 0, 0, 2, true, 0},
    };
    for (const Case& c : cases) {
        reset();
        frameSettings.twoSided = c.twoSided;
        FrameVertex& v0 = c.c0.behind ? behindVertex(c.c0.x, c.c0.y, 10) : screenVertex(c.c0.x, c.c0.y, 10);
        FrameVertex& v1 = c.c1.behind ? behindVertex(c.c1.x, c.c1.y, 20) : screenVertex(c.c1.x, c.c1.y, 20);
        FrameVertex& v2 = c.c2.behind ? behindVertex(c.c2.x, c.c2.y, 30) : screenVertex(c.c2.x, c.c2.y, 30);
        RenderFace& face = addFace(v0, v1, v2, shadeFlatColour, c.transparency);
        face.drawn = c.drawn;
        // 7 is neither of the expected values, so a match with 0 or 1 shows that cullFaces() wrote
        // the flag.
        face.crossesNear = 7;
        cullFaces();
        SCOPED_TRACE(c.what);
        ASSERT_EQ(visibleFaceCount, c.listed ? 1u : 0u);
        if (!c.listed) continue;
        EXPECT_EQ(&renderFaces[depthList[0].face], &face);
        EXPECT_EQ(depthList[0].key, 60);
        EXPECT_EQ(face.crossesNear, c.crosses);
    }
}

TEST_F(Culling, KindsTwoToSixMarkTheirCornersForNormals)
{
    for (uint8_t kind = 0; kind <= 6; ++kind) {
        // The crossing variant puts v1 behind the near plane. It must be marked as well, because
        // clipping interpolates a new corner's coordinates from both ends of the cut edge.
        for (bool crossing : {false, true}) {
            reset();
            FrameVertex& v0 = screenVertex(100, 100);
            FrameVertex& v1 = crossing ? behindVertex() : screenVertex(100, 200);
            FrameVertex& v2 = screenVertex(200, 100);
            addFace(v0, v1, v2, kind);
            cullFaces();
            SCOPED_TRACE(::testing::Message() << "kind " << int(kind) << (crossing ? ", crossing" : ""));
            ASSERT_EQ(visibleFaceCount, 1u);
            const uint8_t expected = kind >= 2;
            EXPECT_EQ(v0.needsNormal, expected);
            EXPECT_EQ(v1.needsNormal, expected);
            EXPECT_EQ(v2.needsNormal, expected);
        }
    }
}

TEST_F(Culling, CulledFacesLeaveTheirCornersUnmarked)
{
    FrameVertex& v0 = screenVertex(100, 100);
    FrameVertex& v1 = screenVertex(100, 200);
    FrameVertex& v2 = screenVertex(200, 100);
    // Swapping v1 and v2 turns the face away; its environment kind would otherwise mark the
    // corners.
    addFace(v0, v2, v1, shadeEnvironment);
    cullFaces();
    EXPECT_EQ(visibleFaceCount, 0u);
    EXPECT_EQ(v0.needsNormal, 0);
}

TEST_F(Culling, ListKeepsFaceOrderAndSumsDepths)
{
    FrameVertex& a = screenVertex(100, 100, 1000000000);
    FrameVertex& b = screenVertex(100, 200, 1000000000);
    FrameVertex& c = screenVertex(200, 100, 1000000000);
    FrameVertex& d = screenVertex(300, 100, 7);
    // 7 + 10^9 + 10^9 = 2000000007 is below 2^31, so this key does not wrap, while the third
    // face's becomes -1294967296.
    RenderFace& first = addFace(d, c, b);
    addFace(a, c, b);  // back face
    RenderFace& third = addFace(a, b, c);
    cullFaces();
    ASSERT_EQ(visibleFaceCount, 2u);
    EXPECT_EQ(&renderFaces[depthList[0].face], &first);
    EXPECT_EQ(depthList[0].key, 2000000007);
    EXPECT_EQ(&renderFaces[depthList[1].face], &third);
    // Three depths of 10^9 overflow 32 bits: the key wraps as the machine's
    // addition does.
    EXPECT_EQ(depthList[1].key, static_cast<int32_t>(3000000000u));
}

}  // namespace
