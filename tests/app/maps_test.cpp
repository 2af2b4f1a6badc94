// Start-up maps: the light table, the configuration file, bump gradients, every
// material's maps and the engine's reflection map.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "app/maps.h"
#include "base/memory.h"
#include "image/format_builders.h"
#include "image/image.h"
#include "render/sampled.h"
#include "scene/scene.h"
#include "support/scene_tables.h"

namespace {

uint8_t byteOf(const MapImage& map, int row, int column, int byte)
{
    return uint8_t(at(map, row, column) >> (8 * byte));
}

TEST(LightTable, SampleValues)
{
    buildLightTable();
    ASSERT_NE(LightTable, nullptr);
    struct Case {
        int row, column;
        uint32_t v;
    };
    const Case cases[] = {
        {128, 128, 255}, {128, 64, 127}, {64, 128, 127}, {64, 64, 63}, {127, 127, 254},
        {255, 255, 0},   {0, 0, 0},      {0, 128, 0},    {200, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(*LightTable, c.row, c.column), c.v * 0x010101u) << c.row << ", " << c.column;
    for (int i = 0; i < mapSize; i++)
        for (int j = 0; j < i; j++) ASSERT_EQ(at(*LightTable, i, j), at(*LightTable, j, i)) << i << ", " << j;
    std::free(LightTable);
    LightTable = nullptr;
}

TEST(Configuration, WordsBecomeSearchDirectories)
{
    const std::string word127(127, 'd');
    const std::string word128(128, 'e');
    std::string words40;
    std::vector<std::string> first32;
    for (int i = 0; i < 40; i++) {
        words40 += "dir" + std::to_string(i) + (i % 3 ? " " : "\n");
        if (i < 32) first32.push_back("dir" + std::to_string(i));
    }
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> directories;
    };
    const Case cases[] = {
        {"three lines", "C:\\MAPS\nD:\\TEXTURES\\\n..\\COMMON\n", {"C:\\MAPS", "D:\\TEXTURES\\", "..\\COMMON"}},
        {"no line end after the last word", "a b", {"a", "b"}},
        {"blanks, tabs and DOS line ends", "  one\t\ttwo \r\n\r\n three\r\n", {"one", "two", "three"}},
        {"an empty file", "", {}},
        {"only white space", " \n\t\n", {}},
        {"more than 32 words: the first 32", words40, first32},
        {"a word of 127 characters is taken", word127 + " x", {word127, "x"}},
        {"a word of 128 characters is skipped whole", "a " + word128 + " b", {"a", "b"}},
    };
    TempDir dir;
    ScopedDirectory inside(dir.path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(dir / "vorantix.cfg", c.text);
        readConfiguration();
        ASSERT_EQ(searchDirectoryCount, int(c.directories.size()));
        for (int i = 0; i < searchDirectoryCount; i++) EXPECT_EQ(searchDirectories[i], c.directories[i]);
    }

    // A missing file, and names that are no regular file (a pipe with no writer would
    // be waited on forever): no directories and no message (the user's own file is kept
    // out of the way: the configuration folder is the empty test directory).
    setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);
    const std::string config = dir / "vorantix.cfg";
    struct Other {
        const char* what;
        std::function<void()> make;
    };
    const Other others[] = {
        {"missing", [] {}},
        {"a pipe", [&] { ASSERT_EQ(mkfifo(config.c_str(), 0600), 0); }},
        {"a folder", [&] { std::filesystem::create_directory(config); }},
        {"a link to a device", [&] { std::filesystem::create_symlink("/dev/zero", config); }},
    };
    for (const Other& other : others) {
        SCOPED_TRACE(other.what);
        std::filesystem::remove(config);
        other.make();
        searchDirectoryCount = 5;
        testing::internal::CaptureStdout();
        readConfiguration();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(searchDirectoryCount, 0);
    }
    std::filesystem::remove(config);
    unsetenv("XDG_CONFIG_HOME");
}

// A grey map of height h(row, column).
std::unique_ptr<MapImage> greyMap(const std::function<int(int, int)>& height)
{
    auto map = newMap();
    for (int r = 0; r < mapSize; r++)
        for (int c = 0; c < mapSize; c++)
            map->pixels[r * mapSize + c] = 0xAB000000u | uint32_t(height(r, c)) * 0x010101u;
    return map;
}

TEST(BumpGradients, HeightPicksOneChannelByte)
{
    struct Case {
        uint8_t blue, green, red;
        uint8_t height;
    };
    // The second test compares green with red whatever the first gave.
    const Case cases[] = {
        {200, 100, 150, 150}, {77, 77, 77, 77}, {10, 20, 5, 20}, {5, 10, 20, 20}, {30, 20, 10, 30}, {1, 0, 200, 200},
    };
    for (const Case& c : cases) {
        auto map = greyMap([](int, int) { return 0; });
        for (uint32_t& p : map->pixels) p = uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
        makeBumpGradients(*map);
        EXPECT_EQ(byteOf(*map, 9, 9, 2), c.height) << int(c.blue) << " " << int(c.green) << " " << int(c.red);
    }
}

TEST(BumpGradients, ColumnRampAndConstantMaps)
{
    // Height = column: the horizontal gradient is 0xFE everywhere. Column 0's left
    // neighbour is column 255 of the row above (255 - 1); pixel (0, 0) takes pixel
    // (255, 255) as its left neighbour, so it follows the same rule.
    auto ramp = greyMap([](int, int c) { return c; });
    makeBumpGradients(*ramp);
    for (int r = 0; r < mapSize; r++)
        for (int c = 0; c < mapSize; c++) {
            ASSERT_EQ(byteOf(*ramp, r, c, 0), 0xFE) << r << ", " << c;
            ASSERT_EQ(byteOf(*ramp, r, c, 1), 0x00) << r << ", " << c;
            ASSERT_EQ(byteOf(*ramp, r, c, 2), c) << r << ", " << c;
            ASSERT_EQ(byteOf(*ramp, r, c, 3), 0xAB) << r << ", " << c;
        }

    // A constant height gives no gradient at all, pixel (0, 0) included.
    auto flat = greyMap([](int, int) { return 90; });
    makeBumpGradients(*flat);
    for (int i = 0; i < mapPixels; i++) ASSERT_EQ(flat->pixels[i], 0xAB5A0000u) << "pixel " << i;
}

TEST(BumpGradients, RowRampWrapsAndRowsZeroAnd255Agree)
{
    // Height = row: the vertical gradient is h(y - 1) - h(y + 1) = 0xFE in rows 1 to
    // 254; row 0 takes h(255) - h(1) = 254, and row 255 copies row 0.
    auto ramp = greyMap([](int r, int) { return r; });
    makeBumpGradients(*ramp);
    for (int c = 0; c < mapSize; c++) {
        EXPECT_EQ(byteOf(*ramp, 1, c, 1), 0xFE);
        EXPECT_EQ(byteOf(*ramp, 254, c, 1), 0xFE);
        EXPECT_EQ(byteOf(*ramp, 0, c, 1), 254);
        EXPECT_EQ(byteOf(*ramp, 255, c, 1), 254);
        EXPECT_EQ(byteOf(*ramp, 255, c, 2), 255) << "row 255 keeps its own height";
    }
    // Across a row end the left neighbour is one row up: (y - 1) - y = 0xFF.
    EXPECT_EQ(byteOf(*ramp, 5, 0, 0), 0xFF);
    EXPECT_EQ(byteOf(*ramp, 5, 255, 0), 0xFF);
    EXPECT_EQ(byteOf(*ramp, 5, 100, 0), 0x00);

    uint32_t seed = 12345;
    auto noise = greyMap([&](int, int) {
        seed = seed * 1103515245u + 12345u;
        return int(seed >> 24);
    });
    makeBumpGradients(*noise);
    for (int c = 0; c < mapSize; c++) {
        ASSERT_EQ(byteOf(*noise, 0, c, 0), byteOf(*noise, 255, c, 0)) << c;
        ASSERT_EQ(byteOf(*noise, 0, c, 1), byteOf(*noise, 255, c, 1)) << c;
    }
}

struct MaterialMapsTest : ::testing::Test {
    TempDir dir;
    void SetUp() override
    {
        resetScene();
        reserveSceneTables();
        searchDirectoryCount = 0;
        setSceneDirectory(nullptr);
        std::snprintf(searchDirectories[searchDirectoryCount++], searchDirectorySize, "%s", dir.path.c_str());
    }
    void TearDown() override
    {
        releaseMaterialMaps();
        std::free(engineReflectionMap);
        engineReflectionMap = nullptr;
        resetScene();
        reserveSceneTables();
        searchDirectoryCount = 0;
    }
};

Bytes oneColourBmp(uint32_t colour)
{
    return bmpFile(1, 1, 24, {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), 0});
}

TEST_F(MaterialMapsTest, EveryMapInOrderWithItsResultLine)
{
    writeFile(dir / "wood.bmp", oneColourBmp(0x102030));
    writeFile(dir / "chrome.bmp", oneColourBmp(0x405060));
    writeFile(dir / "bumps.bmp", oneColourBmp(0x000040));
    materialCount = 2;
    Material& full = materials[0];
    full.hasTexture = full.hasReflection = full.hasBump = 1;
    full.textureFile = "WOOD.BMP";
    full.reflectionFile = "chrome.bmp";
    full.bumpFile = "BUMPS.BMP";
    Material& missing = materials[1];
    missing.hasTexture = missing.hasBump = 1;
    missing.textureFile = "gone.gif";
    missing.bumpFile = "gone.tga";
    missing.reflectionFile = "chrome.bmp";  // named, but the flag is off

    testing::internal::CaptureStdout();
    loadMaterialMaps();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Loading texture map: WOOD.BMP ...\n"
                                                      "     Loading suxxxesfully performed\n"
                                                      "Loading reflection map: chrome.bmp ...\n"
                                                      "     Loading suxxxesfully performed\n"
                                                      "Loading bump map: BUMPS.BMP ...\n"
                                                      "     Loading suxxxesfully performed\n"
                                                      "Loading texture map: gone.gif ...\n"
                                                      "     Loading failed!!!!!!!!\n"
                                                      "     not found in the current directory or " +
                                                          dir.path +
                                                          " (in any letter case, with any map extension)\n"
                                                          "Loading bump map: gone.tga ...\n"
                                                          "     Loading failed!!!!!!!!\n"
                                                          "     not found in the current directory or " +
                                                          dir.path + " (in any letter case, with any map extension)\n");

    ASSERT_NE(full.textureMap, nullptr);
    EXPECT_EQ(at(*full.textureMap, 10, 10), 0x102030u);
    ASSERT_NE(full.reflectionMap, nullptr);
    EXPECT_EQ(at(*full.reflectionMap, 10, 10), 0x405060u);
    // The bump map became a gradient map: height 0x40 kept, no gradient in a flat map.
    ASSERT_NE(full.bumpMap, nullptr);
    EXPECT_EQ(at(*full.bumpMap, 10, 10), 0x400000u);
    EXPECT_EQ(full.hasTexture + full.hasReflection + full.hasBump, 3);

    EXPECT_EQ(missing.textureMap, nullptr);
    EXPECT_EQ(missing.hasTexture, 0);
    EXPECT_EQ(missing.bumpMap, nullptr);
    EXPECT_EQ(missing.hasBump, 0);
    EXPECT_EQ(missing.reflectionMap, nullptr);
}

// Each file found is decoded once per run, however many materials and map kinds
// name it and however they spell it; the materials share the one image.
TEST_F(MaterialMapsTest, EachFileDecodedOnce)
{
    writeFile(dir / "wood.bmp", oneColourBmp(0x102030));
    writeFile(dir / "broken.bmp", Bytes(30, 0));
    // Every name of the file is the file: a hard link and a link share its decode.
    std::filesystem::create_hard_link(dir / "wood.bmp", dir / "hard.bmp");
    std::filesystem::create_symlink("wood.bmp", dir / "soft.bmp");
    const char* spellings[] = {"wood.bmp", "WOOD.BMP", "Sub\\..\\wood.bmp", "wood.jpg", "HARD.BMP", "soft.bmp"};
    std::filesystem::create_directories(dir / "sub");
    materialCount = 40;
    for (int i = 0; i < 30; i++) {
        Material& m = materials[i];
        m.hasTexture = m.hasReflection = m.hasBump = 1;
        m.textureFile = m.reflectionFile = m.bumpFile = spellings[i % 6];
    }
    for (int i = 30; i < 40; i++) {
        materials[i].hasTexture = 1;
        materials[i].textureFile = "BROKEN.BMP";
    }
    const int before = mapDecodeCount;
    testing::internal::CaptureStdout();
    loadMaterialMaps();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(mapDecodeCount - before, 2) << "one decode for the good file, one for the broken one";

    for (int i = 0; i < 30; i++) {
        SCOPED_TRACE(i);
        ASSERT_NE(materials[i].textureMap, nullptr);
        EXPECT_EQ(materials[i].textureMap, materials[0].textureMap);
        EXPECT_EQ(materials[i].reflectionMap, materials[0].textureMap);
        // The gradient map is made once too, and the decoded image is left as it was.
        EXPECT_EQ(materials[i].bumpMap, materials[0].bumpMap);
    }
    EXPECT_NE(materials[0].bumpMap, materials[0].textureMap);
    EXPECT_EQ(at(*materials[0].textureMap, 3, 3), 0x102030u);
    EXPECT_EQ(at(*materials[0].bumpMap, 3, 3), 0x300000u);
    // A file that failed fails again, with its reason, without being read again.
    size_t brokenLines = 0;
    for (size_t at = printed.find(dir.path + "/broken.bmp: "); at != std::string::npos;
         at = printed.find(dir.path + "/broken.bmp: ", at + 1))
        brokenLines++;
    EXPECT_EQ(brokenLines, 10u);
    for (int i = 30; i < 40; i++) EXPECT_EQ(materials[i].hasTexture, 0);

    // A file replaced on disk is a new file: read again.
    std::filesystem::remove(dir / "wood.bmp");
    writeFile(dir / "wood.bmp", oneColourBmp(0x405060));
    MapImage copy;
    testing::internal::CaptureStdout();
    EXPECT_EQ(loadMapImage("wood.bmp", copy), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(at(copy, 0, 0), 0x405060u);
    EXPECT_EQ(mapDecodeCount - before, 3);
    EXPECT_EQ(at(*materials[0].textureMap, 3, 3), 0x102030u) << "maps already handed out stay as they were";
}

// Files that decode to the same pixels share one picture, and past the run's memory
// budget a map fails with its own result line and the reason "too many maps", drawing
// like no map; a bump map needs room for its gradient map too.
TEST_F(MaterialMapsTest, MapsShareIdenticalPicturesAndStopAtTheBudget)
{
    std::vector<std::string> names;
    for (int i = 0; i < 6; i++) {
        names.push_back("same" + std::to_string(i) + ".bmp");
        writeFile(dir / names.back(), oneColourBmp(0x111111));
    }
    for (int i = 0; i < 5; i++) {
        names.push_back("own" + std::to_string(i) + ".bmp");
        writeFile(dir / names.back(), oneColourBmp(0x200000u + uint32_t(i)));
    }
    // Room for four pictures: the shared one and own0 to own2.
    memoryBudget = MemoryBudget{4 * sizeof(MapImage), 0};
    materialCount = int32_t(names.size()) + 1;
    for (size_t i = 0; i < names.size(); i++) {
        materials[i].hasTexture = 1;
        materials[i].textureFile = names[i].c_str();
    }
    Material& bumped = materials[names.size()];
    bumped.hasBump = 1;
    bumped.bumpFile = "same0.bmp";  // decoded already, but its gradient map does not fit
    testing::internal::CaptureStdout();
    loadMaterialMaps();
    const std::string printed = testing::internal::GetCapturedStdout();
    const uint64_t used = memoryBudget.used;
    memoryBudget = MemoryBudget{0, 0};

    for (int i = 0; i < 6; i++) EXPECT_EQ(materials[i].textureMap, materials[0].textureMap) << names[size_t(i)];
    for (int i = 6; i < 9; i++) EXPECT_EQ(materials[i].hasTexture, 1) << names[size_t(i)];
    for (int i = 9; i < 11; i++) {
        SCOPED_TRACE(names[size_t(i)]);
        EXPECT_EQ(materials[i].hasTexture, 0);
        EXPECT_EQ(materials[i].textureMap, nullptr);
        const std::string lines = "Loading texture map: " + names[size_t(i)] + " ...\n" +
                                  "     Loading failed!!!!!!!!\n     " + (dir / names[size_t(i)]) + ": too many maps\n";
        EXPECT_NE(printed.find(lines), std::string::npos) << printed;
    }
    EXPECT_EQ(bumped.hasBump, 0);
    EXPECT_NE(printed.find("     " + (dir / "same0.bmp") + ": too many maps\n"), std::string::npos);
    EXPECT_EQ(used, 4 * sizeof(MapImage));
}

// A texture that fails leaves the flat colour; a reflection map that fails gives
// way to the engine's reflection map, never to nothing.
TEST_F(MaterialMapsTest, FailedMapsDrawLikeNoMap)
{
    materialCount = 2;
    Material& both = materials[0];
    both.hasTexture = both.hasReflection = 1;
    both.textureFile = "gone.bmp";
    both.reflectionFile = "gone.tga";
    Material& chrome = materials[1];
    chrome.hasReflection = 1;
    chrome.reflectionFile = "gone.gif";
    testing::internal::CaptureStdout();
    loadMaterialMaps();
    loadEngineReflectionMap();
    testing::internal::GetCapturedStdout();
    ASSERT_NE(engineReflectionMap, nullptr);
    EXPECT_EQ(both.hasTexture, 0);
    EXPECT_EQ(both.textureMap, nullptr);
    EXPECT_EQ(both.hasReflection, 1);
    EXPECT_EQ(both.reflectionMap, engineReflectionMap);
    EXPECT_EQ(chrome.hasReflection, 1);
    EXPECT_EQ(chrome.reflectionMap, engineReflectionMap);
}

TEST_F(MaterialMapsTest, EngineReflectionMap)
{
    ScopedDirectory inside(dir.path);
    searchDirectoryCount = 0;

    // Absent: the neutral grey disc, bright in the middle, 64 towards the corners.
    testing::internal::CaptureStdout();
    loadEngineReflectionMap();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Loading the engine's reflection map: reflect.bmp...\n"
              "     Loading failed!!!!!!!!\n"
              "     not found in the current directory (in any letter case, with any map extension)\n");
    ASSERT_NE(engineReflectionMap, nullptr);
    const MapImage& neutral = *engineReflectionMap;
    EXPECT_EQ(at(neutral, 128, 128), 0xFFFFFFu);
    EXPECT_EQ(at(neutral, 0, 0), 0x404040u);
    EXPECT_EQ(at(neutral, 255, 255), 0x404040u);
    EXPECT_EQ(at(neutral, 0, 128), 0x404040u);
    for (int i = 0; i < mapPixels; i++)
        ASSERT_EQ(neutral.pixels[i], (neutral.pixels[i] & 0xFF) * 0x010101u) << "pixel " << i << " is grey";
    for (int c = 129; c < mapSize; c++)
        ASSERT_LE(at(neutral, 128, c), at(neutral, 128, c - 1)) << "falls off along a radius, column " << c;
    std::free(engineReflectionMap);

    // Present: read like any map.
    writeFile(dir / "reflect.bmp", oneColourBmp(0x0A0B0C));
    testing::internal::CaptureStdout();
    loadEngineReflectionMap();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Loading the engine's reflection map: reflect.bmp...\n"
                                                      "     Loading suxxxesfully performed\n");
    EXPECT_EQ(at(*engineReflectionMap, 77, 200), 0x0A0B0Cu);
    std::free(engineReflectionMap);
    engineReflectionMap = nullptr;
}

}  // namespace
