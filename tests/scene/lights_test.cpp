// What the reader keeps for the Lights mode: smoothing groups, the file's lights, the
// ambient light and background, the material's lighting values and the light nodes, from
// small built files, whole and damaged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene_files.h"

namespace {

// Builds small scene files in memory, loads each one, and compares the global tables the reader
// fills with the values written into the file. The helpers nest chunks inside one another, so a
// case can leave a chunk out, shorten it, or give it a length that disagrees with its bytes. The
// tests load first and then read the tables, and loops that load several files count on every load
// starting from a cleared scene. Damaged input is expected to leave default values in place, not
// partly read ones.
constexpr uint16_t idSmoothing = 0x4150;
constexpr uint16_t idLightOff = 0x4620;
constexpr uint16_t idAttenuation = 0x4625;
constexpr uint16_t idInnerRange = 0x4659;
constexpr uint16_t idOuterRange = 0x465A;
constexpr uint16_t idMultiplier = 0x465B;
constexpr uint16_t idBackground = 0x1200;
constexpr uint16_t idUseBackground = 0x1201;
constexpr uint16_t idAmbientLight = 0x2100;
constexpr uint16_t idShininessStrength = 0xA041;
constexpr uint16_t idSelfIllumination = 0xA084;
constexpr uint16_t idShading = 0xA100;
constexpr uint16_t idKeyframer = 0xB000;
constexpr uint16_t idNodeName = 0xB010;
constexpr uint16_t idPositionKeys = 0xB020;
constexpr uint16_t idColourKeys = 0xB025;
constexpr uint16_t idHotspotKeys = 0xB027;
constexpr uint16_t idFalloffKeys = 0xB028;

Bytes floatColour(float r, float g, float b)
{
    return chunk(idRgbFloat, {f32s({r, g, b})});
}

// A light Object Block at (x, y, z) in file axes with the given sub-chunks.
Bytes lightBlock(const std::string& name, float x, float y, float z, std::initializer_list<Bytes> parts)
{
    // The position comes first and the sub-chunks follow it inside the light chunk, so they are
    // read as belonging to this light.
    return chunk(idObject, {cstr(name), chunk(idLight, {f32s({x, y, z}), cat(parts)})});
}

// Four faces over four vertices, with the face list's sub-chunks.
Bytes fourFaces(std::initializer_list<Bytes> sub)
{
    // Every corner index is within the four vertices, so no face is dropped and mask i belongs to
    // face i.
    return meshObject(
        "m", {vertexList({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}), faceList({0, 1, 2, 1, 3, 2, 0, 2, 3, 0, 1, 3}, sub)});
}

std::vector<uint32_t> masks(const MeshObject& object)
{
    std::vector<uint32_t> out;
    // An object without a smoothing table gives 0 for each face, so a missing table and a table of
    // zeros compare as equal.
    for (uint32_t i = 0; i < object.faceCount; ++i) out.push_back(object.smoothing ? object.smoothing[i] : 0);
    return out;
}

}  // namespace

TEST(Smoothing, OneMaskPerFace)
{
    struct Case {
        const char* what;
        Bytes mesh;
        std::vector<uint32_t> masks;
    };
    // The third mask sets the lowest and the highest of the 32 bits, so a mask narrowed on the way
    // would show.
    const Bytes four = cat({u32(1), u32(2), u32(0x80000001u), u32(0)});
    // Expected masks are listed per face that is kept. The short chunk holds 10 bytes: 5, 6 and
    // two bytes of a third mask, which must read as 0 and not 7. The chunk with length 6 + 8
    // counts its 6-byte header and two masks, although two more masks follow it in the file. In
    // the last case corner 9 does not exist among three vertices, so the second face goes and
    // masks 1, 2, 4 become 1, 4.
    const Case cases[] = {
        {"every face", fourFaces({chunk(idSmoothing, {four})}), {1, 2, 0x80000001u, 0}},
        {"none given: all flat", fourFaces({}), {0, 0, 0, 0}},
        {"a short chunk leaves the rest flat", fourFaces({chunk(idSmoothing, {u32(5), u32(6), u16(7)})}), {5, 6, 0, 0}},
        {"no mask is read past the chunk's own end",
         fourFaces({chunkWithLength(idSmoothing, 6 + 8, {u32(5), u32(6), u32(7), u32(8)})}),
         {5, 6, 0, 0}},
        {"outside its face list it names no faces",
         meshObject("m", {vertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}), faceList({0, 1, 2}), chunk(idSmoothing, {u32(3)})}),
         {0}},
        // The face whose corner is out of range is dropped; the masks stay with their faces.
        {"a dropped face takes its mask along",
         meshObject("m", {vertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}),
                          faceList({0, 1, 2, 0, 1, 9, 2, 1, 0}, {chunk(idSmoothing, {u32(1), u32(2), u32(4)})})}),
         {1, 4}},
    };
    for (const Case& c : cases) {
        loadCaptured(sceneFile({c.mesh}));
        ASSERT_EQ(objectCount, 1) << c.what;
        EXPECT_EQ(masks(*objects[0]), c.masks) << c.what;
    }
}

TEST(Smoothing, CutAtEveryByte)
{
    Bytes file = sceneFile({fourFaces({chunk(idSmoothing, {u32(1), u32(2), u32(3), u32(4)})})});
    // The four masks are the last 16 bytes of the file, so cutting the end removes masks before
    // anything else.
    const size_t masksStart = file.size() - 16;
    // Starts 6 bytes before the masks, where the smoothing chunk's header begins, so cuts inside
    // the header are covered as well as the uncut file.
    for (size_t size = masksStart - 6; size <= file.size(); ++size) {
        loadCaptured(prefix(file, size));
        // Counts the masks that lie wholly inside the cut file: 7 bytes past the start gives 7 / 4
        // = 1, so just the first face keeps its mask. The test for a smaller size keeps the
        // unsigned subtraction from wrapping around.
        const size_t whole = size < masksStart ? 0 : (size - masksStart) / 4;
        for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(masks(*objects[0])[i], i < whole ? i + 1 : 0u) << size;
    }
}

TEST(Lights, OmniAndSpotlightRecords)
{
    Loaded loaded = loadCaptured(sceneFile({
        meshObject("before", {}),
        lightBlock("Omni01", 1, 2, 3,
                   {floatColour(1, 0.5f, 0.25f), chunk(idMultiplier, {f32(2)}), chunk(idAttenuation),
                    chunk(idInnerRange, {f32(10)}), chunk(idOuterRange, {f32(50)})}),
        lightBlock(
            "Spot01", 0, 0, 10,
            {chunk(idRgbByte, {raw({255, 0, 51})}), chunk(idLightOff), chunk(idSpotlight, {f32s({4, 5, 6, 20, 45})})}),
        lightBlock("Plain", 0, 0, 0, {}),
        meshObject("after", {}),
    }));
    // The designed messages: one line per Object Block, lights included, and nothing else.
    EXPECT_EQ(loaded.printed, "Reading Object Block(0) before\nReading Object Block(1) Omni01\n"
                              "Reading Object Block(1) Spot01\nReading Object Block(1) Plain\n"
                              "Reading Object Block(1) after\n");
    // Lights take no place in the object table. That is why the number in the messages stays at 1
    // from the first light through to "after".
    ASSERT_EQ(objectCount, 2);
    ASSERT_EQ(lightCount, 3);
    const LightRecord& omni = lights[0];
    EXPECT_STREQ(omni.name, "Omni01");
    EXPECT_EQ(omni.posX, 1.0);
    // The file's second and third axes are exchanged on reading: (1, 2, 3) is kept as (1, 3, 2).
    EXPECT_EQ(omni.posY, 3.0);
    EXPECT_EQ(omni.posZ, 2.0);
    EXPECT_EQ(omni.red, 1.0f);
    EXPECT_EQ(omni.green, 0.5f);
    EXPECT_EQ(omni.blue, 0.25f);
    EXPECT_EQ(omni.multiplier, 2.0f);
    // The attenuation chunk carries no data; its presence alone sets the flag, as the light-off
    // chunk does for the spotlight below.
    EXPECT_EQ(omni.attenuate, 1);
    EXPECT_EQ(omni.innerRange, 10.0f);
    EXPECT_EQ(omni.outerRange, 50.0f);
    EXPECT_EQ(omni.off, 0);
    EXPECT_EQ(omni.spot, 0);

    const LightRecord& spot = lights[1];
    EXPECT_EQ(spot.spot, 1);
    EXPECT_EQ(spot.off, 1);
    EXPECT_EQ(spot.red, 1.0f);
    EXPECT_EQ(spot.green, 0.0f);
    // Byte colours are scaled by 255, so 51 becomes 0.2, on the same scale as float colours.
    EXPECT_EQ(spot.blue, 51.0f / 255.0f);
    // The target goes through the same axis exchange as the position: (4, 5, 6) becomes (4, 6, 5).
    EXPECT_EQ(spot.targetX, 4.0);
    EXPECT_EQ(spot.targetY, 6.0);
    EXPECT_EQ(spot.targetZ, 5.0);
    EXPECT_EQ(spot.hotspot, 20.0f);
    EXPECT_EQ(spot.falloff, 45.0f);
    // The light before this one had attenuation, so this also shows that its settings do not carry
    // over to the next record.
    EXPECT_EQ(spot.attenuate, 0);

    // Without chunks of its own a light is white, multiplier 1, on.
    const LightRecord& plain = lights[2];
    EXPECT_EQ(plain.red + plain.green + plain.blue, 3.0f);
    EXPECT_EQ(plain.multiplier, 1.0f);
    EXPECT_EQ(plain.off, 0);
}

// Damaged light chunks: a value the chunk does not hold whole is not read.
TEST(Lights, DamagedSubChunks)
{
    struct Case {
        const char* what;
        Bytes part;
    };
    // A whole spotlight chunk holds five floats, 20 bytes; 16 bytes lack the last one. Two cases
    // place further bytes right after the chunk's stated end, so a reader that checked just the
    // file's end would find enough data and take a wrong value.
    const Case cases[] = {
        {"a spotlight chunk of 16 bytes", chunk(idSpotlight, {f32s({4, 5, 6, 20})})},
        {"a spotlight chunk of 16 bytes before 4 more of the file",
         chunkWithLength(idSpotlight, 6 + 16, {f32s({4, 5, 6, 20, 45})})},
        {"a multiplier of 2 bytes", chunk(idMultiplier, {u16(0x4000)})},
        {"a range of 3 bytes", chunk(idOuterRange, {raw({1, 2, 3})})},
        {"a colour of 8 bytes", chunk(idRgbFloat, {f32s({0, 0})})},
        {"a byte colour of 2 bytes", chunkWithLength(idRgbByte, 8, {raw({0, 0}), chunk(0x9999)})},
    };
    for (const Case& c : cases) {
        loadCaptured(sceneFile({lightBlock("L", 0, 0, 0, {c.part}), meshObject("m", {})}));
        ASSERT_EQ(lightCount, 1) << c.what;
        // The mesh after the damaged light must still be found, so the walk has to resume at the
        // right place.
        EXPECT_EQ(objectCount, 1) << c.what;
        const LightRecord& l = lights[0];
        // An incomplete spotlight chunk does not even mark the light as a spotlight.
        EXPECT_EQ(l.spot, 0) << c.what;
        EXPECT_EQ(l.multiplier, 1.0f) << c.what;
        EXPECT_EQ(l.outerRange, 0.0f) << c.what;
        EXPECT_EQ(l.red + l.green + l.blue, 3.0f) << c.what;
    }
    // Light chunks met outside a light change nothing and make no light.
    loadCaptured(sceneFile({chunk(idMultiplier, {f32(3)}), chunk(idLightOff),
                            chunk(idSpotlight, {f32s({1, 2, 3, 4, 5})}), chunk(idLight, {f32s({1, 2, 3})})}));
    EXPECT_EQ(lightCount, 0);
}

TEST(Lights, TableGrowsWithTheFile)
{
    Bytes blocks;
    // Name and x position both carry the index, so the last record can be told from any other once
    // the table has grown.
    for (int i = 0; i < 40; ++i) append(blocks, lightBlock("L" + std::to_string(i), float(i), 0, 0, {}));
    loadCaptured(sceneFile({blocks}));
    ASSERT_EQ(lightCount, 40);
    EXPECT_STREQ(lights[39].name, "L39");
    EXPECT_EQ(lights[39].posX, 39.0);
    EXPECT_EQ(objectCount, 0);
}

TEST(Surroundings, AmbientLightAndBackground)
{
    struct Case {
        const char* what;
        Bytes parts;
        float ambientR, backgroundG;
        int useBackground;
    };
    const Case cases[] = {
        {"none given", {}, 0, 0, 0},
        {"ambient as floats", chunk(idAmbientLight, {floatColour(0.25f, 0, 0)}), 0.25f, 0, 0},
        {"background as bytes, used",
         cat({chunk(idBackground, {chunk(idRgbByte, {raw({0, 255, 0})})}), chunk(idUseBackground)}), 0, 1, 1},
        {"background given, not used", chunk(idBackground, {floatColour(0, 0.5f, 0)}), 0, 0.5f, 0},
    };
    for (const Case& c : cases) {
        Loaded loaded = loadCaptured(sceneFile({c.parts}));
        EXPECT_EQ(loaded.printed, "") << c.what;
        EXPECT_EQ(surroundings.ambientR, c.ambientR) << c.what;
        EXPECT_EQ(surroundings.backgroundG, c.backgroundG) << c.what;
        // The case before the last sets this flag and the last expects 0, so a load must not
        // inherit surroundings from the previous one.
        EXPECT_EQ(surroundings.useBackground, c.useBackground) << c.what;
    }
}

TEST(Material, LightingValues)
{
    // These values sit in a percent chunk nested inside the chunk that names them, not directly in
    // it.
    auto percent = [](uint16_t id, uint16_t value) { return chunk(id, {chunk(idPercent, {u16(value)})}); };
    Loaded loaded = loadCaptured(sceneFile({materialBlock(
        "m", {chunk(idAmbient, {chunk(idRgbByte, {raw({10, 20, 30})})}),
              chunk(idDiffuse, {chunk(idRgbByte, {raw({1, 2, 3})})}), chunk(idSpecular, {floatColour(1, 0.5f, 2)}),
              percent(idShininess, 40), percent(idShininessStrength, 70),
              chunk(idTransparency, {chunk(idPercent, {u16(0)})}), percent(idSelfIllumination, 100),
              chunk(idShading, {u16(3)}), chunk(idTextureMap, {chunk(idPercent, {u16(55)})})})}));
    // The float specular colour still says so, as it always did.
    EXPECT_EQ(loaded.printed, "    Reading Material block: m\nYEAH!!!!!!!!!!!!!!!!1\n");
    const Material& m = materials[0];
    EXPECT_EQ(m.ambientR, 10);
    EXPECT_EQ(m.ambientB, 30);
    EXPECT_EQ(m.diffuseR, 1);
    EXPECT_EQ(m.specularR, 255);
    EXPECT_EQ(m.specularG, 127);  // 0.5 * 255, truncated
    EXPECT_EQ(m.specularB, 255);  // clamped
    EXPECT_EQ(m.shininess, 40);
    EXPECT_EQ(m.shininessStrength, 70);
    EXPECT_EQ(m.selfIllumination, 100);
    EXPECT_EQ(m.shading, 3);
    // The texture map's own percentage, 55, comes later in the same material; it must not end up
    // in this field.
    EXPECT_EQ(m.transparency, 0);

    // A shading chunk cut short keeps the type unknown.
    loadCaptured(sceneFile({materialBlock("m", {chunkWithLength(idShading, 7, {raw({2}), chunk(0x9999)})})}));
    // The stated length of 7 leaves one byte after the header, too few for the 16-bit type, so the
    // field stays at 0.
    EXPECT_EQ(materials[0].shading, 0);
}

TEST(LightNodes, LinkByNameAndReadTheirTracks)
{
    auto key = [](uint32_t frame, std::initializer_list<float> values) {
        return cat({u32(frame), u16(0), f32s(values)});
    };
    // The key count is taken from the list, so the count in the track's header always matches the
    // keys that follow.
    auto keys = [](uint16_t id, std::initializer_list<Bytes> list) {
        Bytes all = cat(list);
        return chunk(id, {u16(0), u32(0), u32(0), u32(uint32_t(list.size())), all});
    };
    auto node = [](const std::string& name) { return chunk(idNodeName, {cstr(name), u16s({0, 0, 0xFFFF})}); };
    // The names collide on purpose: a camera shares "Spot" with a light, and an object node asks
    // for "Omni", which is a light. Linking therefore has to go by the kind of node as well as by
    // its name.
    Bytes file = chunk(
        idMain,
        {chunk(idEditor, {lightBlock("Omni", 0, 0, 0, {}),
                          lightBlock("Spot", 0, 0, 0, {chunk(idSpotlight, {f32s({0, 0, 0, 10, 20})})}),
                          cameraObject("Spot", 50)}),
         chunk(idKeyframer,
               {chunk(0xB001, {node("$AMBIENT$"), keys(idColourKeys, {key(0, {0.1f, 0.2f, 0.3f})})}),
                chunk(nodePointLight, {node("Omni"), keys(idPositionKeys, {key(0, {1, 2, 3}), key(10, {4, 5, 6})}),
                                       keys(idColourKeys, {key(0, {1, 0, 0}), key(10, {0, 0, 1})})}),
                chunk(nodeSpotLight,
                      {node("Spot"), keys(idHotspotKeys, {key(0, {15})}), keys(idFalloffKeys, {key(0, {30})})}),
                chunk(nodePointLightTarget, {node("Spot"), keys(idPositionKeys, {key(0, {7, 8, 9})})}),
                chunk(nodeSpotLight, {node("Nobody")}), chunk(nodeObject, {node("Omni")})})});
    loadCaptured(file);
    ASSERT_EQ(nodeCount, 6);
    // Indexes into the light table, in node order. The spotlight and its target share light 1; the
    // ambient node, the unknown name and the object node get -1.
    const int16_t wanted[] = {-1, 0, 1, 1, -1, -1};
    for (int n = 0; n < 6; ++n) {
        EXPECT_EQ(nodes[n].light, wanted[n]) << n;
        EXPECT_EQ(nodes[n].link, -1) << n;  // light nodes link no object or camera
    }
    // Tracks are indexed by node, not by light: 0 is the ambient node, 1 the omni, 2 the spotlight
    // and 3 a target.
    EXPECT_EQ(colourTracks[0].keyCount, 1);
    // The file holds a float, so the expected value is 0.3f widened to double; a plain 0.3 would
    // not compare equal.
    EXPECT_EQ(colourTracks[0].first->vector.z, double(0.3f));  // colours keep their order
    EXPECT_EQ(positionTracks[1].keyCount, 2);
    EXPECT_EQ(positionTracks[1].first[1].vector.y, 6.0);  // positions are axis-exchanged
    EXPECT_EQ(colourTracks[1].first[1].vector.z, 1.0);
    EXPECT_EQ(hotspotTracks[2].first->scalar, 15.0f);
    EXPECT_EQ(falloffTracks[2].first->scalar, 30.0f);
    // Position keys under a target node are kept as a target track.
    EXPECT_EQ(targetTracks[3].keyCount, 1);
}
