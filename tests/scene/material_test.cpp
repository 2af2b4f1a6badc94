// The material, light and camera chunks, and the limits of the three tables.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "scene_files.h"

// Runs a table of single-material files and checks both the printed message and the stored value,
// since the two can differ. Loading releases the previous scene first, so materials[0] belongs to
// the current case.
TEST(Material, TransparencyPercentages)
{
    struct Case {
        const char* what;
        Bytes material;
        const char* printed;
        int transparency;
    };
    // The value sits in a percentage chunk inside the Transparency chunk, so the cases can vary
    // the nesting as well as the number.
    auto percent = [](uint16_t value) { return chunk(idPercent, {u16(value)}); };
    // The 300 case separates message and record: the message shows the 16-bit value as read, while
    // the table holds 300 - 256 = 44. In the last case the Transparency chunk is empty, so the
    // percentage that follows it belongs to the material and is ignored.
    const Case cases[] = {
        {"0: no message", materialBlock("m", {chunk(idTransparency, {percent(0)})}), "", 0},
        {"35", materialBlock("m", {chunk(idTransparency, {percent(35)})}), "          The transparency is: 35%\n", 35},
        {"300 keeps its low 8 bits", materialBlock("m", {chunk(idTransparency, {percent(300)})}),
         "          The transparency is: 300%\n", 44},
        {"only the first percentage of the chunk",
         materialBlock("m", {chunk(idTransparency, {percent(20), percent(70)})}),
         "          The transparency is: 20%\n", 20},
        {"a percentage elsewhere", materialBlock("m", {chunk(idShininess, {percent(50)})}), "", 0},
        {"a percentage after the Transparency chunk", materialBlock("m", {chunk(idTransparency, {}), percent(50)}), "",
         0},
    };
    for (const Case& c : cases) {
        Loaded loaded = loadCaptured(sceneFile({c.material}));
        // The block message comes first in every case, so a case with an empty expected text
        // proves that nothing else was printed.
        EXPECT_EQ(loaded.printed, std::string("    Reading Material block: m\n") + c.printed) << c.what;
        EXPECT_EQ(materials[0].transparency, c.transparency) << c.what;
    }
}

// Only a diffuse colour given as bytes reaches the record. A specular colour given as floats shows
// up as a printed line, and the remaining combinations leave neither a message nor a red value.
TEST(Material, Colours)
{
    const char* yeah = "YEAH!!!!!!!!!!!!!!!!1\n";
    auto floats = [] { return chunk(idRgbFloat, {f32s({0.5f, 0.25f, 1})}); };
    auto bytes = [] { return chunk(idRgbByte, {raw({200, 100, 50})}); };
    struct Case {
        const char* what;
        Bytes parts;
        std::string printed;
        int red;
    };
    // The specular chunk is given twice to show that its line is printed per chunk, not once per
    // material. In the cut case the byte colour claims 9 bytes, 6 of header and 3 of data, but the
    // file ends after 2 data bytes, so red stays 0 instead of becoming 1.
    const Case cases[] = {
        {"diffuse as bytes", chunk(idDiffuse, {bytes()}), "", 200},
        {"diffuse as floats only", chunk(idDiffuse, {floats()}), "", 0},
        {"ambient as bytes", chunk(idAmbient, {bytes()}), "", 0},
        {"specular as floats, twice", cat({chunk(idSpecular, {floats()}), chunk(idSpecular, {floats()})}),
         std::string(yeah) + yeah, 0},
        {"specular as bytes", chunk(idSpecular, {bytes()}), "", 0},
        {"a texture map's tint", chunk(idTextureMap, {chunk(0xA360, {raw({9, 9, 9})})}), "", 0},
        {"diffuse bytes cut short by the end of the file",
         cat({u16(idDiffuse), u32(20), u16(idRgbByte), u32(9), raw({1, 2})}), "", 0},
    };
    for (const Case& c : cases) {
        Loaded loaded = loadCaptured(sceneFile({materialBlock("m", {c.parts})}));
        EXPECT_EQ(loaded.printed, "    Reading Material block: m\n" + c.printed) << c.what;
        EXPECT_EQ(materials[0].diffuseR, c.red) << c.what;
        // Blue is checked only where a colour is stored. The bytes are 200, 100, 50, so 50 in
        // diffuseB shows that the third byte is blue and the order is red first.
        if (c.red) {
            EXPECT_EQ(materials[0].diffuseB, 50);
        }
    }
}

// Follows map names to two places, the printed lines and the material's own strings, which differ
// for control bytes and agree on where a long name is cut.
TEST(Material, MapFileNames)
{
    // A percentage chunk precedes the file name, so the reader has to step over it to find the
    // name, and it must not print a transparency line.
    auto map = [](uint16_t id, const std::string& file) {
        return chunk(id, {chunk(idPercent, {u16(100)}), chunk(idMapFilename, {cstr(file)})});
    };
    Loaded loaded = loadCaptured(sceneFile({
        materialBlock("a",
                      {map(idTextureMap, "wood.bmp"), map(idReflectionMap, "sky.tga"), map(idBumpMap, "bumps.cel")}),
        materialBlock("b", {map(idOpacityMap, "mask.gif")}),
        materialBlock("c", {map(idTextureMap, "first.bmp"), map(idTextureMap, "second.bmp")}),
        // Map names are kept whole up to the path limit; longer ones lose the rest.
        materialBlock("d", {map(idTextureMap, "brick_wall_texture_diffuse.png"),
                            map(idBumpMap, std::string(PATH_MAX - 1, 'b')),
                            map(idReflectionMap, std::string(PATH_MAX + 50, 'r'))}),
        // Control bytes are shown as '?' and kept in the name.
        materialBlock("e", {map(idTextureMap, "esc\x1b[2J\t.bmp")}),
    }));
    // Block b prints only its heading, because an opacity map has no message. Block c prints a
    // line for both of its texture maps although only the second name is kept.
    EXPECT_EQ(loaded.printed, "    Reading Material block: a\n"
                              "        which uses wood.bmp file\n"
                              "        reflection map: sky.tga file\n"
                              "        bump map: bumps.cel file\n"
                              "    Reading Material block: b\n"
                              "    Reading Material block: c\n"
                              "        which uses first.bmp file\n"
                              "        which uses second.bmp file\n"
                              "    Reading Material block: d\n"
                              "        which uses brick_wall_texture_diffuse.png file\n"
                              "        bump map: " +
                                  std::string(PATH_MAX - 1, 'b') +
                                  " file\n"
                                  "        reflection map: " +
                                  std::string(PATH_MAX - 1, 'r') +
                                  " file\n"
                                  "    Reading Material block: e\n"
                                  "        which uses esc?[2J?.bmp file\n");
    // An assertion that stops the test, because the checks below index the table up to
    // materials[4].
    ASSERT_EQ(materialCount, 5);
    // The stored name still holds the escape and tab bytes that the message replaced, so a file
    // lookup would use the name exactly as the scene gave it.
    EXPECT_STREQ(materials[4].textureFile, "esc\x1b[2J\t.bmp");
    EXPECT_STREQ(materials[0].textureFile, "wood.bmp");
    EXPECT_STREQ(materials[0].reflectionFile, "sky.tga");
    EXPECT_STREQ(materials[0].bumpFile, "bumps.cel");
    // The three flags are summed, so 3 means that every map kind was recorded for material a.
    EXPECT_EQ(materials[0].hasTexture + materials[0].hasReflection + materials[0].hasBump, 3);
    EXPECT_EQ(materials[1].hasTexture, 0);
    // A material without a texture map has a null name, not an empty string, so code that uses
    // textureFile must look at hasTexture or test for null first.
    EXPECT_EQ(materials[1].textureFile, nullptr);
    // A second texture map in one material replaces the name of the first.
    EXPECT_STREQ(materials[2].textureFile, "second.bmp");
    EXPECT_EQ(materials[3].hasTexture, 1);
    EXPECT_STREQ(materials[3].textureFile, "brick_wall_texture_diffuse.png");
    // PATH_MAX - 1 characters plus the terminator fill PATH_MAX bytes, so this is the longest name
    // kept whole.
    EXPECT_EQ(std::string(materials[3].bumpFile), std::string(PATH_MAX - 1, 'b'));
    // The file gave PATH_MAX + 50 characters, so the last 51 are lost.
    EXPECT_EQ(std::string(materials[3].reflectionFile), std::string(PATH_MAX - 1, 'r'));
    // The long map names leave the material's own name alone.
    EXPECT_STREQ(materials[0].name, "a");
}

// A material name keeps at most 99 characters, so 51 of these 150 are dropped. The message prints
// the cut name, not the one in the file.
TEST(Material, LongNameIsCut)
{
    Loaded loaded = loadCaptured(sceneFile({materialBlock(std::string(150, 'x'), {})}));
    EXPECT_EQ(std::string(materials[0].name), std::string(99, 'x'));
    EXPECT_EQ(loaded.printed, "    Reading Material block: " + std::string(99, 'x') + "\n");
}

// With no material read yet there is no current material: colour, percentage and map name
// chunks are dropped, messages included.
TEST(Material, ChunksBeforeAnyMaterialAreDropped)
{
    // The name chunk comes last on purpose: it is the chunk that starts a material, so the three
    // chunks ahead of it have no record to write to.
    Loaded loaded =
        loadCaptured(sceneFile({chunk(idMaterial, {
                                                      chunk(idDiffuse, {chunk(idRgbByte, {raw({1, 2, 3})})}),
                                                      chunk(idTransparency, {chunk(idPercent, {u16(50)})}),
                                                      chunk(idTextureMap, {chunk(idMapFilename, {cstr("early.bmp")})}),
                                                      chunk(idMaterialName, {cstr("late")}),
                                                  })}));
    EXPECT_EQ(loaded.printed, "    Reading Material block: late\n");
    // materials[0] is the record made by the name chunk. Its zeros show that the earlier values
    // were not held back and applied to it.
    EXPECT_EQ(materials[0].diffuseR, 0);
    EXPECT_EQ(materials[0].transparency, 0);
    EXPECT_EQ(materials[0].hasTexture, 0);
}

// The material table grows with the file up to its ceiling; the first material past it is
// dropped with one message, and its chunks do not reach the last one kept.
TEST(Material, TableGrowsToItsCeiling)
{
    // The name of the first material that does not fit. Numbering starts at 0, so with a ceiling
    // of 32767 the last one kept is m32766 and this is m32767.
    const std::string past = "m" + std::to_string(tableCeiling);
    Bytes blocks;
    // Goes two past the ceiling, so that a message printed per dropped material would appear
    // twice.
    for (int i = 0; i < tableCeiling + 2; ++i) {
        Bytes block =
            materialBlock("m" + std::to_string(i), {chunk(idDiffuse, {chunk(idRgbByte, {raw({uint8_t(i), 0, 0})})})});
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    // The mesh comes after the full table to check name lookup there. It has one vertex and two
    // faces with all corners at 0, which are in range and therefore kept, so both face material
    // entries exist.
    Loaded loaded = loadCaptured(sceneFile(
        {blocks, meshObject("o", {vertexList({0, 0, 0}), faceList({0, 0, 0, 0, 0, 0}, {faceMaterial("m400", {0}),
                                                                                       faceMaterial(past, {1})})})}));
    EXPECT_EQ(materialCount, tableCeiling);
    // Red holds the low 8 bits of the index, here 32766 & 255 = 254. Had the dropped materials
    // written to this record, it would hold 255 or 0 instead.
    EXPECT_EQ(materials[tableCeiling - 1].diffuseR, (tableCeiling - 1) & 255);
    EXPECT_EQ(objects[0]->faceMaterials[0], 400);
    // A face naming a dropped material is left with none, just as for an unknown name.
    EXPECT_EQ(objects[0]->faceMaterials[1], -1);
    std::string full = "Material table full (32767 materials): the rest are dropped\n";
    size_t at = loaded.printed.find(full);
    ASSERT_NE(at, std::string::npos);
    // Searching again from one character further on shows that the message was printed once.
    EXPECT_EQ(loaded.printed.find(full, at + 1), std::string::npos);
    // The dropped material's heading line is missing too, so the table limit is checked before the
    // name is printed.
    EXPECT_EQ(loaded.printed.find(past + "\n"), std::string::npos);
}

// A light uses an object slot only while its block is read. It prints as number 1, then gives the
// slot back, and the next mesh prints as number 1 again.
TEST(Light, ObjectLeavesTheTable)
{
    Loaded loaded = loadCaptured(sceneFile({
        meshObject("a", {vertexList({0, 0, 0})}),
        chunk(idObject, {cstr("lamp"), chunk(idLight, {f32s({1, 2, 3}), chunk(idSpotlight, {f32s({0, 0, 0, 1, 2})})})}),
        meshObject("b", {}),
    }));
    EXPECT_EQ(loaded.printed, "Reading Object Block(0) a\nReading Object Block(1) lamp\nReading Object Block(1) b\n");
    ASSERT_EQ(objectCount, 2);
    EXPECT_STREQ(objects[1]->name, "b");
}

TEST(Light, PositionCutByTheEndOfTheFileKeepsTheObject)
{
    // The position needs three floats and the file ends after two. The light is not completed, so
    // the block's object stays in the table.
    loadCaptured(sceneFile({chunk(idObject, {cstr("lamp"), chunk(idLight, {f32s({1, 2})})})}));
    EXPECT_EQ(objectCount, 1);
}

// Listed lens lengths take their field of view from a table and the rest from 15 / lens * 160. The
// 50 mm entry tells the two apart: the table gives 46, the formula would give 48.
TEST(Camera, StockLensesAndTheFormula)
{
    struct Case {
        float lens;
        float fov;
    };
    const Case cases[] = {
        {15, 115}, {20, 94.285713f}, {24, 84},  {28, 76.363640f}, {35, 63},
        {50, 46},  {85, 28},         {135, 18}, {200, 12},        {48, 50},  // 15 / 48 * 160
        {0, 46},  // no number from the formula: the 50 mm lens's field of view
    };
    for (const Case& c : cases) {
        loadCaptured(sceneFile({cameraObject("cam", c.lens)}));
        ASSERT_EQ(cameraCount, 1);
        EXPECT_EQ(cameras[0].fov, c.fov) << c.lens;
    }
    // Ties the rounded literals in the cases to the exact quotients, so the equality checks above
    // compare against the nearest float.
    EXPECT_EQ(94.285713f, float(660.0 / 7.0));
    EXPECT_EQ(76.363640f, float(840.0 / 11.0));

    // No tolerance in the table match: a hair past 50 mm takes the formula.
    loadCaptured(sceneFile({cameraObject("cam", 50.0001f)}));
    // The formula gives 2400 / 50.0001, about 47.9999, far enough from the table's 46 for this
    // tolerance to tell which path was taken.
    EXPECT_NEAR(cameras[0].fov, 47.9999, 1e-3);
}

TEST(Camera, RecordAndObjectTable)
{
    // The camera sits between two meshes to show that it hands its object slot on to b, and it
    // contains a mesh of its own that must not appear.
    Loaded loaded = loadCaptured(sceneFile({
        meshObject("a", {}),
        chunk(idObject,
              {cstr("Camera01"), chunk(idCamera, {f32s({1, 2, 3, 4, 5, 6, 7.5f, 35}), meshObject("inside", {})})}),
        meshObject("b", {}),
    }));
    // The camera's sub-chunks are not walked.
    EXPECT_EQ(loaded.printed, "Reading Object Block(0) a\nReading Object Block(1) Camera01\n"
                              "Reading Object Block(1) b\n");
    ASSERT_EQ(cameraCount, 1);
    ASSERT_EQ(objectCount, 2);
    EXPECT_STREQ(objects[1]->name, "b");
    const CameraRecord& c = cameras[0];
    EXPECT_STREQ(c.name, "Camera01");
    EXPECT_EQ(c.posX, 1.0);
    // File (1, 2, 3) is stored as (1, 3, 2): y and z trade places, and the target below is treated
    // the same way.
    EXPECT_EQ(c.posY, 3.0);
    EXPECT_EQ(c.posZ, 2.0);
    EXPECT_EQ(c.targetX, 4.0);
    EXPECT_EQ(c.targetY, 6.0);
    EXPECT_EQ(c.targetZ, 5.0);
    EXPECT_EQ(c.roll, 7.5f);
    // A 35 mm lens is in the table, which gives 63; the formula would give about 68.57.
    EXPECT_EQ(c.fov, 63.0f);
}

TEST(Camera, CutByTheEndOfTheFileOrOutsideAnObjectIsDropped)
{
    // Only four of the eight floats are present. No camera is added, and the block keeps its place
    // in the object table.
    loadCaptured(sceneFile({chunk(idObject, {cstr("cam"), chunk(idCamera, {f32s({1, 2, 3, 4})})})}));
    EXPECT_EQ(cameraCount, 0);
    EXPECT_EQ(objectCount, 1);
    // This camera has all its floats but stands outside an Object Block, so it has no name or slot
    // to take over. The one object counted is the mesh after it.
    loadCaptured(sceneFile({cameraChunk(1, 2, 3, 4, 5, 6, 0, 50), meshObject("o", {})}));
    EXPECT_EQ(cameraCount, 0);
    EXPECT_EQ(objectCount, 1);
}

TEST(Camera, TableGrowsToItsCeiling)
{
    Bytes blocks;
    for (int i = 0; i < tableCeiling + 2; ++i) {
        Bytes block = cameraObject("c" + std::to_string(i), 50);
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    Loaded loaded = loadCaptured(sceneFile({blocks, meshObject("o", {})}));
    EXPECT_EQ(cameraCount, tableCeiling);
    EXPECT_STREQ(cameras[tableCeiling - 1].name, ("c" + std::to_string(tableCeiling - 1)).c_str());
    // Even 32769 camera blocks use up no object slots, dropped cameras included, so the mesh after
    // them still gets slot 0.
    EXPECT_EQ(objectCount, 1);
    EXPECT_STREQ(objects[0]->name, "o");
    std::string full = "Camera table full (32767 cameras): the rest are dropped\n";
    size_t at = loaded.printed.find(full);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(loaded.printed.find(full, at + 1), std::string::npos);
}

// Object Blocks past the table's ceiling: a mesh is dropped (one message, not counted in
// the totals), a light or camera is read as usual.
TEST(ObjectTable, FullTableDropsMeshesButReadsCameras)
{
    Bytes blocks;
    // Fills the object table exactly, with one vertex per mesh so that the vertex total equals the
    // number of objects kept.
    for (int i = 0; i < tableCeiling; ++i) {
        Bytes block = meshObject("o" + std::to_string(i), {vertexList({0, 0, 0})});
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    // The light and camera stand between two surplus meshes: they must still be read after the
    // table is full, and the second mesh must not repeat the message.
    Loaded loaded = loadCaptured(sceneFile({
        blocks,
        meshObject("extra1", {vertexList({0, 0, 0, 1, 1, 1}), faceList({0, 1, 0})}),
        lightObject("lamp"),
        cameraObject("cam", 50),
        meshObject("extra2", {vertexList({0, 0, 0})}),
    }));
    EXPECT_EQ(objectCount, tableCeiling);
    EXPECT_STREQ(objects[tableCeiling - 1]->name, "o32766");
    EXPECT_EQ(objects[tableCeiling - 1]->vertexCount, 1u);
    // The three vertices of the two dropped meshes are not added. The face of extra1 has valid
    // corners, so the zero face total below comes from the drop and not from the corner check.
    EXPECT_EQ(totalVertices, uint32_t(tableCeiling));
    EXPECT_EQ(totalFaces, 0u);
    ASSERT_EQ(cameraCount, 1);
    EXPECT_STREQ(cameras[0].name, "cam");
    // Skips the thousands of earlier lines. The later headings repeat 32767 because none of those
    // blocks takes a slot and the count stays the same.
    std::string tail = loaded.printed.substr(loaded.printed.find("Reading Object Block(32766)"));
    EXPECT_EQ(tail, "Reading Object Block(32766) o32766\n"
                    "Reading Object Block(32767) extra1\n"
                    "Object table full (32767 objects): the rest are dropped\n"
                    "Reading Object Block(32767) lamp\n"
                    "Reading Object Block(32767) cam\n"
                    "Reading Object Block(32767) extra2\n");
}

// The Hierarchy chunk takes one object back out of the count when it ends, never below none.
TEST(ObjectTable, HierarchyChunkEnd)
{
    loadCaptured(sceneFile({meshObject("a", {}), meshObject("b", {}), chunk(idHierarchy)}));
    EXPECT_EQ(objectCount, 1);
    // Two Hierarchy chunks arrive while the count is 0. If it went below zero, the mesh that
    // follows would not land in slot 0.
    loadCaptured(sceneFile({chunk(idHierarchy), chunk(idHierarchy), meshObject("a", {})}));
    EXPECT_EQ(objectCount, 1);
    EXPECT_STREQ(objects[0]->name, "a");
}
