/*
 * Draws faces through drawVisibleFaces() into a 64 x 64 pixel buffer in memory and reads single
 * pixels back to learn which maps were used and in what order faces were drawn. The fixture points
 * the renderer's global frame buffer and maps at its own members, and the tests write depthList
 * and visibleFaceCount by hand, so culling and sorting take no part. Every map has one solid
 * colour, which makes each expected pixel a short sum.
 */
#include <gtest/gtest.h>

#include <vector>

#include "render/draw.h"
#include "render/sampled.h"
#include "render/state.h"
#include "render_fixture.h"

namespace {

// The three environment maps use one colour channel each: red for the material's reflection map,
// green for the engine's map, blue for the light table. A wrong choice of map therefore shows in
// the pixel's value.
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
        // The row pitch is in bytes, 64 pixels of 4 bytes, and has to match the layout of pixels.
        frameSettings.screen = ScreenMode{0, 64, 64, 64 * 4, 32};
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
        // The globals point into this fixture, which is destroyed after the test, so they are
        // cleared before they can dangle.
        FrameBuffer = nullptr;
        engineReflectionMap = nullptr;
        LightTable = nullptr;
        RenderFixture::TearDown();
    }

    // Draws one face with the given mode, kind and maps and returns the pixel at (20, 20). The
    // triangle's slanted side runs along x + y = 90, so that pixel lies well inside it.
    uint32_t drawAt(int32_t mode, uint8_t kind, bool withReflection, bool withTexture = true, bool withBump = true)
    {
        // The size must stay 64 x 64, because FrameBuffer keeps the pointer taken in SetUp().
        // Clearing to 0 also makes 0 the result for a face that was not drawn.
        pixels.assign(64 * 64, 0);
        renderFaceCount = 0;
        frameSettings.mode = mode;
        FrameVertex& a = screenVertex(-10, -10);
        FrameVertex& b = screenVertex(-10, 100);
        FrameVertex& c = screenVertex(100, -10);
        // Equal coordinates at all three corners keep the sampled position the same across the
        // face.
        for (FrameVertex* v : {&a, &b, &c}) setCoordinates(*v, 5, 5, 128, 128);
        RenderFace& face = addFace(a, b, c, kind);
        face.colour = 0x010203;
        face.primaryMap = withTexture ? &texture : nullptr;
        face.reflectionMap = withReflection ? &reflection : nullptr;
        face.bumpMap = withBump ? &bump : nullptr;
        // The entry names its face by index into renderFaces. With a single entry the key has no
        // order to decide.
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
    // The mode picks the environment for kinds 2 to 4, while kinds 5 and 6 fix it themselves. Half
    // of the reflection map's 0x400000 is 0x200000, so texture plus reflection gives 0x302030.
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

// A kind draws only when every map it reads is there; a kind beyond the last draws
// nothing.
TEST_F(DispatchMaps, MissingMapDrawsNothing)
{
    struct Case {
        const char* what;
        int32_t mode;
        uint8_t kind;
        bool reflection, texture, bump, engineMap, lightTable;
        uint32_t pixel;
    };
    // Two cases leave out maps that their kind does not read and must still draw. The last one
    // supplies every map, so only its kind can keep the pixel at 0.
    const Case cases[] = {
        {"environment without reflection map", 1, 2, false, true, true, true, true, 0},
        {"Chrome needs no reflection map", 2, 2, false, true, true, true, true, 0x004000},
        {"Chrome without the engine's map", 2, 2, true, true, true, false, true, 0},
        {"texture without texture", 1, 1, true, false, true, true, true, 0},
        {"texture + environment without texture", 1, 3, true, false, true, true, true, 0},
        {"texture + environment, Lit, without light table", 3, 3, true, true, true, true, false, 0},
        {"colour + environment, Lit, without light table", 3, 4, true, true, true, true, false, 0},
        {"colour + environment needs no texture", 3, 4, true, false, false, true, true, 0x010203 + 0x000020},
        {"bump + reflection map without reflection map", 1, 5, false, true, true, true, true, 0},
        {"bump + reflection map without bump map", 1, 5, true, true, false, true, true, 0},
        {"bump + light table without light table", 1, 6, true, true, true, true, false, 0},
        {"bump + light table without texture", 1, 6, true, false, true, true, true, 0},
        {"a kind beyond the last", 1, shadingKindCount, true, true, true, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set for every case, since an earlier one may have left either pointer null.
        engineReflectionMap = c.engineMap ? &engine : nullptr;
        LightTable = c.lightTable ? &light : nullptr;
        EXPECT_EQ(drawAt(c.mode, c.kind, c.reflection, c.texture, c.bump), c.pixel);
    }
}

// The entries are drawn in runs whatever their count: each is drawn once, in
// the list's order. Entry k fills the k % 64-th of 64 cells of the screen in
// colour k + 1, so a cell shows the last entry drawn into it.
TEST_F(DispatchMaps, EveryEntryIsDrawnOnceInListOrder)
{
    // The counts lie around 32 and 64, and 100 makes faces share cells. Then cell 5 holds face 69
    // from list position 30 and face 5 from position 94, so face 5 is drawn last and colour 6 must
    // show.
    for (uint32_t count : {1u, 31u, 32u, 33u, 64u, 100u}) {
        SCOPED_TRACE(::testing::Message() << count << " entries");
        reset(count);
        frameSettings.screen = ScreenMode{0, 64, 64, 64 * 4, 32};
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
            // Reads one pixel in and one down from the cell's top left corner, inside its
            // triangle: cell 10 is read at row 9, column 17.
            EXPECT_EQ(pixels[(cell / 8 * 8 + 1) * 64 + cell % 8 * 8 + 1], expected) << "cell " << cell;
        }
    }
}

}  // namespace
