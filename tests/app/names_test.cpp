// Names from a scene file reach the terminal only as printable text: a crafted file whose
// names hold ESC sequences (set the window title, erase the screen) or other control bytes
// prints them with '?' in their place, in the reading messages, the map lines, the load
// warnings and the track dump alike.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/maps.h"
#include "app/trackdump.h"
#include "image/image.h"
#include "scene/chunks.h"
#include "scene/reader.h"
#include "scene/scene.h"
#include "support/chunk_builder.h"

namespace {

TEST(PrintableName, ControlBytesBecomeQuestionMarks)
{
    struct Case {
        std::string name;
        size_t size;
        std::string shown;
    };
    const Case cases[] = {
        {"box", 22, "box"},
        {"\x1b]0;owned\x07", 22, "?]0;owned?"},
        {"a\tb\rc\nd\x7f"
         "e",
         22, "a?b?c?d?e"},
        {"caf\xc3\xa9 \x9b"
         "2J",
         22, "caf?? ?2J"},
        {"cut_after_five", 6, "cut_a"},
        {"", 22, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        char out[32];
        EXPECT_EQ(std::string(printableName(c.name.c_str(), out, c.size)), c.shown);
    }
}

// Every byte of `text` is printable or a line end.
void expectNoControlBytes(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c) << " at " << i << " in:\n" << text;
    }
}

TEST(PrintedNames, AFileCannotSendControlBytesToTheTerminal)
{
    const std::string title = "\x1b]0;owned\x07";
    const std::string erase = "\x1b[2J\x1b[H";
    Bytes material =
        chunk(0xAFFF, {chunk(0xA000, {cstr(erase + "steel")}), chunk(0xA200, {chunk(0xA300, {cstr(title + ".bmp")})}),
                       chunk(0xA230, {chunk(0xA300, {cstr("\x1b[Kb.bmp")})}),
                       chunk(0xA220, {chunk(0xA300, {cstr("\x9b"
                                                          "2Jr.bmp")})})});
    Bytes mesh = chunk(0x4000, {cstr(title + "box"), chunk(0x4100, {chunk(0x4110, {u16(1), f32s({0, 0, 0})})})});
    Bytes camera = chunk(0x4000, {cstr(erase + "cam"), chunk(0x4700, {f32s({0, 0, 0, 0, 1, 0, 0, 50})})});
    Bytes keyframer = cat({chunk(0xB002, {chunk(0xB010, {cstr(title + "box"), u16s({0, 0, 0xFFFF})})}),
                           chunk(0xB003, {chunk(0xB010, {cstr(erase + "cam"), u16s({0, 0, 0xFFFF})})})});
    Bytes file = chunk(0x4D4D, {chunk(0x3D3D, {material, mesh, camera}), chunk(0xB000, {keyframer})});

    releaseScene();
    searchDirectoryCount = 0;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(loadSceneFromMemory(file.data(), file.size()));
    loadMaterialMaps();
    printTrackDump(0.0f);
    const std::string printed = testing::internal::GetCapturedStdout();
    expectNoControlBytes(printed);
    for (const char* line :
         {"Reading Object Block(0) ?]0;owned?box\n", "    Reading Material block: ?[2J?[Hsteel\n",
          "        which uses ?]0;owned?.bmp file\n", "        bump map: ?[Kb.bmp file\n",
          "        reflection map: ?2Jr.bmp file\n", "Loading texture map: ?]0;owned?.bmp ...\n",
          "Node ?]0;owned?box has no position and no scale keys", "Node ?[2J?[Hcam has no position keys",
          "node 0 object \"?]0;owned?box\" parent -1 link 0\n"})
        EXPECT_NE(printed.find(line), std::string::npos) << line << "\nnot in:\n" << printed;
    ASSERT_EQ(nodeCount, 2);
    EXPECT_EQ(nodes[0].link, 0);  // linking still sees the names as written
    EXPECT_EQ(nodes[1].link, 0);
    for (int i = 0; i < materialCount; ++i) {
        std::free(materials[i].textureMap);
        std::free(materials[i].reflectionMap);
        std::free(materials[i].bumpMap);
    }
    releaseScene();
}

}  // namespace
