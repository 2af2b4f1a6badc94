// The CEL reader on cels built in the test.
#include <gtest/gtest.h>

#include "format_builders.h"
#include "image/readers.h"

namespace {

// Checks the CEL reader by feeding it cels assembled in memory by celFile and comparing the
// returned status and the map pixels. Every test goes through this wrapper, which passes the byte
// vector as pointer and length. Each decode gets a new map, so no result can come from an earlier
// case.
int decodeCel(const Bytes& file, MapImage& map)
{
    return readCel(file.data(), file.size(), map);
}

TEST(CelReader, PaletteComponentsAreScaledByFour)
{
    struct Case {
        const char* name;
        Bytes entry;  // red, green, blue of palette entry 0
        uint32_t pixel;
    };
    // Components are multiplied by 4 and not masked to a byte: 63 gives 252 (0xFC), while 64 gives
    // 256, which carries into the next higher channel.
    const Case cases[] = {
        {"full white", {63, 63, 63}, 0x00FCFCFC},
        {"one step of each", {1, 2, 3}, 0x0004080C},
        {"a red of 64 spills into bit 24", {64, 0, 0}, 0x01000000},
        {"a green of 64 spills into red", {0, 64, 0}, 0x00010000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = newMap();
        // A 1 x 1 cel: the whole map takes its single colour.
        ASSERT_EQ(decodeCel(celFile(1, 1, c.entry, {0}), *map), 1);
        for (int i = 0; i < mapPixels; i++) ASSERT_EQ(map->pixels[i], c.pixel) << "pixel " << i;
    }
}

TEST(CelReader, OutputRowZeroHoldsTheLastFileRow)
{
    // 2 x 2: file row 0 is indices 1, 2; file row 1 is 3, 4.
    Bytes palette = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0};
    auto map = newMap();
    ASSERT_EQ(decodeCel(celFile(2, 2, palette, {1, 2, 3, 4}), *map), 1);
    // Entry k has red k, so its pixel is k * 4 << 16, the same as k << 18.
    EXPECT_EQ(at(*map, 0, 0), 3u << 18);
    EXPECT_EQ(at(*map, 0, 255), 4u << 18);
    EXPECT_EQ(at(*map, 255, 0), 1u << 18);
    EXPECT_EQ(at(*map, 255, 255), 2u << 18);
}

TEST(CelReader, HeadersAndSizes)
{
    // 806 bytes: 32 of header, 768 of palette and 6 indices, so a cut at 400 ends inside the
    // palette.
    const Bytes valid = celFile(3, 2, {10, 20, 30}, {0, 0, 0, 0, 0, 0});
    auto withByte = [&](size_t offset, uint8_t value) {
        Bytes b = valid;
        b[offset] = value;
        return b;
    };
    // Patches only the header's size fields; the six index bytes stay, so 3000 x 3000 is within
    // the 16384 limit but lacks data.
    auto withSize = [&](uint32_t width, uint32_t height) {
        Bytes b = valid;
        setLe16(b, 2, width);
        setLe16(b, 4, height);
        return b;
    };
    struct Case {
        const char* name;
        Bytes file;
        int result;
    };
    const Case cases[] = {
        {"the valid file", valid, 1},
        {"the signature bytes swapped", withByte(0, 0x91), 0},
        {"a wrong second signature byte", withByte(1, 0x19), 0},
        {"index data one byte short", Bytes(valid.begin(), valid.end() - 1), 0},
        {"the palette cut short", Bytes(valid.begin(), valid.begin() + 400), 0},
        {"only the signature", Bytes(valid.begin(), valid.begin() + 2), 0},
        {"width 0", withSize(0, 2), 0},
        {"height 0", withSize(3, 0), 0},
        {"larger than 16384", withSize(65535, 65535), 0},
        {"larger than the file holds", withSize(3000, 3000), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = newMap();
        EXPECT_EQ(decodeCel(c.file, *map), c.result);
    }
}

}  // namespace
