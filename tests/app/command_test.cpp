// The player's command line: the choices that start play at once, and the one
// line a wrong option or value gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command.h"

namespace {

// The words stay until the next call: the scene's name points into them.
bool parse(const std::vector<std::string>& words, PlayerStart& start, std::string& error)
{
    static std::vector<std::string> held;
    held = words;
    // The parser gets an argv like main's, with the program's name first, so the tables list only
    // what follows it. The insert comes before any pointer is taken, since it may move the strings
    // and leave earlier pointers dangling.
    held.insert(held.begin(), "vorantix");
    std::vector<char*> argv;
    for (std::string& w : held) argv.push_back(w.data());
    // Starts empty, so `error` is an empty string if the parser writes nothing.
    char text[512] = "";
    const bool good = parsePlayerCommandLine(static_cast<int>(argv.size()), argv.data(), start, text, sizeof text);
    error = text;
    return good;
}

TEST(PlayerCommandLine, Choices)
{
    // `direct` is false for a scene alone and true in the rows with an option. Mode plain is 0,
    // chrome 2 and lit 3, with 1 when none is named. `camera` is -1 for user and fit alike; `fit`
    // tells the two apart.
    struct Case {
        std::vector<std::string> words;
        bool direct;
        int32_t width, height, bits, mode, camera;
        bool fit, twoSided, zBuffer, fullscreen;
    };
    // Options may stand on either side of the scene, and what a row leaves out keeps its usual
    // value: `--size 7x5 --bits 15` still gives mode 1 and camera -1.
    const Case cases[] = {
        // Without choices the designed screens stay.
        {{"a.3ds"}, false, 640, 480, 32, 1, -1, false, false, false, false},
        {{"--size", "1920x1080", "a.3ds"}, true, 1920, 1080, 32, 1, -1, false, false, false, false},
        {{"a.3ds", "--size", "7x5", "--bits", "15"}, true, 7, 5, 15, 1, -1, false, false, false, false},
        {{"--mode", "lit", "--camera", "fit", "a.3ds"}, true, 640, 480, 32, 3, -1, true, false, false, false},
        {{"--mode", "plain", "--camera", "2", "a.3ds"}, true, 640, 480, 32, 0, 2, false, false, false, false},
        {{"--camera", "user", "a.3ds"}, true, 640, 480, 32, 1, -1, false, false, false, false},
        {{"--two-sided", "--zbuffer", "--fullscreen", "a.3ds"}, true, 640, 480, 32, 1, -1, false, true, true, true},
        {{"--bits", "24", "--mode", "chrome", "a.3ds"}, true, 640, 480, 24, 2, -1, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        PlayerStart start;
        std::string error;
        // Ends the test at the first refused row, because the fields checked below would mean
        // nothing; the parser's own line is printed.
        ASSERT_TRUE(parse(c.words, start, error)) << error;
        EXPECT_STREQ(start.scene, "a.3ds");
        EXPECT_EQ(start.direct, c.direct);
        EXPECT_EQ(start.width, c.width);
        EXPECT_EQ(start.height, c.height);
        EXPECT_EQ(start.bits, c.bits);
        EXPECT_EQ(start.mode, c.mode);
        EXPECT_EQ(start.camera, c.camera);
        EXPECT_EQ(start.fit, c.fit);
        EXPECT_EQ(start.twoSided, c.twoSided);
        EXPECT_EQ(start.zBuffer, c.zBuffer);
        EXPECT_EQ(start.fullscreen, c.fullscreen);
    }
}

TEST(PlayerCommandLine, HelpAndVersionStartNothing)
{
    // Both words are accepted without a scene, and `direct` stays false although an option was
    // given.
    for (const char* word : {"--help", "--version"}) {
        PlayerStart start;
        std::string error;
        ASSERT_TRUE(parse({word}, start, error)) << word;
        EXPECT_FALSE(start.direct) << word;
        EXPECT_TRUE(start.help || start.version) << word;
    }
}

TEST(PlayerCommandLine, WrongValuesGiveOneLine)
{
    struct Case {
        std::vector<std::string> words;
        const char* error;
    };
    // `0x480` is refused as width 0 by height 480, and 8193 is one past the largest side. A bad
    // value is quoted after a list of what is accepted; a wrong option, a missing value or a
    // second scene points to the help instead.
    const Case cases[] = {
        {{"--size", "640", "a.3ds"}, "vorantix: bad size (expected WxH, each 1 to 8192): 640"},
        {{"--size", "0x480", "a.3ds"}, "vorantix: bad size (expected WxH, each 1 to 8192): 0x480"},
        {{"--size", "8193x2", "a.3ds"}, "vorantix: bad size (expected WxH, each 1 to 8192): 8193x2"},
        {{"--size", "x480", "a.3ds"}, "vorantix: bad size (expected WxH, each 1 to 8192): x480"},
        {{"--size", "64x48x2", "a.3ds"}, "vorantix: bad size (expected WxH, each 1 to 8192): 64x48x2"},
        {{"--size", "+64x48", "a.3ds"}, "vorantix: bad size (expected WxH, each 1 to 8192): +64x48"},
        {{"--bits", "8", "a.3ds"}, "vorantix: bad pixel format (expected 15, 16, 24 or 32): 8"},
        {{"--bits", "20", "a.3ds"}, "vorantix: bad pixel format (expected 15, 16, 24 or 32): 20"},
        {{"--mode", "auto", "a.3ds"}, "vorantix: bad mode (expected plain, materials, chrome or lit): auto"},
        {{"--camera", "-1", "a.3ds"}, "vorantix: bad camera (expected user, fit or a camera number from 0): -1"},
        {{"--camera", "first", "a.3ds"}, "vorantix: bad camera (expected user, fit or a camera number from 0): first"},
        {{"a.3ds", "--mode"}, "vorantix: option needs a value: --mode (see vorantix --help)"},
        {{"--sparkle", "a.3ds"}, "vorantix: unknown option: --sparkle (see vorantix --help)"},
        {{"a.3ds", "b.3ds"}, "vorantix: more than one scene given: b.3ds (see vorantix --help)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        PlayerStart start;
        std::string error;
        // Not an ASSERT, so the text is compared even if the words are wrongly accepted.
        EXPECT_FALSE(parse(c.words, start, error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
