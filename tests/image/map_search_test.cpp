// The map search beyond the name itself: files of the same stem with another
// extension, long names, the line saying why a map failed, and confined maps.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "image/image.h"
#include "image/paths.h"
#include "support/map_loads.h"

namespace {

// Search places for one test: a current directory, one search directory and the
// scene's directory, all under a fresh temporary directory; cleared afterwards.
struct SearchPlaces : ::testing::Test {
    TempDir dir;
    std::unique_ptr<ScopedDirectory> inside;
    void SetUp() override
    {
        std::filesystem::create_directories(dir / "cwd");
        std::filesystem::create_directories(dir / "cfg");
        std::filesystem::create_directories(dir / "scene");
        inside = std::make_unique<ScopedDirectory>(dir / "cwd");
        searchDirectoryCount = 0;
        addSearchDirectory(dir / "cfg");
        setSceneDirectory((dir / "scene/demo.3ds").c_str());
        confineMaps = false;
    }
    void TearDown() override
    {
        confineMaps = false;
        searchDirectoryCount = 0;
        setSceneDirectory(nullptr);
        inside.reset();
        releaseDecodedMaps();
    }
    std::string places() const { return "the current directory, " + dir / "cfg" + " or " + dir / "scene"; }
};

// A name found nowhere is looked for with each other map extension, place by
// place, in each place in the order png, jpg, jpeg, bmp, tga, gif, cel; the line
// after the result says which file was used.
TEST_F(SearchPlaces, SameStemWithAnotherExtension)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Bytes>> files;  // under the temporary directory
        const char* name;
        int result;
        uint32_t pixel;
        std::string lines;  // after the first result line; "" for the result line alone
    };
    const Case cases[] = {
        {"the named file present", {{"cwd/wood.bmp", bmpOf(0x000001)}}, "WOOD.BMP", 1, 0x000001, ""},
        {"only another extension",
         {{"scene/soldier1.tga", tgaOf(0x000002)}},
         "SOLDIER1.JPG",
         1,
         0x000002,
         "     found as soldier1.tga\n"},
        {"both: the named one wins",
         {{"cwd/tex2.bmp", bmpOf(0x000003)}, {"cwd/tex2.tga", tgaOf(0x000004)}},
         "TEX2.BMP",
         1,
         0x000003,
         ""},
        {"both: the named one wins from a later place",
         {{"cwd/late.tga", tgaOf(0x000005)}, {"scene/late.bmp", bmpOf(0x000006)}},
         "LATE.BMP",
         1,
         0x000006,
         ""},
        {"none", {{"cwd/other.bmp", bmpOf(0x000007)}}, "NONE.JPG", 0, 0, ""},
        {"in one place: bmp before tga, gif and cel",
         {{"cfg/order.cel", celOf(1)},
          {"cfg/order.gif", gifOf(2)},
          {"cfg/order.tga", tgaOf(0x000008)},
          {"cfg/order.bmp", bmpOf(0x000009)}},
         "ORDER.JPG",
         1,
         0x000009,
         "     found as order.bmp\n"},
        {"in one place: tga before gif and cel",
         {{"cfg/tga.cel", celOf(1)}, {"cfg/tga.gif", gifOf(2)}, {"cfg/tga.tga", tgaOf(0x00000A)}},
         "TGA.JPG",
         1,
         0x00000A,
         "     found as tga.tga\n"},
        {"in one place: gif before cel",
         {{"cfg/gc.cel", celOf(1)}, {"cfg/gc.gif", gifOf(2)}},
         "GC.JPG",
         1,
         indexColour(2),
         "     found as gc.gif\n"},
        {"an earlier place before a better extension",
         {{"cwd/first.cel", celOf(3)}, {"cfg/first.bmp", bmpOf(1)}},
         "FIRST.JPG",
         1,
         0x0C0000,
         "     found as first.cel\n"},
        {"a mixed-case extension not found",
         {{"cwd/mixed.bmp", bmpOf(0x00000B)}},
         "Mixed.Jpg",
         1,
         0x00000B,
         "     found as mixed.bmp\n"},
        {"the stem in a folder, any letter case",
         {{"scene/Maps/Sub.Gif", gifOf(3)}},
         "MAPS\\SUB.BMP",
         1,
         indexColour(3),
         "     found as Sub.Gif\n"},
        {"a name without an extension",
         {{"cwd/plain.tga", tgaOf(0x00000C)}},
         "plain",
         1,
         0x00000C,
         "     found as plain.tga\n"},
        {"no stem: .bmp is no stem of .jpg", {{"cwd/.bmp", bmpOf(0x00000D)}}, ".jpg", 0, 0, ""},
        {"only the last extension is replaced",
         {{"cwd/x.bmp.tga", tgaOf(0x00000E)}},
         "X.BMP.JPG",
         1,
         0x00000E,
         "     found as x.bmp.tga\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [path, bytes] : c.files) writeFile(dir / path, bytes);
        Load l = load(c.name);
        EXPECT_EQ(l.result, c.result);
        if (c.result) {
            EXPECT_EQ(l.output, loaded + c.lines);
            EXPECT_EQ(l.pixel, c.pixel);
        } else {
            EXPECT_EQ(l.output, failed + notFoundIn(places()));
        }
        for (const auto& [path, bytes] : c.files) std::filesystem::remove(dir / path);
    }
}

// After the failed line, one line says why; names are printed with control
// bytes replaced.
TEST_F(SearchPlaces, WhyAMapFailed)
{
    writeFile(dir / "cwd/empty.bmp", {});
    writeFile(dir / "cwd/short.bmp", Bytes(20, 0));
    writeFile(dir / "cwd/bell\a.bmp", Bytes(20, 0));
    writeFile(dir / "cwd/stem.tga", Bytes(3, 0));
    writeFile(dir / "cwd/wrong.Tga", tgaOf(1));
    std::filesystem::create_directories(dir / "cwd/folder.bmp");
    ASSERT_EQ(mkfifo((dir / "cwd/pipe.bmp").c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "cfg/tab\there");
    std::string tabbed = dir / "cfg/tab\there";

    struct Case {
        std::string name;
        std::string why;  // the lines after the failed line
    };
    const std::string cwd = dir / "cwd/";
    const Case cases[] = {
        {"gone.bmp", notFoundIn(places())},
        // Not regular files: passed over like missing ones, never waited on.
        {"folder.bmp", notFoundIn(places())},
        {"pipe.bmp", notFoundIn(places())},
        {"wrong.Tga", "     no reader for the end of this name: bmp, cel, gif, jpeg, jpg, png and tga are read, all "
                      "lower or all upper case\n"},
        // The reader's own reason follows the path; without one, the format.
        {"empty.bmp", "     empty.bmp: "},
        {"short.bmp", "     short.bmp: "},
        {"bell\a.bmp", "     bell?.bmp: "},
        // Found under another extension: the reason line names that file.
        {"stem.jpg", "     stem.tga: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load l = load(c.name);
        EXPECT_EQ(l.result, 0);
        EXPECT_EQ(l.output.substr(0, failed.size() + c.why.size()), failed + c.why);
        EXPECT_EQ(std::count(l.output.begin(), l.output.end(), '\n'), 2) << "one line after the failed line";
        for (char ch : l.output)
            ASSERT_TRUE(ch == '\n' || (unsigned char)ch >= 0x20) << "a control byte is printed raw";
    }

    // A search directory with a control byte in its name is shown with it replaced.
    searchDirectoryCount = 0;
    addSearchDirectory(tabbed);
    Load l = load("gone.bmp");
    std::string shown = tabbed;
    shown[shown.find('\t')] = '?';
    EXPECT_EQ(l.output, failed + notFoundIn("the current directory, " + shown + " or " + dir / "scene"));
}

// Names are used whole up to the path limit: a long name still finds its file,
// and one beyond what any path can hold fails as not found.
TEST_F(SearchPlaces, LongNames)
{
    const std::string longStem(240, 'w');
    writeFile(dir / ("scene/" + longStem + ".bmp"), bmpOf(0x000010));
    std::string deep;
    for (int i = 0; i < 12; i++) deep += std::string(80, char('a' + i)) + "\\";
    std::string deepSlash = deep;
    for (char& ch : deepSlash) ch = ch == '\\' ? '/' : ch;
    writeFile(dir / ("cwd/" + deepSlash + "brick_wall_texture_diffuse.tga"), tgaOf(0x000011));

    Load whole = load(longStem + ".BMP");
    EXPECT_EQ(whole.result, 1);
    EXPECT_EQ(whole.pixel, 0x000010u);
    ASSERT_GT(deep.size() + 30, 1000u);
    Load nested = load(deep + "BRICK_WALL_TEXTURE_DIFFUSE.TGA");
    EXPECT_EQ(nested.result, 1);
    EXPECT_EQ(nested.pixel, 0x000011u);
    Load byStem = load(deep + "brick_wall_texture_diffuse.jpg");
    EXPECT_EQ(byStem.output, loaded + "     found as brick_wall_texture_diffuse.tga\n");
    Load tooLong = load(std::string(PATH_MAX - 1, 'x'));
    EXPECT_EQ(tooLong.output, failed + notFoundIn(places()));
}

// Kept directory listings find exactly what reading the directories finds.
TEST_F(SearchPlaces, KeptListingsMatchLikeFreshOnes)
{
    for (const char* file : {"cwd/A.bmp", "cwd/a.bmp", "cwd/b.BMP", "cwd/Maps/Sub/x.tga", "cwd/maps/y.gif",
                             "cfg/[1].bmp", "cfg/a_b.bmp", "cfg/A^B.bmp", "scene/\xc3\x84.bmp", "scene/zz"})
        writeFile(dir / file, {});
    const char* names[] = {"A.BMP",      "a.bmp",       "A.bmp",   "B.bmp",   "b.bmp",   "MAPS\\SUB\\X.TGA",
                           "maps/Y.GIF", "MAPS\\Y.GIF", "[1].BMP", "A_B.BMP", "a^b.bmp", "\xc3\x84.BMP",
                           "ZZ",         "z",           "zzz",     ""};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        char fresh[PATH_MAX] = "", kept[PATH_MAX] = "";
        int freshResult = findMapFile(name, fresh, sizeof fresh);
        keepDirectoryListings(true);
        int keptResult = findMapFile(name, kept, sizeof kept);
        int again = findMapFile(name, kept, sizeof kept);
        keepDirectoryListings(false);
        EXPECT_EQ(keptResult, freshResult);
        EXPECT_EQ(again, freshResult);
        EXPECT_STREQ(kept, fresh);
    }
}

// Confined, maps come only from the search directories and the scene's folder
// and below; names that are absolute or climb through ".." are refused, and
// links that lead out of a place are not followed.
TEST_F(SearchPlaces, ConfinedMaps)
{
    writeFile(dir / "scene/in.bmp", bmpOf(0x000020));
    writeFile(dir / "scene/sub/deep.bmp", bmpOf(0x000021));
    writeFile(dir / "scene/..dots.bmp", bmpOf(0x000022));
    writeFile(dir / "outside/out.bmp", bmpOf(0x000023));
    writeFile(dir / "cfg/configured.bmp", bmpOf(0x000024));
    writeFile(dir / "cwd/current.bmp", bmpOf(0x000025));
    std::filesystem::create_symlink(dir / "outside/out.bmp", dir / "scene/link-out.bmp");
    std::filesystem::create_symlink("../outside", dir / "scene/linkdir");
    std::filesystem::create_symlink("sub/deep.bmp", dir / "scene/link-in.bmp");
    std::filesystem::create_symlink("sub", dir / "scene/sublink");
    const std::string refused =
        "     refused: maps are confined to the scene's folder and the configured folders, and this name is "
        "absolute or climbs out through \"..\"\n";
    const std::string confinedPlaces = dir / "cfg" + " or " + dir / "scene";
    const std::string linkNote = "; a link leading out of them was not followed";

    struct Case {
        std::string name;
        int confined;     // result with confineMaps
        int open;         // result without
        std::string why;  // confined, after the failed line
    };
    const Case cases[] = {
        {"in.bmp", 1, 1, ""},
        {"SUB\\DEEP.BMP", 1, 1, ""},
        {"..dots.bmp", 1, 1, ""},
        {"configured.bmp", 1, 1, ""},
        {"link-in.bmp", 1, 1, ""},
        {"SUBLINK\\deep.bmp", 1, 1, ""},
        {"current.bmp", 0, 1, notFoundIn(confinedPlaces)},
        {"..\\outside\\out.bmp", 0, 1, refused},
        {"sub/../in.bmp", 0, 1, refused},
        {"sub\\..", 0, 0, refused},
        {dir / "outside/out.bmp", 0, 1, refused},
        {"\\outside.bmp", 0, 0, refused},
        {"link-out.bmp", 0, 1, notFoundIn(confinedPlaces, linkNote)},
        {"LINKDIR\\OUT.BMP", 0, 1, notFoundIn(confinedPlaces, linkNote)},
        {"link-out.jpg", 0, 1, notFoundIn(confinedPlaces, linkNote)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        confineMaps = false;
        EXPECT_EQ(load(c.name).result, c.open) << "not confined";
        confineMaps = true;
        Load l = load(c.name);
        EXPECT_EQ(l.result, c.confined) << "confined";
        if (!c.confined) {
            EXPECT_EQ(l.output, failed + c.why);
        }
    }

    // The scene's folder written with doubled separators and "." components.
    setSceneDirectory((dir.path + "//.//scene//demo.3ds").c_str());
    EXPECT_EQ(load("LINKDIR\\OUT.BMP").result, 0);
    EXPECT_EQ(load("linkdir/out.bmp").result, 0);
    EXPECT_EQ(load("link-out.bmp").result, 0);
    EXPECT_EQ(load("LINK-OUT.BMP").result, 0);
    EXPECT_EQ(load("SUB\\DEEP.BMP").result, 1);

    // A scene in the current directory: that is its folder, searched as such.
    setSceneDirectory("demo.3ds");
    EXPECT_EQ(load("current.bmp").result, 1);
    EXPECT_EQ(load("in.bmp").result, 0);
}

}  // namespace
