// The keyframer chunks read from small scenes built in the test: nodes and their links,
// instance copies, pivots, the frame range and every kind of key track, whole and cut.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "scene/keyframer.h"
#include "scene/reader.h"
#include "scene/scene.h"
#include "support/chunk_builder.h"

namespace {

constexpr uint16_t mainId = 0x4D4D;
constexpr uint16_t meshId = 0x3D3D;
constexpr uint16_t objectId = 0x4000;
constexpr uint16_t triMeshId = 0x4100;
constexpr uint16_t vertexListId = 0x4110;
constexpr uint16_t faceListId = 0x4120;
constexpr uint16_t faceMaterialId = 0x4130;
constexpr uint16_t cameraId = 0x4700;
constexpr uint16_t materialId = 0xAFFF;
constexpr uint16_t materialNameId = 0xA000;
constexpr uint16_t keyframerId = 0xB000;
constexpr uint16_t framesId = 0xB008;
constexpr uint16_t nodeNameId = 0xB010;
constexpr uint16_t pivotId = 0xB013;
constexpr uint16_t positionId = 0xB020;
constexpr uint16_t rotationId = 0xB021;
constexpr uint16_t scaleId = 0xB022;
constexpr uint16_t fovId = 0xB023;
constexpr uint16_t rollId = 0xB024;
constexpr uint16_t morphId = 0xB026;
constexpr uint16_t hideId = 0xB029;
constexpr uint16_t colourId = 0xB025;
constexpr uint16_t hotspotId = 0xB027;
constexpr uint16_t falloffId = 0xB028;

Bytes join(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A mesh Object Block: vertices as file-axis triples, faces as corner-index triples.
Bytes meshBlock(const std::string& name, const std::vector<float>& xyz, const std::vector<uint16_t>& corners,
                const Bytes& faceExtra = {})
{
    std::vector<Bytes> vertices{u16(uint16_t(xyz.size() / 3))};
    for (float v : xyz) vertices.push_back(f32(v));
    std::vector<Bytes> faces{u16(uint16_t(corners.size() / 3))};
    for (size_t i = 0; i + 2 < corners.size(); i += 3)
        faces.push_back(u16s({corners[i], corners[i + 1], corners[i + 2], 0}));
    faces.push_back(faceExtra);
    return chunk(objectId, {cstr(name), chunk(triMeshId, {chunk(vertexListId, {join(vertices)}),
                                                          chunk(faceListId, {join(faces)})})});
}

Bytes emptyBlock(const std::string& name)
{
    return chunk(objectId, {cstr(name)});
}

Bytes cameraBlock(const std::string& name)
{
    return chunk(objectId, {cstr(name), chunk(cameraId, {f32s({0, 0, 0, 0, 1, 0, 0, 45})})});
}

Bytes nodeName(const std::string& name, uint16_t parent = 0xFFFF)
{
    return chunk(nodeNameId, {cstr(name), u16s({0, 0, parent})});
}

Bytes trackHeader(uint16_t flags, uint32_t count)
{
    return cat({u16(flags), u32(0), u32(0), u32(count)});
}

// Frame number and spline flags, then one float per set flag bit.
Bytes keyStart(uint32_t frame, uint16_t flags = 0, const std::vector<float>& splines = {})
{
    std::vector<Bytes> parts{u32(frame), u16(flags)};
    for (float v : splines) parts.push_back(f32(v));
    return join(parts);
}

Bytes vectorKey(uint32_t frame, float x, float y, float z)
{
    return cat({keyStart(frame), f32s({x, y, z})});
}

Bytes track(uint16_t id, uint16_t flags, uint32_t count, const std::vector<Bytes>& keys)
{
    return chunk(id, {trackHeader(flags, count), join(keys)});
}

Bytes track(uint16_t id, const std::vector<Bytes>& keys)
{
    return track(id, 0, uint32_t(keys.size()), keys);
}

Bytes sceneFile(const std::vector<Bytes>& meshParts, const std::vector<Bytes>& keyframerParts)
{
    return chunk(mainId, {chunk(meshId, {join(meshParts)}), chunk(keyframerId, {join(keyframerParts)})});
}

// A triangle with corners (0,0,0), (1,0,0), (0,1,0) in file axes.
Bytes triangle(const std::string& name)
{
    return meshBlock(name, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
}

std::vector<int16_t> frames(const KeyTrack& t)
{
    std::vector<int16_t> out;
    for (const TrackKey* k = t.first; k; k = k->next) out.push_back(k->frame);
    return out;
}

class KeyframerTest : public ::testing::Test {
protected:
    void SetUp() override { releaseScene(); }
    void TearDown() override { releaseScene(); }

    void load(const Bytes& file)
    {
        releaseScene();
        ASSERT_TRUE(loadSceneFromMemory(file.data(), file.size()));
    }
};

TEST_F(KeyframerTest, NodesOnOneMeshGetInstanceCopies)
{
    // A material so that a copied face material is visible: face 1 is "red".
    Bytes faceMaterial = chunk(faceMaterialId, {cstr("red"), u16(1), u16(1)});
    Bytes file = chunk(mainId, {chunk(meshId, {chunk(materialId, {chunk(materialNameId, {cstr("red")})}),
                                               meshBlock("box", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1},
                                                         {0, 1, 2, 0, 2, 3, 1, 2, 3}, faceMaterial),
                                               // A light leaves the table: the first copy takes the slot it gave up.
                                               chunk(objectId, {cstr("omni"), chunk(0x4600, {f32s({0, 0, 0})})})}),
                                chunk(keyframerId, {chunk(0xB002, {nodeName("box"), chunk(pivotId, {f32s({1, 2, 3})})}),
                                                    chunk(0xB002, {nodeName("box"), chunk(pivotId, {f32s({0, 0, 1})})}),
                                                    chunk(0xB002, {nodeName("box")})})});
    load(file);

    ASSERT_EQ(nodeCount, 3);
    ASSERT_EQ(objectCount, 3);
    EXPECT_EQ(nodes[0].link, 0);
    EXPECT_EQ(nodes[1].link, 1);
    EXPECT_EQ(nodes[2].link, 2);
    EXPECT_EQ(totalVertices, 12u);
    EXPECT_EQ(totalFaces, 9u);

    const MeshObject& source = *objects[0];
    EXPECT_EQ(source.claimed, 1);
    for (int c = 1; c <= 2; ++c) {
        SCOPED_TRACE(c);
        const MeshObject& copy = *objects[c];
        EXPECT_STREQ(copy.name, "box");
        EXPECT_EQ(copy.claimed, 1);
        EXPECT_EQ(copy.role, rolePlain);
        ASSERT_EQ(copy.vertexCount, 4u);
        ASSERT_EQ(copy.faceCount, 3u);
        for (uint32_t f = 0; f < 3; ++f) {
            const uint32_t corners[3] = {copy.faces[f].vertA, copy.faces[f].vertB, copy.faces[f].vertC};
            const uint32_t sourceCorners[3] = {source.faces[f].vertA, source.faces[f].vertB, source.faces[f].vertC};
            for (int k = 0; k < 3; ++k) {
                ASSERT_LT(corners[k], copy.vertexCount);
                EXPECT_EQ(corners[k], sourceCorners[k]);
            }
            EXPECT_EQ(copy.faceMaterials[f], f == 1 ? 0 : -1);
        }
    }
    // Vertex 1 is file (1, 0, 0). The first node's pivot (1, 2, 3) moved the source before
    // the copies were made, so both copies start from (0, -3, -2); the second node's pivot
    // (0, 0, 1) then moves its own copy only.
    EXPECT_DOUBLE_EQ(source.vertices[1].localX, 0);
    EXPECT_DOUBLE_EQ(source.vertices[1].localY, -3);
    EXPECT_DOUBLE_EQ(source.vertices[1].localZ, -2);
    EXPECT_DOUBLE_EQ(objects[1]->vertices[1].localY, -4);
    EXPECT_DOUBLE_EQ(objects[2]->vertices[1].localY, -3);
    EXPECT_DOUBLE_EQ(objects[2]->vertices[1].localZ, -2);
}

TEST_F(KeyframerTest, InstanceCopiesStayWithinTheBudget)
{
    // "quad" holds 2 faces and 4 vertices, "tri" 1 and 3: the meshes read hold 3 faces
    // and 7 vertices. Nodes in order: quad, tri (the meshes themselves), then quad, quad,
    // tri, tri (copies while they fit).
    struct Case {
        CopyBudget budget;
        std::vector<int16_t> links;
        uint32_t faces, vertices;
        const char* printed;
        uint64_t memoryLeft = 0;  // of a 1 MB memory budget; 0: no budget
    };
    const Case cases[] = {
        {{8000000, 8000000}, {0, 1, 2, 3, 4, 5}, 9, 21, ""},
        // In memory a quad copy takes 896 bytes, a tri copy 624: the second quad copy
        // would pass 1600 bytes, the first tri copy still fits.
        {{8000000, 8000000},
         {0, 1, 2, -1, 3, -1},
         6,
         14,
         "Instance copies past 1 MB of memory are dropped, the first for node quad\n",
         1600},
        // The second quad copy would make 7 faces; the first tri copy still fits.
        {{6, 100},
         {0, 1, 2, -1, 3, -1},
         6,
         14,
         "Instance copies past 6 faces or 100 vertices are dropped, the first for node quad\n"},
        {{100, 10},
         {0, 1, -1, -1, 2, -1},
         4,
         10,
         "Instance copies past 100 faces or 10 vertices are dropped, the first for node quad\n"},
        // Meshes that pass the budget on their own keep it; no copy is made.
        {{2, 100},
         {0, 1, -1, -1, -1, -1},
         3,
         7,
         "Instance copies past 2 faces or 100 vertices are dropped, the first for node quad\n"},
    };
    const CopyBudget saved = copyBudget;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        copyBudget = c.budget;
        memoryBudget = c.memoryLeft ? MemoryBudget{1 << 20, (1 << 20) - c.memoryLeft} : MemoryBudget{0, 0};
        std::vector<Bytes> keyframer;
        for (const char* name : {"quad", "tri", "quad", "quad", "tri", "tri"})
            keyframer.push_back(chunk(0xB002, {nodeName(name)}));
        testing::internal::CaptureStdout();
        load(sceneFile({meshBlock("quad", {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {0, 1, 2, 1, 3, 2}), triangle("tri")},
                       keyframer));
        std::string printed = testing::internal::GetCapturedStdout();
        copyBudget = saved;
        memoryBudget = MemoryBudget{0, 0};
        ASSERT_EQ(nodeCount, 6);
        for (int n = 0; n < 6; ++n) EXPECT_EQ(nodes[n].link, c.links[size_t(n)]) << "node " << n;
        EXPECT_EQ(totalFaces, c.faces);
        EXPECT_EQ(totalVertices, c.vertices);
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        EXPECT_EQ(printed.find("Instance copies", printed.find("Instance copies") + 1), std::string::npos) << printed;
    }
}

TEST_F(KeyframerTest, InstanceCopyOfAnEmptyMesh)
{
    load(sceneFile({emptyBlock("void")}, {chunk(0xB002, {nodeName("void")}),
                                          chunk(0xB002, {nodeName("void"), chunk(pivotId, {f32s({1, 1, 1})})})}));
    ASSERT_EQ(objectCount, 2);
    EXPECT_EQ(nodes[1].link, 1);
    const MeshObject& copy = *objects[1];
    EXPECT_EQ(copy.vertexCount, 0u);
    EXPECT_EQ(copy.faceCount, 0u);
    EXPECT_EQ(copy.vertices, nullptr);
    EXPECT_EQ(copy.faces, nullptr);
    EXPECT_EQ(totalVertices, 0u);
    EXPECT_EQ(totalFaces, 0u);
}

TEST_F(KeyframerTest, LinksByNodeKind)
{
    load(sceneFile(
        {triangle("box"), cameraBlock("cam"), cameraBlock("other"), cameraBlock("cam")},
        {chunk(0xB002, {nodeName("box")}), chunk(0xB002, {nodeName("ghost")}), chunk(0xB003, {nodeName("cam")}),
         chunk(0xB004, {nodeName("cam")}), chunk(0xB003, {nodeName("other")}), chunk(0xB001, {nodeName("box")}),
         chunk(0xB005, {nodeName("box")}), chunk(0xB006, {nodeName("box")}), chunk(0xB007, {nodeName("box")})}));
    struct Case {
        uint16_t kind;
        const char* name;
        int16_t link;
    };
    const Case cases[] = {
        {0xB002, "box", 0},  {0xB002, "ghost", -1}, {0xB003, "cam", 2},  {0xB004, "cam", 2},  {0xB003, "other", 1},
        {0xB001, "box", -1}, {0xB005, "box", -1},   {0xB006, "box", -1}, {0xB007, "box", -1},
    };
    ASSERT_EQ(nodeCount, 9);
    for (int n = 0; n < 9; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(nodes[n].kind, cases[n].kind);
        EXPECT_STREQ(nodes[n].name, cases[n].name);
        EXPECT_EQ(nodes[n].link, cases[n].link);
    }
    // Neither the dummy node nor the light and ambient nodes named "box" made a copy.
    EXPECT_EQ(objectCount, 1);
    EXPECT_EQ(totalFaces, 1u);
}

TEST_F(KeyframerTest, MeshesSharingANameAreAllClaimedByTheFirstNode)
{
    // The first node claims every unclaimed mesh of its name and links the last of them;
    // the second node then finds the first mesh claimed and gets a copy of it.
    load(sceneFile({triangle("twin"), meshBlock("twin", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 1, 2, 1, 2, 3})},
                   {chunk(0xB002, {nodeName("twin")}), chunk(0xB002, {nodeName("twin")})}));
    ASSERT_EQ(objectCount, 3);
    EXPECT_EQ(nodes[0].link, 1);
    EXPECT_EQ(objects[0]->claimed, 1);
    EXPECT_EQ(nodes[1].link, 2);
    EXPECT_EQ(objects[2]->faceCount, 1u);
    EXPECT_EQ(totalFaces, 4u);
}

TEST_F(KeyframerTest, LongNodeNameMatchesTheWholeObjectName)
{
    const std::string name = "a_rather_long_object_name_30ch";
    load(sceneFile({triangle(name)}, {chunk(0xB002, {nodeName(name)})}));
    EXPECT_EQ(nodes[0].link, 0);
    EXPECT_STREQ(nodes[0].name, name.substr(0, objectNameSize - 1).c_str());
    EXPECT_STREQ(objects[0]->name, name.substr(0, objectNameSize - 1).c_str());
}

// Names that differ only after the 21st character (where the printed name is cut) are
// different names for nodes, cameras and morph keys alike.
TEST_F(KeyframerTest, NamesLinkWhole)
{
    const std::string stem = "exported_object_name_";  // 21 characters
    const std::string one = stem + "one", two = stem + "two";
    ASSERT_EQ(stem.size(), size_t(objectNameSize - 1));

    load(sceneFile({triangle(one), triangle(two)}, {chunk(0xB002, {nodeName(two)}), chunk(0xB002, {nodeName(one)})}));
    ASSERT_EQ(objectCount, 2);  // no instance copy
    EXPECT_EQ(nodes[0].link, 1);
    EXPECT_EQ(nodes[1].link, 0);
    EXPECT_STREQ(objects[1]->name, stem.c_str());

    load(sceneFile({triangle(one), triangle(stem)}, {chunk(0xB002, {nodeName(stem)})}));
    EXPECT_EQ(nodes[0].link, 1);
    EXPECT_EQ(objects[0]->claimed, 0);

    load(sceneFile({cameraBlock(one), cameraBlock(two)},
                   {chunk(0xB003, {nodeName(one)}), chunk(0xB004, {nodeName(two)})}));
    ASSERT_EQ(cameraCount, 2);
    EXPECT_EQ(nodes[0].link, 0);
    EXPECT_EQ(nodes[1].link, 1);

    Bytes morph = track(morphId, {cat({keyStart(0), cstr(one)}), cat({keyStart(10), cstr(two)})});
    load(sceneFile({triangle(one), triangle(two), triangle(stem + "three")}, {chunk(0xB002, {nodeName(one), morph})}));
    EXPECT_EQ(morphTracks[0].first[0].morphTarget, 0);
    EXPECT_EQ(morphTracks[0].first[1].morphTarget, 1);
    EXPECT_EQ(objects[0]->role, roleMorphing);
    EXPECT_EQ(objects[1]->role, roleMorphTarget);
    EXPECT_EQ(objects[2]->role, rolePlain);
}

TEST_F(KeyframerTest, ParentIndex)
{
    struct Case {
        uint16_t stored;
        int16_t parent;
    };
    const Case cases[] = {{0xFFFF, -1}, {0, 0},         {5, 5},      {299, 299},
                          {300, 300},   {32766, 32766}, {32767, -1}, {0x8000, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        load(sceneFile({}, {chunk(0xB002, {nodeName("n", c.stored)})}));
        ASSERT_EQ(nodeCount, 1);
        EXPECT_EQ(nodes[0].parent, c.parent);
    }
}

TEST_F(KeyframerTest, PivotMovesOnlyTheLinkedMesh)
{
    // One vertex at file (1, 2, 3), engine (1, 3, 2). A pivot of file (0.5, 1, 2) moves it to
    // engine (0.5, 1, 1), and only through an object node that links it.
    Bytes pivot = chunk(pivotId, {f32s({0.5f, 1, 2})});
    struct Case {
        const char* what;
        std::vector<Bytes> keyframer;
        bool moved;
    };
    const Case cases[] = {
        {"object node", {chunk(0xB002, {nodeName("box"), pivot})}, true},
        {"camera node linking camera 0", {chunk(0xB003, {nodeName("cam"), pivot})}, false},
        {"dummy node", {chunk(0xB002, {nodeName("ghost"), pivot})}, false},
        {"before the first node", {pivot, chunk(0xB002, {nodeName("box")})}, false},
        {"cut short", {chunk(0xB002, {nodeName("box"), chunk(pivotId, {f32s({0.5f, 1})})})}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(sceneFile({meshBlock("box", {1, 2, 3}, {}), cameraBlock("cam")}, c.keyframer));
        const MeshVertex& v = objects[0]->vertices[0];
        EXPECT_DOUBLE_EQ(v.localX, c.moved ? 0.5 : 1);
        EXPECT_DOUBLE_EQ(v.localY, c.moved ? 1 : 3);
        EXPECT_DOUBLE_EQ(v.localZ, c.moved ? 1 : 2);
    }
}

TEST_F(KeyframerTest, FrameRange)
{
    // Each case follows a Frames chunk of 3 to 9; only the low 16 bits of a frame count.
    struct Case {
        Bytes contents;
        int16_t start, end;
    };
    const Case cases[] = {
        {cat({u32(0), u32(100)}), 0, 100},
        {cat({u32(0x00010005), u32(0xFFFF0064)}), 5, 100},
        {cat({u32(0xFFFF), u32(0x8000)}), -1, -32768},
        {u32(7), 3, 9},  // cut short: nothing changes
    };
    for (const Case& c : cases) {
        load(sceneFile({}, {chunk(framesId, {u32(3), u32(9)}), chunk(framesId, {c.contents})}));
        EXPECT_EQ(startFrame, c.start);
        EXPECT_EQ(endFrame, c.end);
    }
}

TEST_F(KeyframerTest, PositionKeysGoByNodeKind)
{
    struct Case {
        uint16_t kind;
        bool target;
    };
    const Case cases[] = {{0xB001, false}, {0xB002, false}, {0xB003, false}, {0xB004, true},
                          {0xB005, false}, {0xB006, true},  {0xB007, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        load(sceneFile({}, {chunk(c.kind, {nodeName("n"), track(positionId, {vectorKey(4, 1, 2, 3)})})}));
        const KeyTrack& filled = c.target ? targetTracks[0] : positionTracks[0];
        const KeyTrack& empty = c.target ? positionTracks[0] : targetTracks[0];
        EXPECT_EQ(empty.keyCount, 0);
        ASSERT_EQ(filled.keyCount, 1);
        const TrackKey& key = *filled.first;
        EXPECT_EQ(key.frame, 4);
        EXPECT_EQ(key.vector.x, 1);
        EXPECT_EQ(key.vector.y, 3);
        EXPECT_EQ(key.vector.z, 2);
        EXPECT_EQ(key.value[0], 0);
        EXPECT_EQ(key.value[1], 1);
        EXPECT_EQ(key.value[2], 3);
        EXPECT_EQ(key.value[3], 2);
    }
}

TEST_F(KeyframerTest, SplineFlagsAndValues)
{
    // The first key carries the case's spline values; the key after it must still read
    // (4, 5, 6) at frame 10, which shows every float was consumed.
    struct Case {
        uint16_t flags;
        std::vector<float> values;
        float tension, continuity, bias, easeTo, easeFrom;
    };
    const Case cases[] = {
        {0x0000, {}, 0, 0, 0, 0, 0},
        {0x0021, {0.5f, 9}, 0.5f, 0, 0, 0, 0},
        {0x001F, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f},
        {0x0014, {0.3f, 0.5f}, 0, 0, 0.3f, 0, 0.5f},
        {0xFFE0, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 0, 0, 0, 0, 0},
        {0xFFFF, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Bytes first = cat({keyStart(0, c.flags, c.values), f32s({1, 2, 3})});
        load(sceneFile({}, {chunk(0xB002, {nodeName("n"), track(scaleId, {first, vectorKey(10, 4, 5, 6)})})}));
        const KeyTrack& t = scaleTracks[0];
        ASSERT_EQ(t.keyCount, 2);
        const TrackKey& k = t.first[0];
        EXPECT_EQ(k.tension, c.tension);
        EXPECT_EQ(k.continuity, c.continuity);
        EXPECT_EQ(k.bias, c.bias);
        EXPECT_EQ(k.easeTo, c.easeTo);
        EXPECT_EQ(k.easeFrom, c.easeFrom);
        EXPECT_EQ(k.vector.x, 1);
        EXPECT_EQ(t.first[1].frame, 10);
        EXPECT_EQ(t.first[1].vector.x, 4);
        EXPECT_EQ(t.first[1].vector.y, 6);
        EXPECT_EQ(t.first[1].vector.z, 5);
    }
}

TEST_F(KeyframerTest, LoopFlag)
{
    struct Case {
        uint16_t flags;
        uint16_t loop;
    };
    const Case cases[] = {{0x0000, 0}, {0x0001, 1}, {0x0002, 1}, {0x0003, 1}, {0x0004, 0}, {0x8008, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        load(sceneFile({}, {chunk(0xB003, {nodeName("c"), track(rollId, c.flags, 1, {cat({keyStart(0), f32(5)})})})}));
        EXPECT_EQ(rollTracks[0].loop, c.loop);
    }
}

TEST_F(KeyframerTest, RotationKeysCarryWholeRunningAngles)
{
    struct Case {
        float angle;
        float running[3];
    };
    const Case cases[] = {{1.5f, {1, 2, 3}}, {0.4f, {0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        std::vector<Bytes> keys;
        for (uint32_t i = 0; i < 3; ++i)
            keys.push_back(cat({keyStart(i * 10), f32s({c.angle, 0, 0, 1})}));  // file z axis
        load(sceneFile({}, {chunk(0xB002, {nodeName("n"), track(rotationId, keys)})}));
        const KeyTrack& t = rotationTracks[0];
        ASSERT_EQ(t.keyCount, 3);
        for (int i = 0; i < 3; ++i) {
            const TrackKey& k = t.first[i];
            EXPECT_EQ(k.value[0], c.running[i]);
            // The file's z axis is the engine's y axis.
            EXPECT_EQ(k.value[1], 0);
            EXPECT_EQ(k.value[2], 1);
            EXPECT_EQ(k.value[3], 0);
        }
        // The last orientation is the product of the three turns about one axis.
        const Quat& q = t.first[2].orientation;
        EXPECT_NEAR(q.w, std::cos(1.5 * c.angle), 1e-6);
        EXPECT_NEAR(std::fabs(q.y), std::fabs(std::sin(1.5 * c.angle)), 1e-6);
    }
}

TEST_F(KeyframerTest, FovAndRollKeys)
{
    load(sceneFile(
        {}, {chunk(0xB003, {nodeName("c"), track(fovId, {cat({keyStart(0), f32(45)}), cat({keyStart(20), f32(60)})}),
                            track(rollId, {cat({keyStart(5), f32(-10)})})})}));
    ASSERT_EQ(fovTracks[0].keyCount, 2);
    EXPECT_EQ(fovTracks[0].first[1].scalar, 60);
    EXPECT_EQ(fovTracks[0].first[1].value[1], 60);
    EXPECT_EQ(fovTracks[0].first[1].value[0], 0);
    EXPECT_EQ(fovTracks[0].lastFrame, 20);
    ASSERT_EQ(rollTracks[0].keyCount, 1);
    EXPECT_EQ(rollTracks[0].first[0].scalar, -10);
    EXPECT_EQ(rollTracks[0].first[0].frame, 5);
}

TEST_F(KeyframerTest, MorphKeysSetTargetsAndRoles)
{
    auto morphKey = [](uint32_t frame, const char* name) { return cat({keyStart(frame), cstr(name)}); };
    std::vector<Bytes> meshes{triangle("body"), triangle("smile"), triangle("frown"), triangle("stranger"),
                              cameraBlock("cam")};
    std::vector<Bytes> keys{morphKey(0, "body"), morphKey(10, "smile"), morphKey(20, "frown"), morphKey(30, "nobody")};

    load(sceneFile(meshes, {chunk(0xB002, {nodeName("body"), track(morphId, keys)})}));
    const KeyTrack& t = morphTracks[0];
    ASSERT_EQ(t.keyCount, 4);
    EXPECT_EQ(t.first[0].morphTarget, 0);
    EXPECT_EQ(t.first[1].morphTarget, 1);
    EXPECT_EQ(t.first[2].morphTarget, 2);
    EXPECT_EQ(t.first[3].morphTarget, -1);  // names no object: the morphing skips it
    EXPECT_EQ(objects[0]->role, roleMorphing);
    EXPECT_EQ(objects[1]->role, roleMorphTarget);
    EXPECT_EQ(objects[2]->role, roleMorphTarget);
    EXPECT_EQ(objects[3]->role, rolePlain);

    // A camera node's link is a camera index: camera 0 is not object 0.
    load(sceneFile(meshes, {chunk(0xB003, {nodeName("cam"), track(morphId, {morphKey(0, "body")})})}));
    EXPECT_EQ(nodes[0].link, 0);
    EXPECT_EQ(objects[0]->role, roleMorphTarget);
}

TEST_F(KeyframerTest, TrackContentsAsTheyCome)
{
    struct Case {
        const char* what;
        std::vector<Bytes> tracks;
        std::vector<int16_t> frames;
    };
    const Case cases[] = {
        {"no keys", {track(positionId, {})}, {}},
        {"frames out of order are kept in file order",
         {track(positionId, {vectorKey(10, 0, 0, 0), vectorKey(5, 0, 0, 0), vectorKey(20, 0, 0, 0)})},
         {10, 5, 20}},
        {"frame's high half dropped", {track(positionId, {vectorKey(0x0003FFFE, 0, 0, 0)})}, {-2}},
        {"count larger than the keys there",
         {track(positionId, 0, 5, {vectorKey(1, 0, 0, 0), vectorKey(2, 0, 0, 0)})},
         {1, 2}},
        {"count with a high half", {track(positionId, 0, 0x00010001, {vectorKey(1, 0, 0, 0)})}, {1}},
        {"a second track replaces the first",
         {track(positionId, {vectorKey(1, 0, 0, 0), vectorKey(2, 0, 0, 0)}),
          track(positionId, {vectorKey(7, 0, 0, 0)})},
         {7}},
        {"a second track without a key count leaves the first",
         {track(positionId, {vectorKey(1, 0, 0, 0)}), chunk(positionId, {u16(0), u32(0), u32(0)})},
         {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Bytes> parts{nodeName("n")};
        parts.insert(parts.end(), c.tracks.begin(), c.tracks.end());
        load(sceneFile({}, {chunk(0xB002, {join(parts)})}));
        const KeyTrack& t = positionTracks[0];
        EXPECT_EQ(frames(t), c.frames);
        EXPECT_EQ(t.keyCount, c.frames.size());
        if (c.frames.empty())
            EXPECT_EQ(t.first, nullptr);
        else
            EXPECT_EQ(t.lastFrame, c.frames.back());
    }
}

// Each kind of track, cut by the end of the file at every byte after an earlier complete
// track of the same kind: a cut before the key count leaves the earlier track, a later
// cut replaces it with the keys that are there whole.
TEST_F(KeyframerTest, TracksCutAtEveryByte)
{
    struct Case {
        uint16_t id;
        KeyTrack* const* table;  // the table moves as it grows
        size_t countEnd;         // bytes of the header up to which the earlier track survives
        std::vector<Bytes> keys;
    };
    const Case cases[] = {
        {positionId,
         &positionTracks,
         12,
         {vectorKey(0, 1, 2, 3), cat({keyStart(10, 0x0003, {0.1f, 0.2f}), f32s({4, 5, 6})}), vectorKey(20, 7, 8, 9)}},
        {rotationId,
         &rotationTracks,
         12,
         {cat({keyStart(0), f32s({1, 0, 0, 1})}), cat({keyStart(10, 0x0020, {3}), f32s({1, 0, 1, 0})})}},
        {scaleId, &scaleTracks, 12, {vectorKey(0, 1, 1, 1), vectorKey(10, 2, 2, 2)}},
        {fovId, &fovTracks, 12, {cat({keyStart(0), f32(40)}), cat({keyStart(10, 0x0001, {0.5f}), f32(50)})}},
        {rollId, &rollTracks, 12, {cat({keyStart(0), f32(1)}), cat({keyStart(10), f32(2)})}},
        {morphId, &morphTracks, 12, {cat({keyStart(0), cstr("box")}), cat({keyStart(10, 0x0004, {1}), cstr("box")})}},
        {hideId, &hideTracks, 14, {keyStart(0), keyStart(10, 0x0003, {0.5f, 0.25f}), keyStart(20)}},
        {colourId, &colourTracks, 12, {vectorKey(0, 1, 0, 0), cat({keyStart(10, 0x0002, {0.5f}), f32s({0, 1, 0})})}},
        {hotspotId, &hotspotTracks, 12, {cat({keyStart(0), f32(20)}), cat({keyStart(10), f32(30)})}},
        {falloffId, &falloffTracks, 12, {cat({keyStart(0), f32(40)}), cat({keyStart(10, 0x0010, {1}), f32(50)})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Bytes earlier = track(c.id, {c.id == hideId       ? keyStart(99)
                                     : c.id == morphId    ? cat({keyStart(99), cstr("box")})
                                     : c.id == rotationId ? cat({keyStart(99), f32s({0, 0, 0, 1})})
                                     : (c.id == fovId || c.id == rollId || c.id == hotspotId || c.id == falloffId)
                                         ? cat({keyStart(99), f32(0)})
                                         : vectorKey(99, 0, 0, 0)});
        Bytes cut = track(c.id, c.keys);
        Bytes file = sceneFile({triangle("box")}, {chunk(0xB002, {nodeName("box"), earlier, cut})});
        size_t cutStart = file.size() - cut.size();
        std::vector<size_t> keyEnds;
        size_t end = cutStart + 6 + 14;
        for (const Bytes& k : c.keys) keyEnds.push_back(end += k.size());

        for (size_t size = cutStart; size <= file.size(); ++size) {
            SCOPED_TRACE(size - cutStart);
            load(prefix(file, size));
            const KeyTrack& t = (*c.table)[0];
            if (size < cutStart + 6 + c.countEnd) {
                ASSERT_EQ(frames(t), std::vector<int16_t>{99});
                continue;
            }
            size_t whole = 0;
            while (whole < keyEnds.size() && keyEnds[whole] <= size) ++whole;
            ASSERT_EQ(t.keyCount, whole);
            ASSERT_EQ(frames(t).size(), whole);
            for (size_t i = 0; i < whole; ++i) EXPECT_EQ(t.first[i].frame, int16_t(i * 10));
        }
    }
}

// The chunk's own end bounds the keys as the file's end does: a key count that runs past
// the chunk does not read the chunk that follows as a key.
TEST_F(KeyframerTest, KeysStopAtTheChunkEnd)
{
    Bytes contents = cat({trackHeader(0, 3), vectorKey(0, 1, 2, 3), vectorKey(10, 4, 5, 6)});
    Bytes shortTrack = chunkWithLength(positionId, uint32_t(6 + contents.size()), {contents});
    Bytes scale = track(scaleId, {vectorKey(30, 1, 1, 1)});
    load(sceneFile({}, {chunk(0xB002, {nodeName("n"), shortTrack, scale})}));
    EXPECT_EQ(frames(positionTracks[0]), (std::vector<int16_t>{0, 10}));
    EXPECT_EQ(frames(scaleTracks[0]), std::vector<int16_t>{30});
}

// Hide keys carry no value, but their spline flags announce values as in every other
// track: those are read and dropped, so the next key's frame is not taken from a float.
TEST_F(KeyframerTest, HideKeys)
{
    struct Case {
        const char* what;
        std::vector<Bytes> keys;
        std::vector<int16_t> frames;
    };
    const Case cases[] = {
        {"no flags, high frame half dropped", {keyStart(10), keyStart(0x00010014), keyStart(30)}, {10, 20, 30}},
        {"tension and ease from", {keyStart(10), keyStart(20, 0x0011, {0.5f, 1.0f}), keyStart(30)}, {10, 20, 30}},
        {"every bit", {keyStart(10, 0xFFFF, std::vector<float>(16, 7.0f)), keyStart(20)}, {10, 20}},
        {"values cut by the chunk end", {keyStart(10), keyStart(20, 0x0003, {0.5f})}, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(sceneFile({}, {chunk(0xB002, {nodeName("n"), track(hideId, 0x0003, uint32_t(c.keys.size()), c.keys)})}));
        const KeyTrack& t = hideTracks[0];
        EXPECT_EQ(frames(t), c.frames);
        EXPECT_EQ(t.lastFrame, c.frames.back());
        for (const TrackKey* k = t.first; k; k = k->next) EXPECT_EQ(k->tension, 0);
    }
}

TEST_F(KeyframerTest, ChunksWithoutANode)
{
    // Tracks and a pivot before the first node, and a node name cut before its parent
    // index: the first are dropped, the chunks after the cut name go to the node before.
    Bytes cutName = chunk(nodeNameId, {cstr("second"), u16(0)});
    load(sceneFile({triangle("box")}, {track(positionId, {vectorKey(1, 0, 0, 0)}), track(hideId, {keyStart(1)}),
                                       chunk(pivotId, {f32s({5, 5, 5})}), chunk(0xB002, {nodeName("box")}),
                                       chunk(0xB002, {cutName, track(positionId, {vectorKey(8, 0, 0, 0)})})}));
    ASSERT_EQ(nodeCount, 1);
    EXPECT_EQ(frames(positionTracks[0]), std::vector<int16_t>{8});
    EXPECT_EQ(hideTracks[0].keyCount, 0);
    EXPECT_DOUBLE_EQ(objects[0]->vertices[1].localX, 1);
}

// A scene larger than any fixed table: 400 meshes, each driven by its own node with a
// position key, and 400 more nodes on mesh 0 making instance copies. Everything loads.
TEST_F(KeyframerTest, TablesGrowWithTheFile)
{
    std::vector<Bytes> meshes, keyframer;
    for (int i = 0; i < 400; ++i) {
        meshes.push_back(triangle("o" + std::to_string(i)));
        keyframer.push_back(chunk(
            0xB002, {nodeName("o" + std::to_string(i)), track(positionId, {vectorKey(uint32_t(i), float(i), 0, 0)})}));
    }
    for (int i = 0; i < 400; ++i) keyframer.push_back(chunk(0xB002, {nodeName("o0", 0)}));
    testing::internal::CaptureStdout();
    load(sceneFile(meshes, keyframer));
    std::string printed = testing::internal::GetCapturedStdout();

    ASSERT_EQ(nodeCount, 800);
    ASSERT_EQ(objectCount, 800);
    EXPECT_EQ(printed.find("table full"), std::string::npos);
    for (int i = 0; i < 400; ++i) {
        EXPECT_EQ(nodes[i].link, i);
        EXPECT_EQ(objects[i]->claimed, 1);
        ASSERT_EQ(frames(positionTracks[i]), std::vector<int16_t>{int16_t(i)});
        EXPECT_EQ(positionTracks[i].first->vector.x, i);
    }
    EXPECT_EQ(nodes[799].link, 799);
    EXPECT_EQ(nodes[799].parent, 0);
    EXPECT_STREQ(objects[799]->name, "o0");
    EXPECT_EQ(totalFaces, 800u);
}

// Only the 16-bit indices bound the tables. Meshes "m" and "n", then one node on "m" more
// than the node table can hold: node 0 links "m", the next ones copies of it, until the
// object table is at its ceiling and the last node that fits drives nothing. The node past
// the ceiling is dropped with its track, and the last node kept keeps its own track.
TEST_F(KeyframerTest, TablesStopAtTheirCeiling)
{
    std::vector<Bytes> keyframer;
    for (int i = 0; i < tableCeiling; ++i)
        keyframer.push_back(chunk(0xB002, {nodeName("m"), track(positionId, {vectorKey(uint32_t(i), 0, 0, 0)})}));
    keyframer.push_back(chunk(
        0xB002, {nodeName("n"), track(positionId, {vectorKey(7777, 0, 0, 0)}), chunk(pivotId, {f32s({1, 1, 1})})}));
    testing::internal::CaptureStdout();
    load(sceneFile({triangle("m"), triangle("n")}, keyframer));
    testing::internal::GetCapturedStdout();

    constexpr int last = tableCeiling - 1;
    EXPECT_EQ(nodeCount, tableCeiling);
    EXPECT_EQ(objectCount, tableCeiling);
    EXPECT_EQ(nodes[0].link, 0);
    EXPECT_EQ(nodes[1].link, 2);
    EXPECT_EQ(nodes[last - 1].link, last);
    EXPECT_EQ(nodes[last].link, -1);
    EXPECT_EQ(objects[1]->claimed, 0);  // "n": its node was dropped
    EXPECT_DOUBLE_EQ(objects[1]->vertices[1].localX, 1);
    EXPECT_EQ(totalFaces, uint32_t(tableCeiling));
    EXPECT_EQ(frames(positionTracks[last]), std::vector<int16_t>{int16_t(last)});
}

}  // namespace
