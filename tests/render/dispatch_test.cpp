#include <gtest/gtest.h>

#include <vector>

#include "render/dispatch.h"
#include "render/sampled.h"
#include "render_fixture.h"

namespace {

struct Dispatch : RenderFixture {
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

TEST_F(Dispatch, FaceInFrontIsCopiedCornerForCorner)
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

TEST_F(Dispatch, OneCornerInFrontClipsToATriangle)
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

TEST_F(Dispatch, TwoCornersInFrontClipToAQuadrilateral)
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

TEST_F(Dispatch, ClippingStartsFromWhicheverCornerComesFirst)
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

TEST_F(Dispatch, CornersTurnTowardsTheViewer)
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
        twoSided = c.twoSided;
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

TEST_F(Dispatch, WindingOfHugeScreenPositionsWrapsInsteadOfOverflowing)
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

TEST_F(Dispatch, ClippedTransparentBackFaceIsReversedWhole)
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
struct DispatchMaps : RenderFixture {
    std::vector<uint32_t> pixels;
    MapImage texture, reflection, engine, light, bump;

    static void solid(MapImage& m, uint32_t colour)
    {
        for (uint32_t& p : m.pixels) p = colour;
    }

    void SetUp() override
    {
        RenderFixture::SetUp();
        screenMode = ScreenMode{0, 64, 64, 64 * 4, 32};
        screenCentreX = screenCentreY = 32;
        pixels.assign(64 * 64, 0);
        FrameBuffer = pixels.data();
        solid(texture, 0x102030);
        solid(reflection, 0x400000);
        solid(engine, 0x004000);
        solid(light, 0x000040);
        solid(bump, 0);
        engineReflectionMap = &engine;
        LightTable = &light;
    }

    void TearDown() override
    {
        FrameBuffer = nullptr;
        engineReflectionMap = nullptr;
        LightTable = nullptr;
        RenderFixture::TearDown();
    }

    uint32_t drawAt(int32_t mode, uint8_t kind, bool withReflection)
    {
        pixels.assign(64 * 64, 0);
        renderFaceCount = 0;
        RenderMode = mode;
        FrameVertex& a = screenVertex(-10, -10);
        FrameVertex& b = screenVertex(-10, 100);
        FrameVertex& c = screenVertex(100, -10);
        for (FrameVertex* v : {&a, &b, &c}) setCoordinates(*v, 5, 5, 128, 128);
        RenderFace& face = addFace(a, b, c, kind);
        face.colour = 0x010203;
        face.primaryMap = &texture;
        face.reflectionMap = withReflection ? &reflection : nullptr;
        face.bumpMap = &bump;
        depthList[0] = DepthEntry{static_cast<uint32_t>(&face - renderFaces), 300};
        visibleFaceCount = 1;
        drawVisibleFaces();
        return pixels[20 * 64 + 20];
    }
};

TEST_F(DispatchMaps, EachKindSamplesItsMaps)
{
    struct Case {
        const char* what;
        int32_t mode;
        uint8_t kind;
        uint32_t pixel;
    };
    const Case cases[] = {
        {"flat colour", 1, 0, 0x010203},
        {"texture", 1, 1, 0x102030},
        {"texture in Plain mode", 0, 1, 0x102030},
        {"environment, Materials: the material's reflection map", 1, 2, 0x400000},
        {"environment, Chrome: the engine's map", 2, 2, 0x004000},
        {"texture + environment, Materials: reflection map", 1, 3, 0x102030 + 0x200000},
        {"texture + environment, Lit: light table", 3, 3, 0x102030 + 0x000020},
        {"colour + environment, Materials: reflection map", 1, 4, 0x010203 + 0x200000},
        {"colour + environment, Lit: light table", 3, 4, 0x010203 + 0x000020},
        {"bump + reflection map", 1, 5, 0x102030 + 0x200000},
        {"bump + light table", 1, 6, 0x102030 + 0x000020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(drawAt(c.mode, c.kind, true), c.pixel);
    }
}

TEST_F(DispatchMaps, MissingMapDrawsNothing)
{
    EXPECT_EQ(drawAt(1, 2, false), 0u);
    EXPECT_EQ(drawAt(1, 5, false), 0u);
    EXPECT_EQ(drawAt(2, 2, false), 0x004000u);
    engineReflectionMap = nullptr;
    EXPECT_EQ(drawAt(2, 2, true), 0u);
}

// The entries are drawn in runs whatever their count: each is drawn once, in
// the list's order. Entry k fills the k % 64-th of 64 cells of the screen in
// colour k + 1, so a cell shows the last entry drawn into it.
TEST_F(DispatchMaps, EveryEntryIsDrawnOnceInListOrder)
{
    for (uint32_t count : {1u, 31u, 32u, 33u, 64u, 100u}) {
        SCOPED_TRACE(::testing::Message() << count << " entries");
        reset(count);
        screenMode = ScreenMode{0, 64, 64, 64 * 4, 32};
        pixels.assign(64 * 64, 0);
        for (uint32_t k = 0; k < count; ++k) {
            const float x = static_cast<float>(k % 8 * 8), y = static_cast<float>(k / 8 % 8 * 8);
            RenderFace& face = addFace(screenVertex(x, y), screenVertex(x, y + 6), screenVertex(x + 6, y));
            face.colour = k + 1;
            // Listed last to first, so that the order is the list's and not the faces'.
            depthList[count - 1 - k] = DepthEntry{k, 0};
        }
        visibleFaceCount = count;
        drawVisibleFaces();
        for (uint32_t cell = 0; cell < 64; ++cell) {
            // The entry drawn last into the cell is the face of smallest index there.
            const uint32_t expected = cell < count ? cell + 1 : 0;
            EXPECT_EQ(pixels[(cell / 8 * 8 + 1) * 64 + cell % 8 * 8 + 1], expected) << "cell " << cell;
        }
    }
}

}  // namespace
