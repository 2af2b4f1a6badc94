// The TGA reader on files built byte by byte: the four kinds, run-length packets,
// colour maps and headers that must be refused.
#include <gtest/gtest.h>

#include "format_builders.h"
#include "image/readers.h"

namespace {

// Returns the reader's own result, 1 for a picture that loads and 0 for one that is refused; on a
// refusal the reason is left in the global mapReadReason.
int decodeTga(const Bytes& file, MapImage& map)
{
    return readTga(file.data(), file.size(), map);
}

// The colours of a one-row map, one per picture column.
std::vector<uint32_t> rowColours(const MapImage& map, int width)
{
    // Looks at map row 0 only. Map column c shows picture column c * width / 256, so for width 10
    // columns 0 to 25 give entry 0, column 26 gives entry 1 (260 / 256) and column 255 gives entry
    // 9. Later columns overwrite earlier ones, so an entry holds the last map column that falls in
    // it.
    std::vector<uint32_t> colours(width);
    for (int c = 0; c < mapSize; c++) colours[c * width / 256] = at(map, 0, c);
    return colours;
}

TEST(TgaReader, TrueColourPixelBytesAreBlueGreenRed)
{
    auto map = newMap();
    ASSERT_EQ(decodeTga(tgaFile({2, 1, 1, 24}, {}, {0x10, 0x20, 0x30}), *map), 1);
    // The one picture pixel must fill the whole map. ASSERT stops at the first wrong pixel instead
    // of printing a message for each.
    for (int i = 0; i < mapPixels; i++) ASSERT_EQ(map->pixels[i], 0x00302010u) << "pixel " << i;
}

TEST(TgaReader, RunLengthPackets)
{
    // 0x83: four copies of A; 0x03: four stored pixels; 0x80: one copy; 0x00: one stored.
    const Bytes data24 = {0x83, 1, 1, 1, 0x03, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 0x80, 6, 6, 6, 0x00, 7, 7, 7};
    // The packet lengths 4 + 4 + 1 + 1 add up to the width of 10, so a packet length misread by
    // one shifts the colours after it.
    const std::vector<uint32_t> expected24 = {0x010101, 0x010101, 0x010101, 0x010101, 0x020202,
                                              0x030303, 0x040404, 0x050505, 0x060606, 0x070707};
    auto map = newMap();
    ASSERT_EQ(decodeTga(tgaFile({10, 10, 1, 24}, {}, data24), *map), 1);
    EXPECT_EQ(rowColours(*map, 10), expected24);

    // The same packets of index bytes through a colour map.
    Bytes colourMap;
    // Entries are stored blue, green, red, which is the low byte of 0xRRGGBB first. Eight entries
    // cover the indices 1 to 7 used below.
    for (int i = 0; i < 8; i++) {
        uint32_t colour = indexColour(i);
        colourMap.insert(colourMap.end(), {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)});
    }
    TgaHeader indexed{9, 10, 1, 8};
    indexed.mapType = 1;
    indexed.mapLength = 8;
    indexed.mapEntryBits = 24;
    // A pixel is now one index byte, so 0x83 is followed by 1 byte and 0x03 by 4, where the 24-bit
    // data had 3 and 12.
    ASSERT_EQ(decodeTga(tgaFile(indexed, colourMap, {0x83, 1, 0x03, 2, 3, 4, 5, 0x80, 6, 0x00, 7}), *map), 1);
    std::vector<uint32_t> expected8;
    for (int i : {1, 1, 1, 1, 2, 3, 4, 5, 6, 7}) expected8.push_back(indexColour(i));
    EXPECT_EQ(rowColours(*map, 10), expected8);
}

TEST(TgaReader, PacketsThatOverrunThePictureAreCut)
{
    // A packet's length is its low seven bits plus one: 0xFF repeats its pixel 128 times, and the
    // picture takes the first 3. The raw packet 0x04 promises 5 pixels, or 15 bytes, but loads
    // with 9 because the picture needs no more. 0x81 gives only 2 of the 3 pixels, and 0x02 has 7
    // of its 9 bytes, so both are refused.
    struct Case {
        const char* name;
        Bytes data;
        int result;
    };
    // Three pixels in all.
    const Case cases[] = {
        {"a run of 128 for a picture of 3", {0xFF, 9, 9, 9}, 1},
        {"a raw packet of 5 for a picture of 3, data for 3", {0x04, 9, 9, 9, 8, 8, 8, 7, 7, 7}, 1},
        {"packets that end early", {0x81, 9, 9, 9}, 0},
        {"a raw packet cut short", {0x02, 9, 9, 9, 8, 8, 8, 7}, 0},
        {"a run without its pixel", {0x82}, 0},
        {"no packets", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = newMap();
        ASSERT_EQ(decodeTga(tgaFile({10, 3, 1, 24}, {}, c.data), *map), c.result);
    }
}

// Bit 5 of the descriptor marks a top-down file; it gives the same map as the
// bottom-up file of the same picture, whose first stored row is map row 0.
TEST(TgaReader, OriginBitGivesTheRowOrder)
{
    // 0x08 sets only the low bits that count attribute bits; with or without it, the row order
    // must follow bit 5 alone.
    for (uint8_t descriptor : {uint8_t(0x00), uint8_t(0x20), uint8_t(0x08), uint8_t(0x28)}) {
        SCOPED_TRACE(int(descriptor));
        TgaHeader header{2, 1, 2, 24};
        header.descriptor = descriptor;
        auto map = newMap();
        // The first stored pixel is red (0, 0, 0xFF in file order) and the second blue, one per
        // row.
        ASSERT_EQ(decodeTga(tgaFile(header, {}, {0, 0, 0xFF, 0xFF, 0, 0}), *map), 1);
        // In a top-down file the red row is the top of the picture and lands at map row 255; in a
        // bottom-up file it lands at row 0.
        bool topDown = descriptor & 0x20;
        EXPECT_EQ(at(*map, 0, 0), topDown ? 0x0000FFu : 0xFF0000u);
        EXPECT_EQ(at(*map, 255, 0), topDown ? 0xFF0000u : 0x0000FFu);
    }
}

// Pixel depths and kinds beyond 8-bit indices and 24-bit colour: 16-bit pixels and
// map entries (5 bits a colour, scaled to 0 to 255 and rounded), 32-bit pixels
// (alpha dropped), greyscale, each plain and run-length.
TEST(TgaReader, DepthsAndKinds)
{
    // An 8-bit index into a single 16-bit entry, so the five-bit scaling is also checked on the
    // colour map's path.
    TgaHeader sixteenBitMap{1, 1, 1, 8};
    sixteenBitMap.mapType = 1;
    sixteenBitMap.mapLength = 1;
    sixteenBitMap.mapEntryBits = 16;
    struct Case {
        const char* name;
        Bytes file;
        // Scaling 16 of 31 gives 16 * 255 / 31 = 131.6, rounded to 132 or 0x84; cutting the
        // fraction off would give 0x83. The attribute bit in 0x8210 must not reach the colour.
        uint32_t pixel;
    };
    // 0x7C1F: red 31, green 0, blue 31, attribute bit clear; 0x8210: red 0, green 16, blue 16.
    const Case cases[] = {
        {"16-bit", tgaFile({2, 1, 1, 16}, {}, {0x1F, 0x7C}), 0xFF00FF},
        {"16-bit, attribute bit set", tgaFile({2, 1, 1, 16}, {}, {0x10, 0x82}), 0x008484},
        {"15-bit", tgaFile({2, 1, 1, 15}, {}, {0x1F, 0x7C}), 0xFF00FF},
        {"16-bit run-length", tgaFile({10, 2, 1, 16}, {}, {0x81, 0x10, 0x82}), 0x008484},
        {"32-bit, alpha dropped", tgaFile({2, 1, 1, 32}, {}, {0x33, 0x22, 0x11, 0x80}), 0x112233},
        {"32-bit run-length", tgaFile({10, 3, 1, 32}, {}, {0x82, 0x33, 0x22, 0x11, 0x00}), 0x112233},
        {"grey", tgaFile({3, 1, 1, 8}, {}, {0x7F}), 0x7F7F7F},
        {"grey run-length", tgaFile({11, 4, 1, 8}, {}, {0x83, 0x40}), 0x404040},
        {"16-bit colour map entries", tgaFile(sixteenBitMap, {0x1F, 0x7C}, {0}), 0xFF00FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = newMap();
        ASSERT_EQ(decodeTga(c.file, *map), 1);
        EXPECT_EQ(at(*map, 0, 0), c.pixel);
        // The opposite corner shows that a run reached the last pixel, as in the pictures 2, 3 and
        // 4 pixels wide.
        EXPECT_EQ(at(*map, 255, 255), c.pixel);
    }
}

TEST(TgaReader, ColourMapsAndIds)
{
    struct Case {
        const char* name;
        Bytes file;
        uint32_t pixel;  // map pixel (0, 0); the picture is one pixel of index 2
    };
    // `first` is the index that the first stored entry answers to, so index 2 with first 2 reads
    // stored entry 0. With first 3 it falls before the stored entries and must give black, not a
    // read ahead of the map.
    auto indexedHeader = [](int first, int length, uint8_t bits) {
        TgaHeader h{1, 1, 1, 8};
        h.mapType = 1;
        h.mapFirst = first;
        h.mapLength = length;
        h.mapEntryBits = bits;
        return h;
    };
    // Three 16-bit entries take 6 bytes, the six 9s in the case below. If they were not skipped,
    // the pixel would come out as 0x090909.
    TgaHeader trueColourWithMap{2, 1, 1, 24};
    trueColourWithMap.mapType = 1;
    trueColourWithMap.mapLength = 3;
    trueColourWithMap.mapEntryBits = 16;

    const Case cases[] = {
        {"three 24-bit entries", tgaFile(indexedHeader(0, 3, 24), {0, 0, 0, 1, 1, 1, 0x33, 0x22, 0x11}, {2}), 0x112233},
        {"32-bit entries drop their alpha",
         tgaFile(indexedHeader(0, 3, 32), {0, 0, 0, 0, 1, 1, 1, 0, 0x33, 0x22, 0x11, 0xFF}, {2}), 0x112233},
        {"a map starting at entry 2", tgaFile(indexedHeader(2, 1, 24), {0x33, 0x22, 0x11}, {2}), 0x112233},
        {"an index below the map's first entry is black", tgaFile(indexedHeader(3, 1, 24), {0x33, 0x22, 0x11}, {2}), 0},
        {"an ID field before the map",
         tgaFile(indexedHeader(0, 3, 24), {0, 0, 0, 1, 1, 1, 0x33, 0x22, 0x11}, {2}, {'a', 'b', 'c'}), 0x112233},
        {"a true-colour picture skips its colour map",
         tgaFile(trueColourWithMap, {9, 9, 9, 9, 9, 9}, {0x33, 0x22, 0x11}), 0x112233},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = newMap();
        ASSERT_EQ(decodeTga(c.file, *map), 1);
        EXPECT_EQ(at(*map, 0, 0), c.pixel);
    }
}

TEST(TgaReader, RefusedKindsAndSizes)
{
    auto header = [](uint8_t type, int width, int height, uint8_t depth) {
        return TgaHeader{type, width, height, depth};
    };
    // Map type and entry size keep their defaults, which the expected reason reports as type 0 and
    // 0 bits.
    TgaHeader noMap{1, 1, 1, 8};
    TgaHeader twelveBitMap{1, 1, 1, 8};
    twelveBitMap.mapType = 1;
    twelveBitMap.mapLength = 1;
    twelveBitMap.mapEntryBits = 12;
    // Declares 256 entries of 3 bytes, 768 in all, while its case supplies 100.
    TgaHeader shortMap{1, 1, 1, 8};
    shortMap.mapType = 1;
    shortMap.mapLength = 256;
    shortMap.mapEntryBits = 24;
    // More than enough data for a 1 x 1 picture at these depths, so those refusals come from the
    // header and not from missing pixels.
    const Bytes pixels(64, 0);
    struct Case {
        const char* name;
        Bytes file;
        const char* reason;
    };
    const Case cases[] = {
        {"depth 8 true colour", tgaFile(header(2, 1, 1, 8), {}, pixels),
         "unsupported variant: TGA type 2 with 8-bit pixels"},
        {"grey at 16 bits", tgaFile(header(3, 1, 1, 16), {}, pixels),
         "unsupported variant: TGA type 3 with 16-bit pixels"},
        {"no picture, type 0", tgaFile(header(0, 1, 1, 8), {}, pixels),
         "unsupported variant: TGA type 0 with 8-bit pixels"},
        {"colour-mapped at 24 bits", tgaFile(header(1, 1, 1, 24), {}, pixels),
         "unsupported variant: TGA type 1 with 24-bit pixels"},
        {"colour-mapped without a map", tgaFile(noMap, {}, pixels),
         "unsupported variant: TGA colour map of type 0 with 0-bit entries"},
        {"colour-mapped with 12-bit entries", tgaFile(twelveBitMap, {}, pixels),
         "unsupported variant: TGA colour map of type 1 with 12-bit entries"},
        {"a colour map cut short", tgaFile(shortMap, Bytes(100, 0), {}), "truncated"},
        {"width 0", tgaFile(header(2, 0, 1, 24), {}, pixels), "empty picture"},
        {"height 0", tgaFile(header(2, 1, 0, 24), {}, pixels), "empty picture"},
        {"wider than 16384", tgaFile(header(2, 16385, 1, 24), {}, Bytes(16385 * 3, 0)), "picture too large: 16385 x 1"},
        {"pixel data one byte short", tgaFile(header(2, 4, 4, 24), {}, Bytes(47, 0)), "truncated"},
        {"an ID longer than the file",
         [] {
             // Byte 0 is the length of the ID field; 200 bytes of ID run past the end of a file
             // that holds only a header.
             Bytes b = tgaFile({2, 1, 1, 24}, {}, {});
             b[0] = 200;
             return b;
         }(),
         "truncated"},
        {"a header cut short",
         [&] {
             // A TGA header is 18 bytes, so 15 cuts it off in the middle of the height.
             Bytes b = tgaFile(header(2, 1, 1, 24), {}, pixels);
             b.resize(15);
             return b;
         }(),
         "truncated"},
        // Too little data for 16384 x 16384 even in runs of 128: refused unread.
        {"run-length data far too short for the size", tgaFile(header(10, 16384, 16384, 24), {}, Bytes(4096, 0xFF)),
         "truncated"},
    };
    // The last case needs 16384 * 16384 / 128 = 2,097,152 packets of 4 bytes, about 8 MB, and has
    // 4096 bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = newMap();
        // The reason is global and would otherwise carry over from the case before. A refusal that
        // sets none leaves null, which EXPECT_STREQ reports as a mismatch.
        mapReadReason = nullptr;
        EXPECT_EQ(decodeTga(c.file, *map), 0);
        EXPECT_STREQ(mapReadReason, c.reason);
    }
}

}  // namespace
