// The image front end: reader choice by extension, the result lines, and finding
// DOS-style names in the current directory, the search directories and the
// scene's directory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "image/image.h"
#include "image/paths.h"
#include "support/map_loads.h"

namespace {

const std::string noReader =
    "     no reader for the end of this name: bmp, cel, gif, jpeg, jpg, png and tga are read, all lower or all upper "
    "case\n";

void clearSearchPlaces()
{
    searchDirectoryCount = 0;
    setSceneDirectory(nullptr);
}

// The extension is the name's last three characters, all lower or all upper case,
// and picks the reader whatever the file holds.
TEST(MapFrontEnd, ReaderChoiceByExtension)
{
    clearSearchPlaces();
    TempDir dir;
    ScopedDirectory inside(dir.path);
    struct Case {
        const char* name;
        Bytes content;
        int result;
        std::string why;  // the start of the line after the failed line
    };
    const Case cases[] = {
        {"WOOD.BMP", bmpOf(0x112233), 1, ""},
        {"wood.bmp", bmpOf(0x112233), 1, ""},
        {"Wood.Bmp", bmpOf(0x112233), 0, noReader},
        {"A.TGA", tgaOf(0x112233), 1, ""},
        {"a.tga", tgaOf(0x112233), 1, ""},
        {"b.tGa", tgaOf(0x112233), 0, noReader},
        {"A.GIF", gifOf(1), 1, ""},
        {"a.gif", gifOf(1), 1, ""},
        {"A.CEL", celOf(1), 1, ""},
        {"a.cel", celOf(1), 1, ""},
        {"bm", bmpOf(0x112233), 0, noReader},
        // The PNG reader is chosen, and refuses a BMP.
        {"x.png", bmpOf(0x112233), 0, "     x.png: "},
        {"wood.bmp.old", bmpOf(0x112233), 0, noReader},
        {"bmp", bmpOf(0x112233), 1, ""},
        {"bitmap.gif", bmpOf(0x112233), 0, "     bitmap.gif: "},
    };
    for (const Case& c : cases) writeFile(dir / c.name, c.content);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load l = load(c.name);
        EXPECT_EQ(l.result, c.result);
        if (c.result) {
            EXPECT_EQ(l.output, loaded);
        } else {
            EXPECT_EQ(l.output.substr(0, failed.size() + c.why.size()), failed + c.why);
            EXPECT_EQ(std::count(l.output.begin(), l.output.end(), '\n'), 2) << l.output;
        }
    }
}

TEST(MapFrontEnd, NamesMatchFilesInAnyLetterCase)
{
    clearSearchPlaces();
    TempDir dir;
    ScopedDirectory inside(dir.path);
    writeFile(dir / "wood.gif", gifOf(3));
    writeFile(dir / "Maps/Sub/stone.tga", tgaOf(0x445566));
    writeFile(dir / "case/A.bmp", bmpOf(0x0000AA));
    writeFile(dir / "case/a.bmp", bmpOf(0x0000BB));
    writeFile(dir / "other/x.bmp", bmpOf(0x0000CC));
    std::filesystem::create_directories(dir / "here");

    struct Case {
        const char* name;
        const char* directory;  // current directory, under the temporary one
        int result;
        uint32_t pixel;
        std::string why;
    };
    const Case cases[] = {
        {"WOOD.GIF", "", 1, indexColour(3), ""},
        {"wood.gif", "", 1, indexColour(3), ""},
        // Found without regard to case, but "Gif" picks no reader.
        {"Wood.Gif", "", 0, 0, noReader},
        {"MAPS\\SUB\\STONE.TGA", "", 1, 0x445566, ""},
        {"maps/sub/STONE.TGA", "", 1, 0x445566, ""},
        {"..\\OTHER\\X.BMP", "here", 1, 0x0000CC, ""},
        // An exact name wins; among case variants the first in byte order ("A" < "a").
        {"case\\A.bmp", "", 1, 0x0000AA, ""},
        {"case\\a.bmp", "", 1, 0x0000BB, ""},
        {"CASE\\A.BMP", "", 1, 0x0000AA, ""},
        {"MAPS\\STONE.TGA", "", 0, 0, notFoundIn("the current directory")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDirectory current(dir / c.directory);
        Load l = load(c.name);
        EXPECT_EQ(l.result, c.result);
        EXPECT_EQ(l.output, c.result ? loaded : failed + c.why);
        if (c.result) {
            EXPECT_EQ(l.pixel, c.pixel);
        }
    }
}

// Order: the current directory, the search directories in order, the scene's own
// directory last.
TEST(MapFrontEnd, SearchOrder)
{
    clearSearchPlaces();
    TempDir dir;
    writeFile(dir / "cwd/incwd.bmp", bmpOf(0x000001));
    writeFile(dir / "first/incwd.bmp", bmpOf(0x000002));
    writeFile(dir / "first/both.bmp", bmpOf(0x000003));
    writeFile(dir / "second/both.bmp", bmpOf(0x000004));
    writeFile(dir / "second/only2.bmp", bmpOf(0x000005));
    writeFile(dir / "second/and-scene.bmp", bmpOf(0x000006));
    writeFile(dir / "scene/and-scene.bmp", bmpOf(0x000007));
    writeFile(dir / "scene/beside.bmp", bmpOf(0x000008));
    writeFile(dir / "second/folder.bmp", bmpOf(0x000009));
    std::filesystem::create_directories(dir / "first/folder.bmp");
    // A pipe of the map's name is passed over, not waited on.
    writeFile(dir / "second/pipe.bmp", bmpOf(0x00000A));
    ASSERT_EQ(mkfifo((dir / "first/pipe.bmp").c_str(), 0600), 0);
    ScopedDirectory inside(dir / "cwd");
    addSearchDirectory(dir / "first");
    // Written the DOS way: backslashes, a trailing separator, another letter case.
    std::string second = dir / "SECOND\\";
    for (char& ch : second) ch = ch == '/' ? '\\' : ch;
    addSearchDirectory(second);
    setSceneDirectory((dir / "scene/demo.3ds").c_str());

    struct Case {
        const char* name;
        int result;
        uint32_t pixel;
    };
    const Case cases[] = {
        {"incwd.bmp", 1, 0x000001},     {"both.bmp", 1, 0x000003},   {"only2.bmp", 1, 0x000005},
        {"and-scene.bmp", 1, 0x000006}, {"beside.bmp", 1, 0x000008}, {"folder.bmp", 1, 0x000009},
        {"pipe.bmp", 1, 0x00000A},      {"nowhere.bmp", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load l = load(c.name);
        EXPECT_EQ(l.result, c.result);
        if (c.result) {
            EXPECT_EQ(l.pixel, c.pixel);
        }
    }

    // Without the scene directory the map beside the scene is not found.
    setSceneDirectory("demo.3ds");
    EXPECT_EQ(load("beside.bmp").result, 0);
    clearSearchPlaces();
}

TEST(MapFrontEnd, JoiningPaths)
{
    struct Case {
        const char* directory;
        const char* name;
        size_t size;
        int result;
        const char* path;
    };
    const Case cases[] = {
        {nullptr, "WOOD.GIF", PATH_MAX, 1, "WOOD.GIF"},
        {"", "WOOD.GIF", PATH_MAX, 1, "WOOD.GIF"},
        {"C:\\MAPS", "WOOD.GIF", PATH_MAX, 1, "C:/MAPS/WOOD.GIF"},
        {"C:\\MAPS\\", "WOOD.GIF", PATH_MAX, 1, "C:/MAPS/WOOD.GIF"},
        {"maps/", "SUB\\A.TGA", PATH_MAX, 1, "maps/SUB/A.TGA"},
        {"..\\COMMON", "a.cel", PATH_MAX, 1, "../COMMON/a.cel"},
        // "abc/defg" needs 9 bytes with its NUL: one fewer and the path is skipped.
        {"abc", "defg", 9, 1, "abc/defg"},
        {"abc", "defg", 8, 0, ""},
        {"abc", "defg", 4, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.directory ? c.directory : "(none)") + " + " + c.name);
        char path[PATH_MAX] = "";
        ASSERT_EQ(joinMapPath(c.directory, c.name, path, c.size), c.result);
        if (c.result) {
            EXPECT_STREQ(path, c.path);
        }
    }
}

}  // namespace
