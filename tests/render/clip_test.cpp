#include <gtest/gtest.h>

#include "render/clip.h"
#include "render/state.h"
#include "render_fixture.h"

namespace {

struct Clipping : RenderFixture {
    void SetUp() override
    {
        RenderFixture::SetUp();
        // Projection scales that differ per axis, so the clipped corners show
        // which one each coordinate used.
        projScaleX = 1.5;
        projScaleY = 0.5;
    }
};

// A corner's screen position, its coordinates and its z; the working polygon
// carries 1/z and the coordinates over z.
struct Expected {
    double screenX, screenY;
    float texU, texV, reflU, reflV;
    double camZ;
};

void expectCorner(const WorkVertex& w, const Expected& e)
{
    EXPECT_NEAR(w.screenX, e.screenX, 1e-3);
    EXPECT_NEAR(w.screenY, e.screenY, 1e-3);
    EXPECT_EQ(w.screenXi, static_cast<int32_t>(w.screenX));
    EXPECT_EQ(w.screenYi, static_cast<int32_t>(w.screenY));
    EXPECT_DOUBLE_EQ(w.invZ, 1.0 / e.camZ);
    EXPECT_NEAR(w.texU * e.camZ, e.texU, 1e-3);
    EXPECT_NEAR(w.texV * e.camZ, e.texV, 1e-3);
    EXPECT_NEAR(w.reflU * e.camZ, e.reflU, 1e-3);
    EXPECT_NEAR(w.reflV * e.camZ, e.reflV, 1e-3);
}

Expected asIs(const FrameVertex& v)
{
    return Expected{v.screenX, v.screenY, v.texU, v.texV, v.reflU, v.reflV, v.camZ};
}

TEST_F(Clipping, FaceInFrontIsCopiedCornerForCorner)
{
    FrameVertex& a = camVertex({20, 10, 30}, 1, 2, 3, 4);
    FrameVertex& b = camVertex({-20, -10, 70}, 5, 6, 7, 8);
    FrameVertex& c = camVertex({0, 5, 40}, 9, 10, 11, 12);
    RenderFace& face = addFace(a, b, c);
    ASSERT_EQ(prepareWorkPolygon(wholeFrame, face), 3);
    EXPECT_EQ(wholeFrame.cornerCount, 3);
    expectCorner(wholeFrame.polygon[0], asIs(a));
    expectCorner(wholeFrame.polygon[1], asIs(b));
    expectCorner(wholeFrame.polygon[2], asIs(c));
}

TEST_F(Clipping, OneCornerInFrontClipsToATriangle)
{
    // c0 in front at z 30; c1 at z -10 cuts edge c0-c1 half way (t 0.5 from
    // c0); c2 at z -50 cuts edge c2-c0 at t 0.75 from c2. The new corners lie on
    // z = 10 and are projected with k = 600 / 10 = 60.
    FrameVertex& c0 = camVertex({20, 10, 30}, 8, 16, 100, 200);
    FrameVertex& c1 = camVertex({-20, 0, -10}, 24, 32, 0, 100);
    FrameVertex& c2 = camVertex({-4, 30, -50}, 40, 64, 36, 4);
    RenderFace& face = addFace(c0, c1, c2);
    face.crossesNear = 1;
    ASSERT_EQ(prepareWorkPolygon(wholeFrame, face), 3);
    expectCorner(wholeFrame.polygon[0], asIs(c0));
    // (camX 0, camY 5): x 0 * 60 * 1.5 + 320, y 5 * 60 * 0.5 + 240.
    expectCorner(wholeFrame.polygon[1], {320, 390, 16, 24, 50, 150, 10});
    // (camX 14, camY 15).
    expectCorner(wholeFrame.polygon[2], {14 * 90 + 320, 15 * 30 + 240, 16, 28, 84, 151, 10});
}

TEST_F(Clipping, TwoCornersInFrontClipToAQuadrilateral)
{
    // c2 at z -10: edge c1-c2 is cut at t 0.75 from c1 (z 70), edge c2-c0 at
    // t 0.5 from c2.
    FrameVertex& c0 = camVertex({20, 10, 30}, 8, 16, 100, 200);
    FrameVertex& c1 = camVertex({-20, -10, 70}, 24, 32, 0, 100);
    FrameVertex& c2 = camVertex({0, 0, -10}, 40, 64, 36, 4);
    RenderFace& face = addFace(c0, c1, c2);
    face.crossesNear = 1;
    ASSERT_EQ(prepareWorkPolygon(wholeFrame, face), 4);
    EXPECT_EQ(wholeFrame.cornerCount, 4);
    expectCorner(wholeFrame.polygon[0], asIs(c0));
    expectCorner(wholeFrame.polygon[1], asIs(c1));
    // (camX -5, camY -2.5) and (camX 10, camY 5).
    expectCorner(wholeFrame.polygon[2], {-5 * 90 + 320, -2.5 * 30 + 240, 36, 56, 27, 28, 10});
    expectCorner(wholeFrame.polygon[3], {10 * 90 + 320, 5 * 30 + 240, 24, 40, 68, 102, 10});
}

TEST_F(Clipping, ClippingStartsFromWhicheverCornerComesFirst)
{
    // The same quadrilateral entered with the behind corner first: the ring
    // order puts the intersections first and last around the front corners.
    FrameVertex& behind = camVertex({0, 0, -10}, 40, 64, 36, 4);
    FrameVertex& c0 = camVertex({20, 10, 30}, 8, 16, 100, 200);
    FrameVertex& c1 = camVertex({-20, -10, 70}, 24, 32, 0, 100);
    RenderFace& face = addFace(behind, c0, c1);
    face.crossesNear = 1;
    ASSERT_EQ(prepareWorkPolygon(wholeFrame, face), 4);
    expectCorner(wholeFrame.polygon[0], {10 * 90 + 320, 5 * 30 + 240, 24, 40, 68, 102, 10});
    expectCorner(wholeFrame.polygon[1], asIs(c0));
    expectCorner(wholeFrame.polygon[2], asIs(c1));
    expectCorner(wholeFrame.polygon[3], {-5 * 90 + 320, -2.5 * 30 + 240, 36, 56, 27, 28, 10});
}

TEST_F(Clipping, CornersTurnTowardsTheViewer)
{
    // Screen corners of a front face (V > 0), the same reversed (V < 0) and a
    // collinear one (V = 0); only transparent faces and two-sided drawing turn
    // a face, and only when V < 0.
    struct Case {
        const char* what;
        bool back, collinear;
        uint8_t transparency;
        int32_t twoSided;
        bool reversed;
    };
    const Case cases[] = {
        {"opaque back face", true, false, 0, 0, false},         {"transparent back face", true, false, 30, 0, true},
        {"transparent front face", false, false, 30, 0, false}, {"two-sided back face", true, false, 0, 1, true},
        {"two-sided front face", false, false, 0, 1, false},    {"two-sided, collinear", false, true, 0, 1, false},
    };
    for (const Case& c : cases) {
        reset();
        frameSettings.twoSided = c.twoSided;
        FrameVertex& p0 = screenVertex(100, 100);
        FrameVertex& p1 = c.collinear ? screenVertex(200, 200) : screenVertex(100, 200);
        FrameVertex& p2 = c.collinear ? screenVertex(300, 300) : screenVertex(200, 100);
        RenderFace& face = c.back ? addFace(p0, p2, p1, 0, c.transparency) : addFace(p0, p1, p2, 0, c.transparency);
        ASSERT_EQ(prepareWorkPolygon(wholeFrame, face), 3);
        SCOPED_TRACE(c.what);
        const FrameVertex& first = p0;
        const FrameVertex& last = c.back ? p1 : p2;
        if (c.reversed) {
            EXPECT_EQ(wholeFrame.polygon[0].screenXi, last.screenXi);
            EXPECT_EQ(wholeFrame.polygon[0].screenYi, last.screenYi);
            EXPECT_EQ(wholeFrame.polygon[2].screenXi, first.screenXi);
            EXPECT_EQ(wholeFrame.polygon[2].screenYi, first.screenYi);
        } else {
            EXPECT_EQ(wholeFrame.polygon[0].screenXi, first.screenXi);
            EXPECT_EQ(wholeFrame.polygon[2].screenXi, last.screenXi);
            EXPECT_EQ(wholeFrame.polygon[2].screenYi, last.screenYi);
        }
    }
}

TEST_F(Clipping, WindingOfHugeScreenPositionsWrapsInsteadOfOverflowing)
{
    // V = 2e9 * 1 - 4e9 * 2e9 overflows 32 bits; it wraps as the machine's
    // arithmetic does, to +1008047104, so this transparent face keeps its order
    // (and nothing undefined happens on the way).
    FrameVertex& p0 = screenVertex(-2.0e9f, 0);
    FrameVertex& p1 = screenVertex(2.0e9f, 1);
    FrameVertex& p2 = screenVertex(0, 2.0e9f);
    RenderFace& face = addFace(p0, p1, p2, 0, 10);
    ASSERT_EQ(prepareWorkPolygon(wholeFrame, face), 3);
    EXPECT_EQ(wholeFrame.polygon[0].screenXi, -2000000000);
    EXPECT_EQ(wholeFrame.polygon[2].screenYi, 2000000000);
}

TEST_F(Clipping, ClippedTransparentBackFaceIsReversedWhole)
{
    // A clipped quadrilateral that faces away: all four corners are reversed.
    FrameVertex& c0 = camVertex({20, 10, 30});
    FrameVertex& c1 = camVertex({-20, 10, 70});
    FrameVertex& c2 = camVertex({0, 0, -10});
    RenderFace& face = addFace(c1, c0, c2, 0, 50);
    face.crossesNear = 1;
    ASSERT_EQ(prepareWorkPolygon(wholeFrame, face), 4);
    // Before the turn: c1, c0, I(c0, c2), I(c2, c1).
    EXPECT_NEAR(wholeFrame.polygon[0].screenX, -5 * 90 + 320, 1e-3);
    EXPECT_NEAR(wholeFrame.polygon[1].screenX, 10 * 90 + 320, 1e-3);
    EXPECT_EQ(wholeFrame.polygon[2].screenX, c0.screenX);
    EXPECT_EQ(wholeFrame.polygon[3].screenX, c1.screenX);
}

// The dispatcher's choice of filler and maps, seen in the pixel drawn at the
// middle of a face covering a 64 x 64 screen. Every map is one solid colour,
// so each shading kind's formula gives a known pixel: a texel as it is, or a
// base colour plus half an environment texel.

}  // namespace
