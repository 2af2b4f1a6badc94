// The BMP reader on files built byte by byte: row order per bit count, palettes,
// padding, and headers that must be refused.
#include <gtest/gtest.h>

#include <initializer_list>

#include "format_builders.h"
#include "image/readers.h"

namespace {

// Gives 1 when the picture was read into `map` and 0 when it was refused; on a refusal the reader
// leaves its explanation in `mapReadReason`, which the tests below reset before a read when they
// mean to look at it.
int decodeBmp(const Bytes& file, MapImage& map)
{
    return readBmp(file.data(), file.size(), map);
}

// Colours are 0xRRGGBB. No byte value occurs twice among the four, so swapped channels, pixels or
// rows all show up as a wrong value.
const uint32_t colourA = 0x102030, colourB = 0x405060, colourC = 0x708090, colourD = 0xA0B0C0;

// Two stored rows, [A B] first and [C D] second, padded to 4 bytes.
Bytes storedRows(int bits, bool reversed)
{
    // An 8-bit pixel is only its palette index and ignores `colour`; a 24-bit pixel ignores
    // `index` and is stored blue, green, red, so 0x102030 becomes the bytes 30 20 10.
    auto pixel = [&](Bytes& b, uint32_t colour, int index) {
        if (bits == 8) {
            b.push_back(uint8_t(index));
        } else {
            b.push_back(uint8_t(colour));
            b.push_back(uint8_t(colour >> 8));
            b.push_back(uint8_t(colour >> 16));
        }
    };
    Bytes first, second;
    pixel(first, colourA, 1);
    pixel(first, colourB, 2);
    pixel(second, colourC, 3);
    pixel(second, colourD, 4);
    // Two 8-bit pixels take 2 bytes and are padded to 4; two 24-bit pixels take 6 and are padded
    // to 8.
    first.resize(bits == 8 ? 4 : 8, 0);
    second.resize(first.size(), 0);
    // Whole rows are swapped after padding, so each row keeps its own padding and its left to
    // right order.
    Bytes b = reversed ? second : first;
    Bytes rest = reversed ? first : second;
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

// Map corners: every bit depth puts the first stored row (the bottom of a bottom-up
// file) at map row 0. A top-down file (negative height) gives the same map as the
// bottom-up file of the same picture.
TEST(BmpReader, RowOrder)
{
    // Top and bottom here mean map rows, not the picture as seen: `topLeft` is the pixel expected
    // at map row 0, column 0.
    struct Case {
        const char* name;
        int bits;
        bool topDown;
        uint32_t topLeft, topRight, bottomLeft, bottomRight;
    };
    // The 8-bit cases expect palette colours instead of colourA to colourD: index 1, for example,
    // reads as 0x01FE03.
    const uint32_t a = indexColour(1), b = indexColour(2), c = indexColour(3), d = indexColour(4);
    const Case cases[] = {
        {"8-bit", 8, false, a, b, c, d},
        {"8-bit top-down", 8, true, a, b, c, d},
        {"24-bit", 24, false, colourA, colourB, colourC, colourD},
        {"24-bit top-down", 24, true, colourA, colourB, colourC, colourD},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        auto map = newMap();
        // The top-down cases change two things that cancel out: the height becomes -2 and the
        // stored rows are swapped. That is why both variants of a bit depth share the same
        // expected corners.
        ASSERT_EQ(decodeBmp(bmpFile(2, t.topDown ? -2 : 2, t.bits, storedRows(t.bits, t.topDown)), *map), 1);
        EXPECT_EQ(at(*map, 0, 0), t.topLeft);
        // Each pixel of the 2 x 2 picture fills a 128 x 128 block of the map, so 127 is the last
        // row and column of the first block and 128 the first of the next. Checking both sides
        // catches a scaling that is off by one.
        EXPECT_EQ(at(*map, 127, 127), t.topLeft);
        EXPECT_EQ(at(*map, 0, 255), t.topRight);
        EXPECT_EQ(at(*map, 255, 0), t.bottomLeft);
        EXPECT_EQ(at(*map, 128, 128), t.bottomRight);
        EXPECT_EQ(at(*map, 255, 255), t.bottomRight);
    }
}

// The palette lies between the headers and the pixel data; entries the file does
// not hold read as black.
TEST(BmpReader, PaletteEntriesTheFileHolds)
{
    struct Case {
        const char* name;
        int entries;          // written palette entries
        uint32_t countField;  // colour count in the header
        uint32_t expected;    // colour of index 3
    };
    // Index 3 has a colour only if the header's count (0 standing for 256) and the entries stored
    // before the pixel data both reach past it. With 3 entries the pixel data starts at byte 54 +
    // 12 = 66, just where entry 3 would lie; taking the pixel bytes 3, 0, 0, 0 for a colour would
    // give 0x000003 instead of the expected 0.
    const Case cases[] = {
        {"a full palette", 256, 256, indexColour(3)},
        {"a colour count of 0 means 256", 256, 0, indexColour(3)},
        {"a colour count of 3 stops before index 3", 256, 3, 0},
        {"a short palette ends at the pixel data", 3, 0, 0},
        {"a colour count larger than 256", 256, 1000, indexColour(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = bmpFile(1, 1, 8, {3, 0, 0, 0}, c.entries);
        // Offset 46 is the header's colour count. bmpFile writes the true number of entries there,
        // so it is overwritten to let the count and the stored palette disagree.
        setLe32(file, 46, c.countField);
        auto map = newMap();
        ASSERT_EQ(decodeBmp(file, *map), 1);
        EXPECT_EQ(at(*map, 0, 0), c.expected);
    }
}

TEST(BmpReader, HeadersAndSizes)
{
    // 3 x 2, 8-bit: rows of 3 bytes padded to 4.
    const Bytes valid = bmpFile(3, 2, 8, {1, 2, 3, 0, 4, 5, 6, 0});
    // These helpers alter a copy of `valid`, so a case differs from a readable file in one field
    // only. The offsets used are 10 for the start of the pixel data, 14 for the header size, 18
    // and 22 for width and height, 28 for the bit count and 30 for the compression.
    auto with32 = [&](size_t offset, uint32_t value) {
        Bytes b = valid;
        setLe32(b, offset, value);
        return b;
    };
    auto with16 = [&](size_t offset, uint32_t value) {
        Bytes b = valid;
        setLe16(b, offset, value);
        return b;
    };
    // Takes the file as an argument instead of starting from `valid`, so that a second field can
    // be changed on an already altered copy.
    auto set32 = [](Bytes b, size_t offset, uint32_t value) {
        setLe32(b, offset, value);
        return b;
    };
    // The file ends with index 6 and one padding byte: cut(1) loses only the padding, cut(2) loses
    // a pixel as well.
    auto cut = [&](size_t missing) { return Bytes(valid.begin(), valid.end() - missing); };
    // 16384 pixels take 49152 bytes, already a multiple of 4. The 16385 wide row needs 49156 bytes
    // and gets 49164, so the width limit is the only ground for refusing it.
    Bytes wide24 = bmpFile(16384, 1, 24, Bytes(16384 * 3, 7));
    Bytes tooWide24 = bmpFile(16385, 1, 24, Bytes(16388 * 3, 7));

    Bytes compressed = with32(30, 1);
    // Drops the 8 uncompressed pixel bytes, leaving headers and palette, so that the run-length
    // codes start at the pixel data offset.
    compressed.resize(compressed.size() - 8);
    for (uint8_t b : std::initializer_list<uint8_t>{3, 9, 0, 0, 0, 1})  // three of index 9, end of line, end of picture
        compressed.push_back(b);

    struct Case {
        const char* name;
        Bytes file;
        const char* reason;  // nullptr: read
    };
    // Some reasons follow from the bytes of `valid`. A 12-byte header keeps its bit count at
    // offset 24, where this file has the upper half of its 32-bit height 2, hence "0-bit". At 16
    // bits a row of 3 pixels needs 8 bytes, 16 for both rows, but only 8 are stored; at 1 or 4
    // bits a row still pads to 4 bytes, so the same data suffices.
    const Case cases[] = {
        {"the valid file", valid, nullptr},
        {"the last row's padding may be missing", cut(1), nullptr},
        {"pixel data one byte short", cut(2), "truncated"},
        {"only the headers", Bytes(valid.begin(), valid.begin() + 54), "truncated"},
        {"a header cut short", Bytes(valid.begin(), valid.begin() + 40), "truncated"},
        {"an empty file", Bytes(), "truncated"},
        {"the core header's 16-bit fields", with32(14, 12), "unsupported variant: 0-bit BMP with compression 0"},
        {"a header of 20 bytes", with32(14, 20), "unsupported variant: BMP header of 20 bytes"},
        {"a header larger than the file", with32(14, 0xFFFFFFF0u),
         "unsupported variant: BMP header of 4294967280 bytes"},
        {"width 0", with32(18, 0), "empty picture"},
        {"negative width", with32(18, uint32_t(-3)), "empty picture"},
        {"height 0", with32(22, 0), "empty picture"},
        {"height -16385", with32(22, uint32_t(-16385)), "picture too large: 3 x 16385"},
        {"height 16385", with32(22, 16385), "picture too large: 3 x 16385"},
        {"the smallest negative height", with32(22, 0x80000000u), "picture too large: 3 x 2147483648"},
        {"1 bit per pixel", with16(28, 1), nullptr},
        {"4 bits per pixel", with16(28, 4), nullptr},
        {"16 bits per pixel, rows too long for the data", with16(28, 16), "truncated"},
        {"2 bits per pixel", with16(28, 2), "unsupported variant: 2-bit BMP with compression 0"},
        {"run-length compression", compressed, nullptr},
        {"run-length compression with 24 bits", set32(with16(28, 24), 30, 1),
         "unsupported variant: 24-bit BMP with compression 1"},
        {"JPEG inside", with32(30, 4), "unsupported variant: 8-bit BMP with compression 4"},
        {"pixel data offset inside the headers", with32(10, 20), "pixel data inside the header"},
        {"pixel data offset past the end", with32(10, 5000), "truncated"},
        {"pixel data offset near the largest value", with32(10, 0xFFFFFFFFu), "truncated"},
        {"16384 wide", wide24, nullptr},
        {"16385 wide", tooWide24, "picture too large: 16385 x 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = newMap();
        // Cleared for each case, so a reason left by an earlier refusal cannot satisfy the
        // comparison below.
        mapReadReason = nullptr;
        ASSERT_EQ(decodeBmp(c.file, *map), c.reason ? 0 : 1);
        if (c.reason) {
            EXPECT_STREQ(mapReadReason, c.reason);
            EXPECT_EQ(at(*map, 0, 0), 0xDEADBEEFu) << "a refused file leaves the map alone";
        }
    }
}

// Run-length rows (8 and 4 bits) and bit-field pixels (16 and 32 bits), each as the
// two stored rows of a 4 x 2 picture; a map column c * 4 / 256 shows pixel x.
TEST(BmpReader, RunLengthAndBitFieldPixels)
{
    // Compression 1 is run-length coding of 8-bit pixels, 2 that of 4-bit pixels. The 16 palette
    // entries cover each index the cases use, up to 9.
    auto compressed = [](int bits, uint32_t compression, const Bytes& data) {
        Bytes b = bmpFile(4, 2, bits, data, 16);
        setLe32(b, 30, compression);
        return b;
    };
    // A 40-byte header followed by three masks, red, green, blue.
    auto withMasks = [](int bits, const Bytes& stored, uint32_t red, uint32_t green, uint32_t blue) {
        // Built without pixels first, because the masks must follow the 40-byte header directly,
        // at bytes 54 to 65. The pixel data offset therefore moves to 66, and the pixels are
        // appended after the masks.
        Bytes b = bmpFile(4, 2, bits, {});
        setLe32(b, 30, 3);
        setLe32(b, 10, 54 + 12);
        putLe32(b, red);
        putLe32(b, green);
        putLe32(b, blue);
        b.insert(b.end(), stored.begin(), stored.end());
        return b;
    };
    // Pixels that no code writes are expected as index 0, whose colour is 0x00FF00, so they can be
    // told from pixels left black.
    const uint32_t i0 = indexColour(0), i1 = indexColour(1), i2 = indexColour(2), i5 = indexColour(5),
                   i7 = indexColour(7), i9 = indexColour(9);
    struct Case {
        const char* name;
        Bytes file;
        uint32_t first[4];   // stored row 0, map row 0
        uint32_t second[4];  // stored row 1, map row 255
    };
    // In the move case, 1, 5 writes pixel 0, then 0, 2, 2, 1 moves two right and one row on, from
    // column 1 to 3, where 9 is written. A run of 9 in a row of 4 loses its last 5 pixels; they
    // don't spill into the next row. In the 5-6-5 case 0x8410 holds red 16, green 32 and blue 16,
    // which scale to 0x84, 0x82 and 0x84. In the last case the bytes 11 22 33 44 form 0x44332211,
    // and the red mask picks the lowest byte.
    const Case cases[] = {
        {"8-bit runs, end of line, end of picture",
         compressed(8, 1, {2, 5, 2, 7, 0, 0, 4, 9, 0, 1}),
         {i5, i5, i7, i7},
         {i9, i9, i9, i9}},
        {"8-bit stored pixels padded to 16 bits",
         compressed(8, 1, {0, 3, 1, 2, 5, 0, 1, 7, 0, 0, 0, 1}),
         {i1, i2, i5, i7},
         {i0, i0, i0, i0}},
        {"8-bit move right and down",
         compressed(8, 1, {1, 5, 0, 2, 2, 1, 1, 9, 0, 1}),
         {i5, i0, i0, i0},
         {i0, i0, i0, i9}},
        {"8-bit run past the row's end is cut",
         compressed(8, 1, {9, 7, 0, 0, 4, 1, 0, 1}),
         {i7, i7, i7, i7},
         {i1, i1, i1, i1}},
        {"4-bit runs alternate the two halves",
         compressed(4, 2, {4, 0x12, 0, 0, 3, 0x59, 0, 1}),
         {i1, i2, i1, i2},
         {i5, i9, i5, i0}},
        {"4-bit stored pixels", compressed(4, 2, {0, 3, 0x79, 0x20, 0, 0, 0, 1}), {i7, i9, i2, i0}, {i0, i0, i0, i0}},
        {"16-bit 5-6-5 fields",
         withMasks(16, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x84},
                   0xF800, 0x07E0, 0x001F),
         {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF},
         {0, 0, 0, 0x848284}},
        {"16-bit without fields: 5-5-5",
         [] {
             // Compression stays 0 and no masks are stored, so the reader must fall back on five
             // bits per channel: 0x7C00 is red, 0x03E0 green, 0x001F blue and 0x7FFF white.
             Bytes b = bmpFile(4, 2, 16, Bytes{0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0});
             return b;
         }(),
         {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF},
         {0, 0, 0, 0}},
        {"32-bit fields in another order",
         withMasks(32, {0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                   0x000000FF, 0x0000FF00, 0x00FF0000),
         {0x112233, 0, 0, 0},
         {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = newMap();
        mapReadReason = nullptr;
        ASSERT_EQ(decodeBmp(c.file, *map), 1) << mapReadReason;
        for (int x = 0; x < 4; x++) {
            EXPECT_EQ(at(*map, 0, x * 64), c.first[x]) << "stored row 0, pixel " << x;
            EXPECT_EQ(at(*map, 255, x * 64), c.second[x]) << "stored row 1, pixel " << x;
        }
    }
}

TEST(BmpReader, PaddedRowsOfEveryWidthStayAligned)
{
    // Width w, 24-bit: each row's first pixel is red w, the rest grey; a reader that
    // ignored the padding would shear the red column for widths not a multiple of 4.
    for (int width = 1; width <= 5; width++) {
        SCOPED_TRACE(width);
        // Rounds the row up to a multiple of 4: widths 1 to 5 give 4, 8, 12, 12 and 16 bytes.
        size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
        // The padding is filled with 0x40 too, so a padding byte taken for part of a pixel shows
        // up as a wrong colour.
        Bytes stored(stride * 3, 0x40);
        for (int row = 0; row < 3; row++) {
            stored[row * stride] = 0;
            stored[row * stride + 1] = 0;
            // The third byte of a pixel is red; storing the width there ties the expected colour
            // to the file being read.
            stored[row * stride + 2] = uint8_t(width);
        }
        auto map = newMap();
        ASSERT_EQ(decodeBmp(bmpFile(width, 3, 24, stored), *map), 1);
        // With three picture rows, map rows 0, 100 and 255 fall into rows 0, 1 and 2 (100 * 3 /
        // 256 is 1), so each stored row is checked once.
        for (int r : {0, 100, 255}) EXPECT_EQ(at(*map, r, 0), uint32_t(width) << 16) << "row " << r;
    }
}

}  // namespace
