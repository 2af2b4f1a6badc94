// The track dump on a small scene: exact text at a frame inside the animation and at a
// frame before it, where nothing may be evaluated and the program must go on.
#include <gtest/gtest.h>

#include <string>

#include "app/trackdump.h"
#include "scene/reader.h"
#include "scene/scene.h"
#include "support/chunk_builder.h"

namespace {

// The two zero words come before the parent index, which is the last word of the chunk. A parent
// of 0xFFFF comes out of the dump as -1, and 0 means the first node of the file.
Bytes nodeName(const std::string& name, uint16_t parent)
{
    return chunk(0xB010, {cstr(name), u16s({0, 0, parent})});
}

// The eight zero bytes fill the gap between flags and key count. The count must equal the number
// of keys the caller appends, since nothing here checks it. Flags 3 show as loop 1 in the expected
// text, flags 0 as loop 0.
Bytes trackHeader(uint16_t flags, uint32_t keys)
{
    return cat({u16(flags), u32(0), u32(0), u32(keys)});
}

// Only the frame and a zero flag word are written, so no spline terms follow and the caller puts
// the key's value straight after. A hide key has no value and is complete as it stands.
Bytes key(uint32_t frame)
{
    return cat({u32(frame), u16(0)});
}

// Box, camera "cam", camera target, a dummy child of the box and a light whose parent
// index lies outside the node table, with a colour track.
Bytes dumpScene()
{
    // One vertex at the origin is enough, as the dump prints no geometry; the mesh is there so
    // that the box node has an object to link to.
    Bytes box = chunk(0x4000, {cstr("box"), chunk(0x4100, {chunk(0x4110, {u16(1), f32s({0, 0, 0})})})});
    Bytes cam = chunk(0x4000, {cstr("cam"), chunk(0x4700, {f32s({0, 0, 0, 0, 1, 0, 0, 45})})});
    // Position is halfway between its two keys at frame 5: (5, 10, 15) in the file's axes, printed
    // as 5 15 10 because y and z change places. Scale 1 2 1 becomes 1 1 2 in the same way.
    // Rotation is stored as an angle and an axis, so angle 0 prints as the quaternion 1 0 0 0. The
    // hide keys at 2 and 8 switch the state, which leaves the box hidden at frame 5.
    Bytes boxNode =
        chunk(0xB002, {nodeName("box", 0xFFFF),
                       chunk(0xB020, {trackHeader(0, 2), key(0), f32s({0, 0, 0}), key(10), f32s({10, 20, 30})}),
                       chunk(0xB021, {trackHeader(0, 1), key(0), f32s({0, 0, 0, 1})}),
                       chunk(0xB022, {trackHeader(0, 1), key(0), f32s({1, 2, 1})}),
                       chunk(0xB029, {trackHeader(0, 2), key(2), key(8)})});
    // The roll track is the one with non-zero flags, so it alone covers the loop 1 output. With a
    // single key in each track, the value at frame 5 is that key's own.
    Bytes camNode = chunk(0xB003, {nodeName("cam", 0xFFFF), chunk(0xB020, {trackHeader(0, 1), key(0), f32s({1, 2, 3})}),
                                   chunk(0xB023, {trackHeader(0, 1), key(0), f32(45)}),
                                   chunk(0xB024, {trackHeader(3, 1), key(0), f32(-5)})});
    // The node shares the camera's name and links to the same camera 0. Its position chunk is
    // listed under the target keys, and its position line stays at 0 keys.
    Bytes targetNode =
        chunk(0xB004, {nodeName("cam", 0xFFFF), chunk(0xB020, {trackHeader(0, 1), key(0), f32s({4, 5, 6})})});
    // No object has this name, so the link is -1, while parent 0 is the box node.
    Bytes dummy = chunk(0xB002, {nodeName("$$$DUMMY", 0)});
    Bytes lamp = chunk(0x4000, {cstr("lamp"), chunk(0x4600, {f32s({0, 0, 0})})});
    // Parent 40000 is far beyond the five nodes and must be dumped as -1 rather than used as an
    // index. Colour components are not reordered as positions are: 1 0.5 0 goes in and comes out.
    Bytes light =
        chunk(0xB005, {nodeName("lamp", 40000), chunk(0xB025, {trackHeader(0, 1), key(0), f32s({1, 0.5f, 0})})});
    // The order of the node chunks fixes the indices in the dump: box 0, camera 1, target 2, dummy
    // 3, light 4. The segment chunk supplies the "frames 0 to 10" of the heading.
    return chunk(0x4D4D, {chunk(0x3D3D, {box, cam, lamp}), chunk(0xB000, {chunk(0xB008, {u32(0), u32(10)}), boxNode,
                                                                          camNode, targetNode, dummy, light})});
}

TEST(TrackDump, ListsNodesAndTracksAtAFrame)
{
    struct Case {
        float frame;
        const char* text;
    };
    // Tracks without keys say "none" at both frames; those with keys change from a value to "not
    // evaluated" at frame -1. The morph line carries only its counts, so it is the same in both.
    const Case cases[] = {
        {5.0f, "Tracks at frame 5 (frames 0 to 10, 5 nodes)\n"
               "node 0 object \"box\" parent -1 link 0\n"
               "  position keys 2 loop 0: 5 15 10\n"
               "  target keys 0 loop 0: none\n"
               "  rotation keys 1 loop 0: 1 0 0 0\n"
               "  scale keys 1 loop 0: 1 1 2\n"
               "  fov keys 0 loop 0: none\n"
               "  roll keys 0 loop 0: none\n"
               "  morph keys 0 loop 0\n"
               "  hide keys 2 loop 0: hidden\n"
               "node 1 camera \"cam\" parent -1 link 0\n"
               "  position keys 1 loop 0: 1 3 2\n"
               "  target keys 0 loop 0: none\n"
               "  rotation keys 0 loop 0: none\n"
               "  scale keys 0 loop 0: none\n"
               "  fov keys 1 loop 0: 45\n"
               "  roll keys 1 loop 1: -5\n"
               "  morph keys 0 loop 0\n"
               "  hide keys 0 loop 0: none\n"
               "node 2 target \"cam\" parent -1 link 0\n"
               "  position keys 0 loop 0: none\n"
               "  target keys 1 loop 0: 4 6 5\n"
               "  rotation keys 0 loop 0: none\n"
               "  scale keys 0 loop 0: none\n"
               "  fov keys 0 loop 0: none\n"
               "  roll keys 0 loop 0: none\n"
               "  morph keys 0 loop 0\n"
               "  hide keys 0 loop 0: none\n"
               "node 3 object \"$$$DUMMY\" parent 0 link -1\n"
               "  position keys 0 loop 0: none\n"
               "  target keys 0 loop 0: none\n"
               "  rotation keys 0 loop 0: none\n"
               "  scale keys 0 loop 0: none\n"
               "  fov keys 0 loop 0: none\n"
               "  roll keys 0 loop 0: none\n"
               "  morph keys 0 loop 0\n"
               "  hide keys 0 loop 0: none\n"
               "node 4 light \"lamp\" parent -1 link -1\n"
               "  position keys 0 loop 0: none\n"
               "  target keys 0 loop 0: none\n"
               "  rotation keys 0 loop 0: none\n"
               "  scale keys 0 loop 0: none\n"
               "  fov keys 0 loop 0: none\n"
               "  roll keys 0 loop 0: none\n"
               "  morph keys 0 loop 0\n"
               "  hide keys 0 loop 0: none\n"
               "  light 0\n"
               "  colour keys 1 loop 0: 1 0.5 0\n"},
        {-1.0f, "Tracks at frame -1 (frames 0 to 10, 5 nodes): nothing is evaluated before frame 0\n"
                "node 0 object \"box\" parent -1 link 0\n"
                "  position keys 2 loop 0: not evaluated\n"
                "  target keys 0 loop 0: none\n"
                "  rotation keys 1 loop 0: not evaluated\n"
                "  scale keys 1 loop 0: not evaluated\n"
                "  fov keys 0 loop 0: none\n"
                "  roll keys 0 loop 0: none\n"
                "  morph keys 0 loop 0\n"
                "  hide keys 2 loop 0: not evaluated\n"
                "node 1 camera \"cam\" parent -1 link 0\n"
                "  position keys 1 loop 0: not evaluated\n"
                "  target keys 0 loop 0: none\n"
                "  rotation keys 0 loop 0: none\n"
                "  scale keys 0 loop 0: none\n"
                "  fov keys 1 loop 0: not evaluated\n"
                "  roll keys 1 loop 1: not evaluated\n"
                "  morph keys 0 loop 0\n"
                "  hide keys 0 loop 0: none\n"
                "node 2 target \"cam\" parent -1 link 0\n"
                "  position keys 0 loop 0: none\n"
                "  target keys 1 loop 0: not evaluated\n"
                "  rotation keys 0 loop 0: none\n"
                "  scale keys 0 loop 0: none\n"
                "  fov keys 0 loop 0: none\n"
                "  roll keys 0 loop 0: none\n"
                "  morph keys 0 loop 0\n"
                "  hide keys 0 loop 0: none\n"
                "node 3 object \"$$$DUMMY\" parent 0 link -1\n"
                "  position keys 0 loop 0: none\n"
                "  target keys 0 loop 0: none\n"
                "  rotation keys 0 loop 0: none\n"
                "  scale keys 0 loop 0: none\n"
                "  fov keys 0 loop 0: none\n"
                "  roll keys 0 loop 0: none\n"
                "  morph keys 0 loop 0\n"
                "  hide keys 0 loop 0: none\n"
                "node 4 light \"lamp\" parent -1 link -1\n"
                "  position keys 0 loop 0: none\n"
                "  target keys 0 loop 0: none\n"
                "  rotation keys 0 loop 0: none\n"
                "  scale keys 0 loop 0: none\n"
                "  fov keys 0 loop 0: none\n"
                "  roll keys 0 loop 0: none\n"
                "  morph keys 0 loop 0\n"
                "  hide keys 0 loop 0: none\n"
                "  light 0\n"
                "  colour keys 1 loop 0: not evaluated\n"},
    };
    Bytes file = dumpScene();
    // Whatever the loader prints is captured and dropped. The capture ends before the assertion,
    // so a failed load does not leave stdout redirected.
    testing::internal::CaptureStdout();
    releaseScene();
    bool loaded = loadSceneFromMemory(file.data(), file.size());
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    // Both frames use the same loaded scene, with frame 5 first, so values left over from it would
    // show up as numbers in the dump for frame -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        testing::internal::CaptureStdout();
        printTrackDump(c.frame);
        // The whole output is compared, so a change of wording, spacing or number format in the
        // dump has to be made in the table too. A mismatch does not stop the loop, and the scene
        // is still released.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
    }
    releaseScene();
}

}  // namespace
