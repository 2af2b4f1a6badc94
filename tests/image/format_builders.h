// Small picture files built byte by byte, so a test shows exactly what the reader
// is given: BMP, CEL, TGA and GIF (with an LZW code packer).
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "map_fixtures.h"

// Palette colour i of the built 8-bit files: red is the index itself, so a map
// pixel tells which index it came from.
inline uint32_t indexColour(int i)
{
    return uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t(i * 3 & 255);
}

// A Windows bitmap with a 40-byte info header. `stored` holds the pixel rows as
// they lie in the file, padding included; files of 8 bits or fewer get
// `paletteEntries` entries of indexColour. A negative height marks a top-down file.
inline Bytes bmpFile(int width, int height, int bits, const Bytes& stored, int paletteEntries = 256)
{
    Bytes b = {'B', 'M'};
    uint32_t offset = 54 + (bits <= 8 ? 4 * paletteEntries : 0);
    putLe32(b, uint32_t(offset + stored.size()));
    putLe32(b, 0);
    putLe32(b, offset);
    putLe32(b, 40);
    putLe32(b, uint32_t(width));
    putLe32(b, uint32_t(height));
    putLe16(b, 1);
    putLe16(b, uint32_t(bits));
    putLe32(b, 0);  // no compression
    putLe32(b, uint32_t(stored.size()));
    putLe32(b, 2835);
    putLe32(b, 2835);
    putLe32(b, bits <= 8 ? uint32_t(paletteEntries) : 0);
    putLe32(b, 0);
    for (int i = 0; bits <= 8 && i < paletteEntries; i++) putLe32(b, indexColour(i));
    b.insert(b.end(), stored.begin(), stored.end());
    return b;
}

// An Animator cel: the 32-byte header, 256 palette entries of red, green, blue
// (`palette` gives the first ones, the rest are 0), then the index bytes.
inline Bytes celFile(int width, int height, const Bytes& palette, const Bytes& indices)
{
    Bytes b = {0x19, 0x91};
    putLe16(b, uint32_t(width));
    putLe16(b, uint32_t(height));
    b.resize(32, 0);
    Bytes table = palette;
    table.resize(768, 0);
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), indices.begin(), indices.end());
    return b;
}

struct TgaHeader {
    uint8_t imageType;
    int width;
    int height;
    uint8_t depth;
    uint8_t descriptor = 0;
    uint8_t mapType = 0;
    int mapFirst = 0;
    int mapLength = 0;
    uint8_t mapEntryBits = 0;
};

// A TGA file: header, `id`, `colourMap` bytes as given, then `data`.
inline Bytes tgaFile(const TgaHeader& h, const Bytes& colourMap, const Bytes& data, const Bytes& id = {})
{
    Bytes b = {uint8_t(id.size()), h.mapType, h.imageType};
    putLe16(b, uint32_t(h.mapFirst));
    putLe16(b, uint32_t(h.mapLength));
    b.push_back(h.mapEntryBits);
    putLe32(b, 0);
    putLe16(b, uint32_t(h.width));
    putLe16(b, uint32_t(h.height));
    b.push_back(h.depth);
    b.push_back(h.descriptor);
    b.insert(b.end(), id.begin(), id.end());
    b.insert(b.end(), colourMap.begin(), colourMap.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Codes for gifStream: the clear and end codes of the minimum code size in use.
constexpr int gifClear = -1;
constexpr int gifEnd = -2;

// Packs `codes` least significant bit first at the widths a GIF decoder reads them
// (every code but the first after a clear adds a dictionary entry; the width grows
// when the next free entry reaches the width's limit, up to 12), then cuts the
// bytes into sub-blocks of `blockSize` and adds the terminator.
inline Bytes gifStream(int minCodeSize, const std::vector<int>& codes, size_t blockSize = 255)
{
    const int clear = 1 << minCodeSize;
    int width = minCodeSize + 1;
    int nextFree = clear + 2;
    bool justCleared = false;
    Bytes packed;
    uint32_t bits = 0;
    int bitCount = 0;
    for (int symbol : codes) {
        int code = symbol == gifClear ? clear : symbol == gifEnd ? clear + 1 : symbol;
        bits |= uint32_t(code) << bitCount;
        bitCount += width;
        while (bitCount >= 8) {
            packed.push_back(uint8_t(bits));
            bits >>= 8;
            bitCount -= 8;
        }
        if (code == clear) {
            width = minCodeSize + 1;
            nextFree = clear + 2;
            justCleared = true;
        } else if (code != clear + 1) {
            if (!justCleared && nextFree < (1 << width)) nextFree++;
            justCleared = false;
            if (nextFree >= (1 << width) && width < 12) width++;
        }
    }
    if (bitCount > 0) packed.push_back(uint8_t(bits));
    Bytes blocks;
    for (size_t at = 0; at < packed.size(); at += blockSize) {
        size_t length = std::min(blockSize, packed.size() - at);
        blocks.push_back(uint8_t(length));
        blocks.insert(blocks.end(), packed.begin() + at, packed.begin() + at + length);
    }
    blocks.push_back(0);
    return blocks;
}

// A GIF89a file with a 256-entry global colour table of indexColour, one image
// descriptor (`imageFlags`), the minimum code size, `stream` and the trailer.
inline Bytes gifFile(int width, int height, int minCodeSize, const Bytes& stream, uint8_t imageFlags = 0)
{
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    putLe16(b, uint32_t(width));
    putLe16(b, uint32_t(height));
    b.push_back(0xF7);  // global table of 256 entries
    b.push_back(0);
    b.push_back(0);
    for (int i = 0; i < 256; i++) {
        uint32_t colour = indexColour(i);
        b.push_back(uint8_t(colour >> 16));
        b.push_back(uint8_t(colour >> 8));
        b.push_back(uint8_t(colour));
    }
    b.push_back(0x2C);
    putLe32(b, 0);
    putLe16(b, uint32_t(width));
    putLe16(b, uint32_t(height));
    b.push_back(imageFlags);
    b.push_back(uint8_t(minCodeSize));
    b.insert(b.end(), stream.begin(), stream.end());
    b.push_back(0x3B);
    return b;
}

// The indices a flipped 8-bit reader put into `map` for a picture of at most
// 256 x 256 pixels (every pixel is sampled), read back through indexColour's red byte.
inline std::vector<int> flippedIndices(const MapImage& map, int width, int height)
{
    std::vector<int> indices(size_t(width) * height, -1);
    for (int r = 0; r < mapSize; r++)
        for (int c = 0; c < mapSize; c++)
            indices[((255 - r) * height / 256) * width + c * width / 256] = int(at(map, r, c) >> 16 & 0xFF);
    return indices;
}
