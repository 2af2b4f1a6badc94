// The chunk walker: the table, the file check, skipping, levels ending, truncation.
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "scene/chunks.h"
#include "scene_files.h"

TEST(ChunkTable, EveryIdOnceAndFoundAtItsRow)
{
    std::set<uint16_t> ids;
    for (int row = 0; row < chunkTableSize; ++row) {
        EXPECT_TRUE(ids.insert(chunkTable[row].id).second) << std::hex << chunkTable[row].id;
        EXPECT_EQ(findChunk(chunkTable[row].id), row);
    }
    for (uint16_t id : std::initializer_list<uint16_t>{0x0000, 0x0002, 0x3D3E, 0x4F01, 0xB009, 0xFFFF})
        EXPECT_EQ(findChunk(id), -1) << std::hex << id;
    // Containers have no handler; the Hierarchy and Transparency rows are containers.
    EXPECT_EQ(chunkTable[findChunk(0x4F00)].handler, nullptr);
    EXPECT_EQ(chunkTable[findChunk(0xA050)].handler, nullptr);
    EXPECT_NE(chunkTable[findChunk(0x4111)].handler, nullptr);
}

TEST(LoadScene, FileCheckAndTinyFiles)
{
    struct Case {
        Bytes file;
        bool isScene;
    };
    const Case cases[] = {
        {{}, false},
        {raw({'M'}), false},
        {raw({'M', 'Z'}), false},
        {raw({'m', 'm'}), false},
        {raw({'M', 'M'}), true},        // header read fails: empty scene
        {raw({'M', 'M', 6, 0}), true},  // header cut short
        {chunk(idMain), true},          // empty Main
    };
    for (const Case& c : cases) {
        Loaded loaded = loadCaptured(c.file);
        EXPECT_EQ(loaded.isScene, c.isScene) << c.file.size();
        EXPECT_EQ(loaded.printed, "");
        EXPECT_EQ(objectCount, 0);
        EXPECT_EQ(materialCount, 0);
        EXPECT_EQ(cameraCount, 0);
        EXPECT_EQ(nodeCount, 0);
        EXPECT_EQ(totalFaces, 0u);
    }
}

TEST(WalkChunks, UnlistedAndSkipChunksAreSkippedWhole)
{
    Bytes file = sceneFile({
        chunk(idUnlisted, {meshObject("hidden1", {vertexList({1, 2, 3})})}),
        chunk(idVertexFlags, {meshObject("hidden2", {})}),
        meshObject("seen", {vertexList({1, 2, 3})}),
    });
    Loaded loaded = loadCaptured(file);
    EXPECT_EQ(loaded.printed, "Reading Object Block(0) seen\n");
    EXPECT_EQ(objectCount, 1);
    EXPECT_EQ(totalVertices, 1u);
}

// containerId is set on entering a container and kept after it ends; skip and unlisted
// chunks leave it alone.
TEST(WalkChunks, ContainerIdCarriesOverAfterDiffuseColour)
{
    struct Case {
        const char* what;
        Bytes between;
        int expectedRed;
    };
    const Case cases[] = {
        {"directly after", {}, 40},
        {"after a skip chunk", chunk(0xA081), 40},
        {"after an unlisted chunk", chunk(idUnlisted, {chunk(idSpecular)}), 40},
        {"after another container", chunk(idSpecular), 10},
    };
    for (const Case& c : cases) {
        loadCaptured(sceneFile({materialBlock("m", {
                                                       chunk(idDiffuse, {chunk(idRgbByte, {raw({10, 20, 30})})}),
                                                       c.between,
                                                       chunk(idRgbByte, {raw({40, 50, 60})}),
                                                   })}));
        EXPECT_EQ(materials[0].diffuseR, c.expectedRed) << c.what;
    }
}

// A length of 0 ends the level, and so does 1 to 5; the level above goes on.
TEST(WalkChunks, ShortLengthsEndTheLevel)
{
    for (uint32_t length = 0; length < 6; ++length) {
        Bytes file = chunk(
            idMain, {
                        chunk(idEditor, {meshObject("A", {}), chunkWithLength(idObject, length), meshObject("B", {})}),
                        chunk(idEditor, {meshObject("C", {})}),
                    });
        Loaded loaded = loadCaptured(file);
        EXPECT_EQ(loaded.printed, "Reading Object Block(0) A\nReading Object Block(1) C\n") << length;
        EXPECT_EQ(objectCount, 2);
    }
}

TEST(WalkChunks, SecondMainChunkIsAppended)
{
    Bytes one = sceneFile({materialBlock("m1", {}), meshObject("o1", {vertexList({0, 0, 0})})});
    Bytes two = sceneFile({materialBlock("m2", {}), meshObject("o2", {vertexList({0, 0, 0})})});
    Loaded loaded = loadCaptured(cat({one, two}));
    EXPECT_EQ(loaded.printed, "    Reading Material block: m1\nReading Object Block(0) o1\n"
                              "    Reading Material block: m2\nReading Object Block(1) o2\n");
    EXPECT_EQ(objectCount, 2);
    EXPECT_EQ(materialCount, 2);
    EXPECT_EQ(totalVertices, 2u);
}

// A chunk is walked to its own end even where that lies past its container's end.
TEST(WalkChunks, ChunkEndBeyondItsContainer)
{
    Bytes name = chunk(idMaterialName, {cstr("m")});
    Bytes diffuse = chunk(idDiffuse, {chunk(idRgbByte, {raw({7, 8, 9})})});
    Bytes material = chunk(idMaterial, {name, diffuse});
    // Object Mesh claims only the Material header and name; the Material claims its all.
    Bytes editor = chunkWithLength(idEditor, uint32_t(6 + 6 + name.size()), {material});
    loadCaptured(chunk(idMain, {editor}));
    EXPECT_EQ(materialCount, 1);
    EXPECT_EQ(materials[0].diffuseR, 7);
    EXPECT_EQ(materials[0].diffuseB, 9);
}

// Once a read has run past the end of the file, every level ends after its chunk: the
// bytes a chunk that claims more than the file holds has walked are not walked again.
TEST(WalkChunks, FileRunningOutEndsEveryLevel)
{
    Bytes first = chunk(idEditor, {chunkWithLength(idMaterial, 100000, {chunk(idMaterialName, {cstr("m")})})});
    Bytes later = chunk(idEditor, {meshObject("B", {})});
    Loaded loaded = loadCaptured(chunk(idMain, {first, later}));
    // "B" was read once, inside the over-long Material; the header read at the end of the
    // file failed and no level went back for it.
    EXPECT_EQ(loaded.printed, "    Reading Material block: m\nReading Object Block(0) B\n");
    EXPECT_EQ(objectCount, 1);
}

namespace {

Bytes nestedMains(int levels, const Bytes& inner)
{
    Bytes b = inner;
    for (int i = 0; i < levels; ++i) b = chunk(idMain, {b});
    return b;
}

}  // namespace

// Containers are walked at most 64 levels deep; deeper ones are skipped whole.
TEST(WalkChunks, NestingDepthIsLimited)
{
    Bytes object = chunk(idObject, {cstr("deep"), chunk(idTriMesh, {vertexList({1, 2, 3})})});
    // Object Block at level 64: read, but its Tri-Mesh (level 65) is not.
    Loaded loaded = loadCaptured(nestedMains(63, object));
    EXPECT_EQ(loaded.printed, "Reading Object Block(0) deep\n");
    EXPECT_EQ(objectCount, 1);
    EXPECT_EQ(objects[0]->vertexCount, 0u);
    // At level 65 the Object Block is not reached; the top level goes on after it.
    loaded = loadCaptured(cat({nestedMains(64, object), sceneFile({meshObject("top", {})})}));
    EXPECT_EQ(loaded.printed, "Reading Object Block(0) top\n");
}

// Chunks whose ends overlap can send the walk over the same bytes at ever deeper levels;
// a file of 100 such links would take longer than the universe's age without the budget.
TEST(WalkChunks, OverlappingChunkEndsFinish)
{
    const int links = 100;
    const uint32_t linkSize = 18;
    const uint32_t fileSize = links * linkSize;
    Bytes file;
    for (int k = 0; k < links; ++k) {
        uint32_t start = k * linkSize;
        // Link k: a Main of its own size holding a Main that runs to the end of the file,
        // whose first chunk is a skip chunk leading to link k + 1.
        file = cat({file, chunkWithLength(idMain, linkSize,
                                          {chunkWithLength(idMain, fileSize - (start + 6),
                                                           {chunkWithLength(idVertexFlags, linkSize - 12)})})});
    }
    ASSERT_EQ(file.size(), fileSize);
    EXPECT_TRUE(loadCaptured(file).isScene);
}

// A scene with something in every kind of chunk, cut after every byte: each prefix loads
// without a fault, holds no more than the whole file, and every face corner and face
// material stays inside its object and the material table.
TEST(WalkChunks, TruncatedAtEveryByte)
{
    Bytes file = sceneFile({
        materialBlock("wood", {chunk(idDiffuse, {chunk(idRgbByte, {raw({1, 2, 3})})}),
                               chunk(idTransparency, {chunk(idPercent, {u16(35)})}),
                               chunk(idTextureMap, {chunk(idMapFilename, {cstr("wood.bmp")})})}),
        meshObject("box", {vertexList({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}),
                           faceList({0, 1, 2, 0, 2, 3}, {faceMaterial("wood", {0, 1})}),
                           chunk(idMappings, {u16(4), f32s({0, 0, 1, 0, 0, 1, 1, 1})}),
                           chunk(idMatrix, {f32s({1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7})})}),
        cameraObject("cam", 50),
        lightObject("lamp"),
    });
    loadCaptured(file);
    ASSERT_EQ(objectCount, 1);
    ASSERT_EQ(cameraCount, 1);
    ASSERT_EQ(totalFaces, 2u);

    for (size_t size = 0; size <= file.size(); ++size) {
        Bytes cut = prefix(file, size);
        loadCaptured(cut);
        ASSERT_LE(objectCount, 3) << size;  // a camera or light cut short stays an object
        ASSERT_LE(materialCount, 1) << size;
        ASSERT_LE(cameraCount, 1) << size;
        uint32_t faces = 0, vertices = 0;
        for (int i = 0; i < objectCount; ++i) {
            const MeshObject& o = *objects[i];
            ASSERT_LE(o.vertexCount, 4u) << size;
            ASSERT_LE(o.faceCount, 2u) << size;
            for (uint32_t f = 0; f < o.faceCount; ++f) {
                for (uint32_t corner : {o.faces[f].vertA, o.faces[f].vertB, o.faces[f].vertC})
                    ASSERT_LT(corner, o.vertexCount) << size;
                ASSERT_GE(o.faceMaterials[f], -1) << size;
                ASSERT_LT(o.faceMaterials[f], materialCount) << size;
            }
            faces += o.faceCount;
            vertices += o.vertexCount;
        }
        ASSERT_EQ(totalFaces, faces) << size;
        ASSERT_EQ(totalVertices, vertices) << size;
    }
}

// Cuts inside particular chunks: the scene read so far, lists cut at the last whole entry.
TEST(WalkChunks, TruncatedInsideAList)
{
    Bytes head = cat({u16(idMain), u32(100000), u16(idEditor), u32(100000)});
    Bytes objectStart = cat({u16(idObject), u32(100000), cstr("box"), u16(idTriMesh), u32(100000)});
    struct Case {
        const char* where;
        Bytes tail;
        const char* printed;
        uint32_t vertices;
        uint32_t faces;
    };
    const Case cases[] = {
        {"inside the object name", cat({u16(idObject), u32(100), raw({'b', 'o'})}), "Reading Object Block(0) bo\n", 0,
         0},
        {"inside the third vertex",
         cat({objectStart, u16(idVertices), u32(6 + 2 + 36), u16(3), f32s({1, 2, 3, 4, 5, 6, 7})}),
         "Reading Object Block(0) box\n", 2, 0},
        {"inside the vertex count", cat({objectStart, u16(idVertices), u32(100), u8(3)}),
         "Reading Object Block(0) box\n", 0, 0},
        {"inside the second face",
         cat({objectStart, vertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}), u16(idFaces), u32(100), u16(2),
              u16s({0, 1, 2, 0, 2, 1})}),
         "Reading Object Block(0) box\n", 3, 1},
        {"inside a later chunk header", cat({objectStart, vertexList({0, 0, 0}), u16(idFaces)}),
         "Reading Object Block(0) box\n", 1, 0},
    };
    for (const Case& c : cases) {
        Loaded loaded = loadCaptured(cat({head, c.tail}));
        EXPECT_EQ(loaded.printed, c.printed) << c.where;
        ASSERT_EQ(objectCount, 1) << c.where;
        EXPECT_EQ(objects[0]->vertexCount, c.vertices) << c.where;
        EXPECT_EQ(objects[0]->faceCount, c.faces) << c.where;
        EXPECT_EQ(totalVertices, c.vertices) << c.where;
    }
}
