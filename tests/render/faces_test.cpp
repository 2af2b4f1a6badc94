/*
 * Tests how buildRenderFaces turns the scene's meshes and materials into the renderFaces list and
 * the faceLooks that its entries refer to. A test adds materials and meshes, sets
 * frameSettings.mode where the mode matters, calls buildRenderFaces and reads the global results.
 * The mode is an input of that build, so each change of it is followed by another call before
 * anything is checked. Other cases cover bad material indices, the normal and lighting arrays
 * bound for a mode, and the limit set by totalFaces.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "render/faces.h"
#include "render/lighting.h"
#include "render/sampled.h"
#include "render/state.h"
#include "render_fixture.h"

namespace {

// The tests compare only the addresses of these images, so their pixels are never set.
MapImage textureImage, reflectionImage, bumpImage, engineImage;

struct FaceList : RenderFixture {
    void SetUp() override
    {
        RenderFixture::SetUp();
        // Expected as the primary map of every face checked here that has no texture of its own.
        engineReflectionMap = &engineImage;
    }
    void TearDown() override
    {
        engineReflectionMap = nullptr;
        RenderFixture::TearDown();
    }

    // Fills the slot at materialCount and returns its index. With loaded false the flags are set
    // but the map pointers stay null.
    int16_t addMaterial(bool texture, bool reflection, bool bump, bool loaded = true)
    {
        Material& m = materials[materialCount];
        // The slot may hold an earlier material, because tests set the count back. Clearing it
        // keeps old map pointers and transparency out of the new one.
        m = Material{};
        // Three different bytes, so swapped channels would show in the packed colour 0x123456.
        m.diffuseR = 0x12;
        m.diffuseG = 0x34;
        m.diffuseB = 0x56;
        m.hasTexture = texture;
        m.hasReflection = reflection;
        m.hasBump = bump;
        if (loaded) {
            m.textureMap = texture ? &textureImage : nullptr;
            m.reflectionMap = reflection ? &reflectionImage : nullptr;
            m.bumpMap = bump ? &bumpImage : nullptr;
        }
        return static_cast<int16_t>(materialCount++);
    }

    MeshObject& oneFaceMesh(int16_t material)
    {
        return addMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {material});
    }
};

TEST_F(FaceList, ShadingKindAndNormalsByMaterialAndMode)
{
    // One mesh per material, one face each; kinds and needsNormals for the
    // modes Plain, Materials, Chrome and Lit.
    struct Case {
        const char* what;
        bool texture, reflection, bump;
        bool loaded;    // the maps are really there
        bool material;  // false: the face names no material (index -1)
        // Indexed by mode, as is normals.
        uint8_t kind[4];
        uint8_t normals[4];
    };
    // Plain looks only at the texture, so "texture + reflection" gives kind 1 without normals
    // there and 3 with normals in Materials. Chrome gives 2 whatever the material. Lit gives 3 for
    // a loaded texture or no material, and 4 otherwise.
    const Case cases[] = {
        {"texture", true, false, false, true, true, {1, 1, 2, 3}, {0, 0, 1, 1}},
        {"texture + reflection", true, true, false, true, true, {1, 3, 2, 3}, {0, 1, 1, 1}},
        {"texture + reflection + bump", true, true, true, true, true, {1, 5, 2, 3}, {0, 1, 1, 1}},
        {"texture + bump", true, false, true, true, true, {1, 6, 2, 3}, {0, 1, 1, 1}},
        {"reflection only", false, true, false, true, true, {0, 2, 2, 4}, {0, 1, 1, 1}},
        {"reflection + bump, no texture", false, true, true, true, true, {0, 2, 2, 4}, {0, 1, 1, 1}},
        {"bump only: ignored, but normals", false, false, true, true, true, {0, 0, 2, 4}, {0, 1, 1, 1}},
        {"flat colour", false, false, false, true, true, {0, 0, 2, 4}, {0, 0, 1, 1}},
        {"no material", false, false, false, true, false, {1, 1, 2, 3}, {0, 0, 1, 1}},
        // Flags set but no image behind them (a load that never ran): the face
        // is drawn as if the maps were absent.
        {"flags without images", true, true, true, false, true, {0, 0, 2, 4}, {0, 0, 1, 1}},
    };
    for (int32_t mode = 0; mode < 4; ++mode) {
        // Without a fresh scene the second mode would find twenty meshes instead of ten.
        reset();
        for (const Case& c : cases)
            oneFaceMesh(c.material ? addMaterial(c.texture, c.reflection, c.bump, c.loaded) : int16_t{-1});
        frameSettings.mode = mode;
        buildRenderFaces();
        // Stops the test before the loop indexes by case. With one face per mesh, face i and
        // object i both belong to case i.
        ASSERT_EQ(renderFaceCount, std::size(cases));
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(::testing::Message() << cases[i].what << ", mode " << mode);
            EXPECT_EQ(renderFaces[i].shading, cases[i].kind[mode]);
            EXPECT_EQ(objects[i]->needsNormals, cases[i].normals[mode]);
        }
    }
}

TEST_F(FaceList, FaceRecordsCarryCornersMapsColourAndTransparency)
{
    const int16_t textured = addMaterial(true, true, true);
    const int16_t flat = addMaterial(false, true, false);
    // Differs from the 0 expected of the faces before and after, so a value carried over from a
    // neighbour would show.
    materials[flat].transparency = 50;
    MeshObject& mesh =
        addMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {3, 2, 1}, {1, 3, 0}}, {textured, flat, -1});
    // Same positions as the first three vertices of mesh, but with the corners reversed, so
    // corner0 must be its vertex 2.
    MeshObject& target = addMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{2, 1, 0}}, {flat}, roleMorphTarget);
    buildRenderFaces();
    ASSERT_EQ(renderFaceCount, 4u);

    const RenderFace& t = renderFaces[0];
    // Comparing addresses instead of positions shows that the index leads into this mesh's own
    // vertices, since the morph target repeats the coordinates.
    EXPECT_EQ(&frameVertices[t.corner0], &mesh.frame[0]);
    EXPECT_EQ(&frameVertices[t.corner1], &mesh.frame[1]);
    EXPECT_EQ(&frameVertices[t.corner2], &mesh.frame[2]);
    EXPECT_EQ(faceLooks[t.look].primaryMap, &textureImage);
    EXPECT_EQ(faceLooks[t.look].reflectionMap, &reflectionImage);
    EXPECT_EQ(faceLooks[t.look].bumpMap, &bumpImage);
    EXPECT_EQ(faceLooks[t.look].transparency, 0);
    EXPECT_TRUE(t.drawn);

    const RenderFace& f = renderFaces[1];
    EXPECT_EQ(&frameVertices[f.corner0], &mesh.frame[3]);
    EXPECT_EQ(faceLooks[f.look].colour, 0x123456u);
    EXPECT_EQ(faceLooks[f.look].primaryMap, &engineImage);
    EXPECT_EQ(faceLooks[f.look].reflectionMap, &reflectionImage);
    EXPECT_EQ(faceLooks[f.look].transparency, 50);

    const RenderFace& none = renderFaces[2];
    EXPECT_EQ(faceLooks[none.look].primaryMap, &engineImage);
    EXPECT_EQ(faceLooks[none.look].transparency, 0);
    // A face without a material is shaded as a textured one, with the engine's map as its texture.
    EXPECT_EQ(none.shading, shadeTexture);

    // Morph targets keep their entries but are never drawn.
    EXPECT_EQ(&frameVertices[renderFaces[3].corner0], &target.frame[2]);
    EXPECT_FALSE(renderFaces[3].drawn);
}

TEST_F(FaceList, MaterialIndexNamingNoMaterialCountsAsNone)
{
    // Face 0 names material 0 and face 1 material 7. Without materials in the
    // scene both count as having none; with one (flat) material face 1 still does.
    oneFaceMesh(0);
    oneFaceMesh(7);
    const uint8_t none[4] = {1, 1, 2, 3};
    const uint8_t flat[4] = {0, 0, 2, 4};
    for (int32_t count = 0; count < 2; ++count) {
        materialCount = 0;
        addMaterial(false, false, false);
        // Slot 0 is filled in both rounds and only the count differs. In round 0 the material is
        // there but not counted, so face 0 must still be treated as having none.
        materialCount = count;
        for (int32_t mode = 0; mode < 4; ++mode) {
            frameSettings.mode = mode;
            buildRenderFaces();
            SCOPED_TRACE(::testing::Message() << count << " materials, mode " << mode);
            EXPECT_EQ(renderFaces[0].shading, count ? flat[mode] : none[mode]);
            EXPECT_EQ(renderFaces[1].shading, none[mode]);
            EXPECT_EQ(faceLooks[renderFaces[1].look].primaryMap, &engineImage);
        }
    }
}

TEST_F(FaceList, ModeSwitchRebuildsTheSameList)
{
    const int16_t a = addMaterial(true, true, false);
    const int16_t b = addMaterial(false, false, true);
    addMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {2, 1, 0}}, {a, b});
    addMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {-1});
    buildRenderFaces();
    // A copy, because the next builds write to the same array.
    const std::vector<RenderFace> fresh(renderFaces, renderFaces + renderFaceCount);
    // Plain changes the list in between: the face with texture and reflection goes from kind 3 to
    // 1 and must come back as 3.
    frameSettings.mode = renderModePlain;
    buildRenderFaces();
    frameSettings.mode = renderModeMaterials;
    buildRenderFaces();
    ASSERT_EQ(renderFaceCount, fresh.size());
    // Compares whole records byte by byte, so fields that no other test reads must match too.
    EXPECT_EQ(std::memcmp(fresh.data(), renderFaces, fresh.size() * sizeof(RenderFace)), 0);
}

// The per-frame normal records, the faces' normals and the Lights mode's corner tables
// are made only for a mode whose faces read them; a mode without keeps none bound.
TEST_F(FaceList, NormalsAndLightingOnlyForTheModesThatReadThem)
{
    struct Case {
        const char* what;
        int32_t mode;
        bool reflective;
        bool normals, lighting;
    };
    // The first case has a reflection map and still expects no normals, as Plain does not read it.
    // Lights expects corner tables but no normals.
    const Case cases[] = {
        {"plain", renderModePlain, true, false, false},
        {"materials, flat colour", renderModeMaterials, false, false, false},
        {"materials, reflection map", renderModeMaterials, true, true, false},
        {"chrome", renderModeChrome, false, true, false},
        {"lit", renderModeLit, false, true, false},
        {"lights, flat colour", renderModeLights, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        MeshObject& mesh = oneFaceMesh(addMaterial(false, c.reflective, false));
        frameSettings.mode = c.mode;
        buildRenderFaces();
        EXPECT_EQ(frameNormals != nullptr, c.normals);
        EXPECT_EQ(mesh.normal != nullptr, c.normals);
        EXPECT_EQ(litFaceCorners != nullptr, c.lighting);
        // Back to a mode without normals: none stay bound.
        frameSettings.mode = renderModePlain;
        buildRenderFaces();
        EXPECT_EQ(frameNormals, nullptr);
        EXPECT_EQ(mesh.normal, nullptr);
        // Keeps corner tables built in one case from reaching the litFaceCorners check of the
        // next.
        releaseLighting();
    }
}

TEST_F(FaceList, NeverWritesPastTotalFaces)
{
    // The render arrays have room for totalFaces entries; faces beyond that
    // count are left out rather than written past the end.
    oneFaceMesh(-1);
    addMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 1}}, {-1, -1});
    // Three faces are in the scene, so the limit falls inside the second mesh, after its first
    // face.
    totalFaces = 2;
    // A marker in the first slot past the limit; it must survive the build.
    renderFaces[2].shading = 99;
    buildRenderFaces();
    EXPECT_EQ(renderFaceCount, 2u);
    EXPECT_EQ(renderFaces[2].shading, 99);
}

}  // namespace
