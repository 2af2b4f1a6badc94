// The mesh chunks: Object Block, vertex, face, face material and mapping lists, the Matrix.
#include <gtest/gtest.h>

#include <string>

#include "scene_files.h"

namespace {

}  // namespace

// Checks a plain mesh field by field, including the values that hold when mapping, material and
// Matrix chunks are absent.
TEST(ObjectBlock, ReadsAMeshInEngineAxes)
{
    Loaded loaded = loadCaptured(sceneFile({meshObject("box", {
                                                                  vertexList({1, 2, 3, 4, 5, 6, 7, 8, 9}),
                                                                  faceList({0, 1, 2, 2, 1, 0}),
                                                              })}));
    EXPECT_TRUE(loaded.isScene);
    EXPECT_EQ(loaded.printed, "Reading Object Block(0) box\n");
    ASSERT_EQ(objectCount, 1);
    const MeshObject& o = *objects[0];
    EXPECT_STREQ(o.name, "box");
    EXPECT_EQ(o.role, rolePlain);
    EXPECT_EQ(o.claimed, 0);
    ASSERT_EQ(o.vertexCount, 3u);
    ASSERT_EQ(o.faceCount, 2u);
    // The totals run over the whole scene; with a single object they must equal its own counts.
    EXPECT_EQ(totalVertices, 3u);
    EXPECT_EQ(totalFaces, 2u);
    // File (x, y, z) is engine (x, z, y).
    EXPECT_EQ(o.vertices[1].localX, 4.0);
    EXPECT_EQ(o.vertices[1].localY, 6.0);
    EXPECT_EQ(o.vertices[1].localZ, 5.0);
    // Without a mapping list the texture coordinates stay 0.
    EXPECT_EQ(o.vertices[1].texU, 0.0f);
    // Corners keep the file's order, 2, 1, 0, even though the vertices' y and z axes are swapped.
    EXPECT_EQ(o.faces[1].vertA, 2u);
    EXPECT_EQ(o.faces[1].vertB, 1u);
    EXPECT_EQ(o.faces[1].vertC, 0u);
    // -1 marks a face with no material; 0 would be the first entry of the material table.
    EXPECT_EQ(o.faceMaterials[0], -1);
    EXPECT_EQ(o.faceMaterials[1], -1);
    // Without a Matrix chunk the 3 by 4 transform is the identity, with a zero last column.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) EXPECT_EQ(o.transform.m[row][column], row == column ? 1.0f : 0.0f);
}

// Checks how many vertices and faces survive unusual list orders, repeated lists, bad corners and
// overlong counts.
TEST(ObjectBlock, ShapesOfMeshes)
{
    struct Case {
        const char* what;
        Bytes object;
        uint32_t vertices;
        uint32_t faces;
    };
    // Faces are checked against the vertices known when they are read, so a face list ahead of the
    // vertices loses every face. In the last case 7 floats are 28 bytes, enough for two 12-byte
    // vertices, and 6 shorts are 12 bytes, enough for one 8-byte face; the leftovers are ignored.
    const Case cases[] = {
        {"no lists", meshObject("o", {}), 0, 0},
        {"vertices but no faces", meshObject("o", {vertexList({0, 0, 0, 1, 1, 1})}), 2, 0},
        {"faces before vertices", meshObject("o", {faceList({0, 1, 2}), vertexList({0, 0, 0})}), 1, 0},
        {"a second vertex list drops the faces that pointed into the first",
         meshObject("o",
                    {vertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}), faceList({0, 1, 2}), vertexList({0, 0, 0, 1, 1, 1})}),
         2, 0},
        {"a second face list replaces the first",
         meshObject("o", {vertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}), faceList({0, 1, 2, 1, 2, 0}), faceList({2, 1, 0})}),
         3, 1},
        {"corners out of range drop their faces",
         meshObject("o", {vertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}), faceList({0, 1, 3, 0, 1, 2, 65535, 0, 1})}), 3, 1},
        {"a corner equal to the vertex count, in any place, drops its face",
         meshObject("o", {vertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}), faceList({3, 0, 1, 0, 3, 1, 0, 1, 3, 2, 1, 0})}), 3,
         1},
        {"counts beyond the chunk are cut to whole entries",
         meshObject("o", {chunk(idVertices, {u16(65535), f32s({1, 2, 3, 4, 5, 6, 7})}),
                          chunk(idFaces, {u16(65535), u16s({0, 1, 1, 0, 1, 0})})}),
         2, 1},
    };
    for (const Case& c : cases) {
        loadCaptured(sceneFile({c.object}));
        ASSERT_EQ(objectCount, 1) << c.what;
        EXPECT_EQ(objects[0]->vertexCount, c.vertices) << c.what;
        EXPECT_EQ(objects[0]->faceCount, c.faces) << c.what;
        // The scene totals must follow replaced lists: with a second vertex list of 2 after one of
        // 3, the total is 2 and not 5.
        EXPECT_EQ(totalVertices, c.vertices) << c.what;
        EXPECT_EQ(totalFaces, c.faces) << c.what;
    }
}

// An object name keeps 21 characters, far fewer than the 99 of a material name, and the heading
// prints the cut form.
TEST(ObjectBlock, LongNameIsCutAndTheRestDropped)
{
    std::string name(40, 'n');
    Loaded loaded = loadCaptured(sceneFile({chunk(idObject, {cstr(name), chunk(idTriMesh, {vertexList({1, 2, 3})})})}));
    EXPECT_EQ(loaded.printed, "Reading Object Block(0) " + std::string(21, 'n') + "\n");
    EXPECT_EQ(std::string(objects[0]->name), std::string(21, 'n'));
    // The vertex list was still found, so the reader skips the 19 unused characters and starts the
    // next chunk at the right byte.
    EXPECT_EQ(objects[0]->vertexCount, 1u);
}

TEST(ObjectBlock, MeshChunksWithoutAnObjectAreIgnored)
{
    // The Tri-Mesh stands directly in the editor chunk, with no Object Block around it, so none of
    // its lists has an object to fill.
    Loaded loaded = loadCaptured(sceneFile({
        chunk(idTriMesh, {vertexList({1, 2, 3}), faceList({0, 0, 0}), chunk(idMappings, {u16(1), f32s({0, 0})}),
                          chunk(idMatrix, {f32s({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0})}), faceMaterial("m", {0})}),
        meshObject("o", {}),
    }));
    EXPECT_EQ(objectCount, 1);
    EXPECT_EQ(totalVertices, 0u);
    // The object that follows starts empty: the stray lists were dropped, not saved for it.
    EXPECT_EQ(objects[0]->vertexCount, 0u);
}

TEST(FaceMaterial, NamesPickTheLatestMaterialReadBefore)
{
    // Builds a mesh with three valid faces and nests the face material chunks inside the face
    // list, where the reader looks for them.
    auto faces = [](std::initializer_list<Bytes> materialChunks) {
        return meshObject(
            "o", {vertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}), faceList({0, 1, 2, 0, 2, 1, 1, 2, 0}, materialChunks)});
    };
    struct Case {
        const char* what;
        Bytes file;
        int16_t expected[3];
    };
    // With red, blue, red in the table, the name red gives 2, the later entry, and not 0. Face
    // numbers 3 and 65535 lie past the three faces and are skipped, yet the 1 after them still
    // applies. A count of 60000 with one index present sets just that one face.
    const Case cases[] = {
        {"no face material chunk", sceneFile({materialBlock("red", {}), faces({})}), {-1, -1, -1}},
        {"two materials of one name: the later",
         sceneFile({materialBlock("red", {}), materialBlock("blue", {}), materialBlock("red", {}),
                    faces({faceMaterial("red", {0, 2}), faceMaterial("blue", {1})})}),
         {2, 1, 2}},
        {"case matters", sceneFile({materialBlock("red", {}), faces({faceMaterial("Red", {0})})}), {-1, -1, -1}},
        {"unknown name", sceneFile({materialBlock("red", {}), faces({faceMaterial("x", {1})})}), {-1, -1, -1}},
        {"material defined after the object",
         sceneFile({faces({faceMaterial("late", {0})}), materialBlock("late", {})}),
         {-1, -1, -1}},
        {"face indices out of range are ignored",
         sceneFile({materialBlock("red", {}), faces({faceMaterial("red", {3, 65535, 1})})}),
         {-1, 0, -1}},
        {"count beyond the chunk",
         sceneFile({materialBlock("red", {}), faces({chunk(idFaceMaterial, {cstr("red"), u16(60000), u16s({2})})})}),
         {-1, -1, 0}},
    };
    for (const Case& c : cases) {
        loadCaptured(c.file);
        ASSERT_EQ(objectCount, 1) << c.what;
        const MeshObject& o = *objects[objectCount - 1];
        ASSERT_EQ(o.faceCount, 3u) << c.what;
        for (int f = 0; f < 3; ++f) EXPECT_EQ(o.faceMaterials[f], c.expected[f]) << c.what << " face " << f;
    }
}

// Face indices in a Face material chunk are the file's; they follow a face to its place
// when an earlier face was dropped, faces before the first dropped one keeping theirs.
TEST(FaceMaterial, IndicesFollowFacesPastADroppedOne)
{
    // Red is material 0 and claims the file's faces 0 and 1; blue is material 1 and claims face 2.
    const Bytes redMaterials = faceMaterial("red", {0, 1}), blueMaterials = faceMaterial("blue", {2});
    struct Case {
        const char* what;
        Bytes faces;  // three faces, one with a corner out of range
        int16_t expected[2];
    };
    // When file face 0 is dropped, face 1 moves to place 0 and stays red, and face 2 moves to
    // place 1 and stays blue. When face 2 is dropped, blue has no face left and must not spill
    // onto a neighbour, so both survivors are red.
    const Case cases[] = {
        {"the first face dropped", faceList({0, 1, 9, 0, 1, 2, 2, 1, 0}, {redMaterials, blueMaterials}), {0, 1}},
        {"the middle face dropped", faceList({0, 1, 2, 0, 9, 1, 2, 1, 0}, {redMaterials, blueMaterials}), {0, 1}},
        {"the last face dropped", faceList({0, 1, 2, 2, 1, 0, 9, 0, 1}, {redMaterials, blueMaterials}), {0, 0}},
    };
    for (const Case& c : cases) {
        loadCaptured(sceneFile({materialBlock("red", {}), materialBlock("blue", {}),
                                meshObject("o", {vertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}), c.faces})}));
        const MeshObject& o = *objects[0];
        ASSERT_EQ(o.faceCount, 2u) << c.what;
        EXPECT_EQ(o.faceMaterials[0], c.expected[0]) << c.what;
        EXPECT_EQ(o.faceMaterials[1], c.expected[1]) << c.what;
    }
}

// Texture coordinates are stored scaled by 255 and are not clamped, so 2 becomes 510 and -1
// becomes -255.
TEST(MappingsList, TexelsOfTheFirstVertices)
{
    struct Case {
        const char* what;
        Bytes mappings;
        float u[3];
        float v[3];
    };
    // Vertices without an entry keep 0, and entries beyond the third vertex are ignored. In the
    // last case three floats make one whole pair, so the lone 0.5 is not used.
    const Case cases[] = {
        {"all vertices", chunk(idMappings, {u16(3), f32s({0, 0, 0.5f, 1, 2, -1})}), {0, 127.5f, 510}, {0, 255, -255}},
        {"fewer entries than vertices", chunk(idMappings, {u16(1), f32s({1, 0.25f})}), {255, 0, 0}, {63.75f, 0, 0}},
        {"more entries than vertices",
         chunk(idMappings, {u16(5), f32s({1, 1, 1, 1, 1, 1, 9, 9, 9, 9})}),
         {255, 255, 255},
         {255, 255, 255}},
        {"count beyond the chunk", chunk(idMappings, {u16(400), f32s({1, 1, 0.5f})}), {255, 0, 0}, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        loadCaptured(sceneFile({meshObject("o", {vertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}), c.mappings})}));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(objects[0]->vertices[i].texU, c.u[i]) << c.what << " vertex " << i;
            EXPECT_EQ(objects[0]->vertices[i].texV, c.v[i]) << c.what << " vertex " << i;
        }
    }
}

// Each vertex has the origin subtracted, is projected on an axis and divided by that axis's
// squared length, then appears in engine order.
TEST(Matrix, BringsVerticesIntoTheLocalFrame)
{
    struct Case {
        const char* what;
        Bytes frame;  // X, Y, Z axes and origin, file axes
        double x, y, z;
    };
    // The vertex is file (1, 2, 3): engine (1, 3, 2) before the frame is applied.
    const Case cases[] = {
        {"unit axes: the origin moves by (-ox, -oz, -oy)", f32s({1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30}), 1 - 10,
         3 - 30, 2 - 20},
        {"an axis of length 2 divides by 2 twice over its squared length", f32s({2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}),
         0.5, 3, 2},
        {"a zero axis: the origin only", f32s({0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1}), 0, 2, 1},
        {"turned a quarter about the file's z axis", f32s({0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0}), 2, 3, -1},
    };
    for (const Case& c : cases) {
        loadCaptured(sceneFile({meshObject("o", {vertexList({1, 2, 3}), chunk(idMatrix, {c.frame})})}));
        const MeshVertex& v = objects[0]->vertices[0];
        // Exact comparison works here because the inputs and results are small whole numbers or
        // halves, which doubles hold exactly.
        EXPECT_EQ(v.localX, c.x) << c.what;
        EXPECT_EQ(v.localY, c.y) << c.what;
        EXPECT_EQ(v.localZ, c.z) << c.what;
    }
}

TEST(Matrix, CutShortAtTheEndOfTheFileChangesNothing)
{
    // Eleven of the twelve floats are present. The frame is applied whole or not at all, so the
    // vertex keeps its plain engine position.
    Bytes file = sceneFile(
        {meshObject("o", {vertexList({1, 2, 3}), chunk(idMatrix, {f32s({1, 0, 0, 0, 1, 0, 0, 0, 1, 9, 9})})})});
    loadCaptured(file);
    EXPECT_EQ(objects[0]->vertices[0].localX, 1.0);
    EXPECT_EQ(objects[0]->vertices[0].localY, 3.0);
}
