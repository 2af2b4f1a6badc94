// Evaluation of scenes read from small generated files: what the reader leaves out or
// keeps, as the animation then sees it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/loop.h"
#include "render/faces.h"
#include "render/project.h"
#include "render_fixture.h"
#include "scene/animate.h"
#include "scene/reader.h"
#include "scene/scene.h"
#include "support/chunk_builder.h"

namespace {

constexpr uint16_t positionId = 0xB020;
constexpr uint16_t scaleId = 0xB022;

Bytes join(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes oneKeyTrack(uint16_t id, float x, float y, float z)
{
    return chunk(id, {u16(0), u32(0), u32(0), u32(1), u32(0), u16(0), f32s({x, y, z})});
}

Bytes triangleBlock(const std::string& name)
{
    return chunk(0x4000, {cstr(name), chunk(0x4100, {chunk(0x4110, {u16(3), f32s({0, 0, 0, 1, 0, 0, 0, 1, 0})}),
                                                     chunk(0x4120, {u16(1), u16s({0, 1, 2, 0})})})});
}

Bytes cameraBlock(const std::string& name)
{
    return chunk(0x4000, {cstr(name), chunk(0x4700, {f32s({1, 2, 3, 4, 5, 6, 0, 50})})});
}

Bytes nodeName(const std::string& name, uint16_t parent = 0xFFFF)
{
    return chunk(0xB010, {cstr(name), u16s({0, 0, parent})});
}

struct Loaded {
    std::string printed;
};

Loaded loadFile(const std::vector<Bytes>& meshParts, const std::vector<Bytes>& nodeChunks)
{
    Bytes file = chunk(0x4D4D, {chunk(0x3D3D, {join(meshParts)}), chunk(0xB000, {join(nodeChunks)})});
    releaseScene();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(loadSceneFromMemory(file.data(), file.size()));
    return Loaded{testing::internal::GetCapturedStdout()};
}

// A node without position or scale keys is not moved, or keeps unit scale; the scene
// still plays, and loading names the node in one line.
TEST(MissingTracks, ObjectNodesFallBackWithOneWarning)
{
    struct Case {
        const char* what;
        bool position, scale;
        float move[3];    // expected translation, engine axes
        float factor[3];  // expected diagonal
        const char* warning;
    };
    const Case cases[] = {
        {"both", true, true, {5, 7, 6}, {2, 4, 3}, ""},
        {"no position", false, true, {0, 0, 0}, {2, 4, 3}, "Node box has no position keys: it is not moved\n"},
        {"no scale", true, false, {5, 7, 6}, {1, 1, 1}, "Node box has no scale keys: it keeps unit scale\n"},
        {"neither",
         false,
         false,
         {0, 0, 0},
         {1, 1, 1},
         "Node box has no position and no scale keys: it is not moved and keeps unit scale\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Bytes> node{nodeName("box")};
        if (c.position) node.push_back(oneKeyTrack(positionId, 5, 6, 7));
        if (c.scale) node.push_back(oneKeyTrack(scaleId, 2, 3, 4));
        Loaded loaded = loadFile({triangleBlock("box")}, {chunk(0xB002, {join(node)})});
        std::string warnings;
        for (size_t at = loaded.printed.find("Node "); at != std::string::npos;
             at = loaded.printed.find("Node ", at + 1))
            warnings += loaded.printed.substr(at, loaded.printed.find('\n', at) + 1 - at);
        EXPECT_EQ(warnings, c.warning);

        currentFrame = 3.0f;
        animateScene();
        const Matrix34& t = objects[0]->transform;
        for (int r = 0; r < 3; ++r) {
            EXPECT_FLOAT_EQ(t.m[r][3], c.move[r]);
            EXPECT_FLOAT_EQ(t.m[r][r], c.factor[r]);
        }
    }
    releaseScene();
}

// A camera and its target without position keys keep what the Camera chunk gives.
TEST(MissingTracks, CameraNodesKeepTheFilesCamera)
{
    Loaded loaded =
        loadFile({cameraBlock("cam")}, {chunk(0xB003, {nodeName("cam")}), chunk(0xB004, {nodeName("cam")})});
    EXPECT_NE(loaded.printed.find("Node cam has no position keys: the camera stays where the file puts it\n"),
              std::string::npos);
    EXPECT_NE(loaded.printed.find("Node cam has no target keys: the camera keeps the target the file gives it\n"),
              std::string::npos);
    currentFrame = 1.0f;
    animateScene();
    ASSERT_EQ(cameraCount, 1);
    EXPECT_DOUBLE_EQ(cameras[0].posX, 1);
    EXPECT_DOUBLE_EQ(cameras[0].posY, 3);
    EXPECT_DOUBLE_EQ(cameras[0].posZ, 2);
    EXPECT_DOUBLE_EQ(cameras[0].targetX, 4);
    EXPECT_DOUBLE_EQ(cameras[0].targetY, 6);
    EXPECT_DOUBLE_EQ(cameras[0].targetZ, 5);
    releaseScene();
}

// A morph track that cannot morph leaves the node's own mesh in its shape: one key naming
// the mesh itself, or two keys of which one names a mesh with too few vertices.
TEST(MorphTracks, ATrackThatCannotMorphLeavesTheMeshAsItIs)
{
    auto morphKey = [](uint32_t frame, const std::string& target) { return cat({u32(frame), u16(0), cstr(target)}); };
    auto morphTrack = [](const std::vector<Bytes>& keys) {
        return chunk(0xB026, {u16(0), u32(0), u32(0), u32(uint32_t(keys.size())), join(keys)});
    };
    struct Case {
        const char* what;
        std::vector<Bytes> keys;
    };
    const Case cases[] = {
        {"one key naming its own mesh", {morphKey(0, "box")}},
        {"a second key naming a smaller mesh", {morphKey(0, "box"), morphKey(10, "dot")}},
    };
    Bytes dot = chunk(0x4000, {cstr("dot"), chunk(0x4100, {chunk(0x4110, {u16(1), f32s({9, 9, 9})})})});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadFile({triangleBlock("box"), dot}, {chunk(0xB002, {nodeName("box"), oneKeyTrack(positionId, 0, 0, 0),
                                                              oneKeyTrack(scaleId, 1, 1, 1), morphTrack(c.keys)})});
        ASSERT_EQ(objects[0]->role, roleMorphing);
        bindFrameVertices();
        ASSERT_NE(objects[0]->morph, nullptr);
        currentFrame = 5.0f;
        animateScene();
        for (uint32_t i = 0; i < objects[0]->vertexCount; ++i) {
            const MeshVertex& v = objects[0]->vertices[i];
            const MorphVertex& m = objects[0]->morph[i];
            EXPECT_EQ(m.morphX, v.localX);
            EXPECT_EQ(m.morphY, v.localY);
            EXPECT_EQ(m.morphZ, v.localZ);
        }
        EXPECT_EQ(objects[0]->morph[1].morphX, 1.0);
    }
    releaseScene();
}

// The runs of the node evaluation a frame needs: one, and one more for every parent that
// comes after its child along a chain; a cycle stops at the cap.
TEST(SettlingPasses, OneMoreForEveryParentAfterItsChild)
{
    struct Case {
        std::vector<uint16_t> parents;  // 0xFFFF for none
        int32_t passes;
    };
    const Case cases[] = {
        {{}, 1},
        {{0xFFFF, 0, 1}, 1},
        {{1, 0xFFFF}, 2},
        {{1, 2, 0xFFFF}, 3},
        {{0xFFFF, 2, 0, 0xFFFF}, 2},
        {{9}, 1},  // a parent beyond the nodes counts as none
        {{1, 0}, maxSettlingPasses},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.parents));
        std::vector<Bytes> keyframer;
        for (uint16_t parent : c.parents) keyframer.push_back(chunk(0xB002, {nodeName("$$$DUMMY", parent)}));
        loadFile({}, keyframer);
        EXPECT_EQ(settlingPasses(), c.passes);
    }
    releaseScene();
}

// A mesh whose parent node comes after it in the file: the offline frame still shows the
// parent where it is at that frame, drawn alone as inside a sequence.
struct ParentAfterChild : RenderFixture {
    std::vector<uint32_t> pixels;
};

TEST_F(ParentAfterChild, FrameAloneTakesTheParentAtThatFrame)
{
    pixels.assign(640 * 480, 0);
    FrameBuffer = pixels.data();
    Bytes moving = chunk(
        0xB020, {u16(0), u32(0), u32(0), u32(2), u32(0), u16(0), f32s({0, 0, 0}), u32(10), u16(0), f32s({10, 0, 0})});
    loadFile({triangleBlock("box")},
             {chunk(0xB002, {nodeName("box", 1), oneKeyTrack(positionId, 0, 0, 0), oneKeyTrack(scaleId, 1, 1, 1)}),
              chunk(0xB002, {nodeName("$$$DUMMY"), moving, oneKeyTrack(scaleId, 1, 1, 1)})});
    buildRenderFaces();
    ASSERT_EQ(settlingPasses(), 2);
    currentFrame = 5.0f;
    drawFrameSceneFirst(frameSettings, settlingPasses());
    EXPECT_FLOAT_EQ(objects[0]->transform.m[0][3], 5.0f);
    EXPECT_FLOAT_EQ(objects[0]->transform.m[0][0], 1.0f);
    releaseScene();
}

}  // namespace
