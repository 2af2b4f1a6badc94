// Start-up maps: the light table, the configuration file, bump gradients, every
// material's maps and the engine's reflection map.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "app/maps.h"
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
        {128, 128, 255}, {128, 64, 127}, {64, 128, 127}, {64, 64, 63},
        {127, 127, 254}, {255, 255, 0},  {0, 0, 0},      {0, 128, 0}, {200, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(*LightTable, c.row, c.column), c.v * 0x010101u) << c.row << ", " << c.column;
    for (int i = 0; i < mapSize; i++)
        for (int j = 0; j < i; j++)
            ASSERT_EQ(at(*LightTable, i, j), at(*LightTable, j, i)) << i << ", " << j;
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
        if (i < 32)
            first32.push_back("dir" + std::to_string(i));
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
        for (int i = 0; i < searchDirectoryCount; i++)
            EXPECT_EQ(searchDirectories[i], c.directories[i]);
    }

    // A missing file, and names that are no regular file (a pipe with no writer would
    // be waited on forever): no directories and no message.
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

TEST(BumpGradients, HeightPicksAByteAsDesigned)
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
        for (uint32_t& p : map->pixels)
            p = uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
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
    for (int i = 0; i < mapPixels; i++)
        ASSERT_EQ(flat->pixels[i], 0xAB5A0000u) << "pixel " << i;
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
        for (int i = 0; i < materialCount; i++) {
            std::free(materials[i].textureMap);
            std::free(materials[i].reflectionMap);
            std::free(materials[i].bumpMap);
        }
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
    std::strcpy(full.textureFile, "WOOD.BMP");
    std::strcpy(full.reflectionFile, "chrome.bmp");
    std::strcpy(full.bumpFile, "BUMPS.BMP");
    Material& missing = materials[1];
    missing.hasTexture = missing.hasBump = 1;
    std::strcpy(missing.textureFile, "gone.gif");
    std::strcpy(missing.bumpFile, "gone.tga");
    std::strcpy(missing.reflectionFile, "chrome.bmp");  // named, but the flag is off

    testing::internal::CaptureStdout();
    loadMaterialMaps();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Loading texture map: WOOD.BMP ...\n"
              "     Loading suxxxesfully performed\n"
              "Loading reflection map: chrome.bmp ...\n"
              "     Loading suxxxesfully performed\n"
              "Loading bump map: BUMPS.BMP ...\n"
              "     Loading suxxxesfully performed\n"
              "Loading texture map: gone.gif ...\n"
              "     Loading failed!!!!!!!!\n"
              "Loading bump map: gone.tga ...\n"
              "     Loading failed!!!!!!!!\n");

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

TEST_F(MaterialMapsTest, EngineReflectionMap)
{
    ScopedDirectory inside(dir.path);
    searchDirectoryCount = 0;

    // Absent: the neutral grey disc, bright in the middle, 64 towards the corners.
    testing::internal::CaptureStdout();
    loadEngineReflectionMap();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Loading the engine's reflection map: reflect.bmp...\n"
              "     Loading failed!!!!!!!!\n");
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
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Loading the engine's reflection map: reflect.bmp...\n"
              "     Loading suxxxesfully performed\n");
    EXPECT_EQ(at(*engineReflectionMap, 77, 200), 0x0A0B0Cu);
    std::free(engineReflectionMap);
    engineReflectionMap = nullptr;
}

}  // namespace
