// The GIF reader: LZW decoding on hand-packed code streams, and the file layout.
#include <gtest/gtest.h>

#include <vector>

#include "format_builders.h"
#include "image/readers.h"

namespace {

int decodeGif(const Bytes& file, MapImage& map)
{
    return readGif(file.data(), file.size(), map);
}

TEST(GifLzw, CodeStreams)
{
    struct Case {
        const char* name;
        int minCodeSize;
        std::vector<int> codes;
        int width;
        int result;
        std::vector<int> indices;  // one row, when the result is 1
    };
    // Minimum code size 2: clear 4, end 5, first free entry 6.
    const Case cases[] = {
        {"a code equal to nextFree is the previous string plus its first pixel",
         2,
         {gifClear, 1, 6, gifEnd},
         3,
         1,
         {1, 1, 1}},
        {"strings built from strings", 2, {gifClear, 2, 3, 6, 8, gifEnd}, 7, 1, {2, 3, 2, 3, 2, 3, 2}},
        {"several clear codes in a row are skipped", 2, {gifClear, gifClear, gifClear, 2, 3, gifEnd}, 2, 1, {2, 3}},
        {"the first code after a clear at or above nextFree reads as 0", 2, {gifClear, 7, 1, gifEnd}, 2, 1, {0, 1}},
        {"without a leading clear, the first entry has prefix 0", 2, {1, 2, 6, gifEnd}, 4, 1, {1, 2, 0, 1}},
        {"a clear then the end code ends the image", 2, {gifClear, 1, 2, gifClear, gifEnd, 3}, 2, 1, {1, 2}},
        {"an image ended before it is complete fails", 2, {gifClear, 1, 2, gifClear, gifEnd, 3}, 3, 0, {}},
        {"codes past the picture are dropped", 2, {gifClear, 1, 2, 3, 6, 7, gifEnd}, 2, 1, {1, 2}},
        // 8-bit codes, so that no padding bits after the last code read as one more.
        {"data that ends before the picture is complete fails", 7, {gifClear, 1, 2}, 3, 0, {}},
        {"a complete picture needs no end code", 7, {gifClear, 1, 2}, 2, 1, {1, 2}},
        {"8-bit roots", 8, {gifClear, 65, 66, 258, gifEnd}, 4, 1, {65, 66, 65, 66}},
        {"minimum code size 9 is accepted", 9, {gifClear, 200, gifEnd}, 1, 1, {200}},
        {"minimum code size 1 is refused", 1, {gifClear, 1, gifEnd}, 1, 0, {}},
        {"minimum code size 10 is refused", 10, {gifClear, 1, gifEnd}, 1, 0, {}},
        // Codes beyond nextFree make dictionary entries that point at themselves;
        // the string they spell never ends, and decoding must stop, not hang.
        {"a dictionary loop ends decoding", 2, {gifClear, 1, 7, 7, 7, gifEnd}, 100, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t blockSize : {size_t(255), size_t(1)}) {
            auto map = newMap();
            Bytes file = gifFile(c.width, 1, c.minCodeSize, gifStream(c.minCodeSize, c.codes, blockSize));
            ASSERT_EQ(decodeGif(file, *map), c.result) << "sub-blocks of " << blockSize;
            if (c.result) {
                EXPECT_EQ(flippedIndices(*map, c.width, 1), c.indices);
            }
        }
    }
}

// Root codes only: each code after the first adds the entry [previous, current],
// so the dictionary is full (4096 entries) after 4091 codes, by which time the
// width has grown one bit at a time from 3 to 12. Then two codes for entry 4095,
// which must stay 12 bits wide and add nothing, and a last root.
TEST(GifLzw, WidthGrowsToTwelveAndAFullDictionaryStaysFixed)
{
    std::vector<int> pixels;
    for (int i = 0; i < 4091; i++) pixels.push_back((i * 7 + i / 5) % 4);
    std::vector<int> codes = {gifClear};
    codes.insert(codes.end(), pixels.begin(), pixels.end());
    // Entry k holds [pixel k - 6, pixel k - 5].
    int first = pixels[4089], second = pixels[4090];
    codes.insert(codes.end(), {4095, 4095, 3, gifEnd});
    pixels.insert(pixels.end(), {first, second, first, second, 3});
    ASSERT_EQ(pixels.size(), 256u * 16);

    for (size_t blockSize : {size_t(255), size_t(1), size_t(7)}) {
        auto map = newMap();
        Bytes file = gifFile(256, 16, 2, gifStream(2, codes, blockSize));
        ASSERT_EQ(decodeGif(file, *map), 1) << "sub-blocks of " << blockSize;
        EXPECT_EQ(flippedIndices(*map, 256, 16), pixels) << "sub-blocks of " << blockSize;
    }
}

TEST(GifFile, Layout)
{
    const Bytes stream = gifStream(2, {gifClear, 1, 2, gifEnd});
    const Bytes plain = gifFile(2, 1, 2, stream);
    // Offset of the image separator in the built file.
    const size_t image = 13 + 768;

    struct Case {
        const char* name;
        Bytes file;
        int result;
        uint32_t left;  // map pixel (0, 0), from index 1 of the colour table in use
    };
    auto withText = [&](size_t offset, const char* text) {
        Bytes b = plain;
        std::copy(text, text + 3, b.begin() + offset);
        return b;
    };
    auto cut = [](Bytes b, size_t size) {
        b.resize(size);
        return b;
    };
    auto withBefore = [&](const Bytes& blocks) {
        Bytes b = plain;
        b.insert(b.begin() + image, blocks.begin(), blocks.end());
        return b;
    };
    auto withSize = [&](int width, int height) {
        Bytes b = plain;
        setLe16(b, image + 5, uint32_t(width));
        setLe16(b, image + 7, uint32_t(height));
        return b;
    };
    // A global table of 4 entries (flags 0x81): the built table's first 12 bytes.
    Bytes smallTable(plain.begin(), plain.begin() + 13 + 12);
    smallTable[10] = 0x81;
    smallTable.insert(smallTable.end(), plain.begin() + image, plain.end());
    // No global table, a local one of 2 entries: black and 0x123456.
    Bytes local(plain.begin(), plain.begin() + 13);
    local[10] = 0x00;
    local.insert(local.end(), plain.begin() + image, plain.begin() + image + 9);
    local.insert(local.end(), {0x80, 0, 0, 0, 0x12, 0x34, 0x56});
    local.insert(local.end(), plain.begin() + image + 10, plain.end());
    Bytes noTable(local.begin(), local.begin() + 13 + 9);
    noTable.push_back(0x00);
    noTable.insert(noTable.end(), plain.begin() + image + 10, plain.end());

    const Case cases[] = {
        {"the standard layout", plain, 1, indexColour(1)},
        {"the version is not examined", withText(3, "x7q"), 1, indexColour(1)},
        {"a wrong signature", withText(0, "GIX"), 0, 0},
        {"extensions before the image are skipped",
         withBefore({0x21, 0xF9, 4, 0, 0, 0, 0, 0, 0x21, 0xFE, 3, 'a', 'b', 'c', 2, 'd', 'e', 0}), 1, indexColour(1)},
        {"a trailer before any image", withBefore({0x3B}), 0, 0},
        {"an unknown block before the image", withBefore({0x00}), 0, 0},
        {"an extension that runs off the end", cut(withBefore({0x21, 0xFE, 200, 'x'}), image + 4), 0, 0},
        {"a global table of 4 entries", smallTable, 1, indexColour(1)},
        {"a local colour table", local, 1, 0x123456},
        {"no colour table at all reads black", noTable, 1, 0},
        {"width 0", withSize(0, 1), 0, 0},
        {"height 0", withSize(2, 0), 0, 0},
        {"wider than 16384", withSize(16385, 1), 0, 0},
        {"a descriptor cut short", cut(plain, image + 6), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = newMap();
        ASSERT_EQ(decodeGif(c.file, *map), c.result);
        if (c.result) {
            EXPECT_EQ(at(*map, 0, 0), c.left);
        }
    }
}

// Interlaced rows arrive in four passes (every 8th row from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1) and are put back in picture order.
TEST(GifFile, InterlacedRowsArePutInPictureOrder)
{
    const int height = 11;
    const int passOrder[height] = {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9};
    std::vector<int> codes = {gifClear};
    for (int row : passOrder) codes.push_back(row);
    codes.push_back(gifEnd);
    // Minimum code size 4 keeps every row number a root.
    auto map = newMap();
    ASSERT_EQ(decodeGif(gifFile(1, height, 4, gifStream(4, codes), 0x40), *map), 1);
    std::vector<int> rows = flippedIndices(*map, 1, height);
    for (int y = 0; y < height; y++) EXPECT_EQ(rows[y], y) << "row " << y;
}

}  // namespace
