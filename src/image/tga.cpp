// Truevision TGA reader: colour-mapped (8-bit indices into a map of 15-, 16-, 24- or
// 32-bit entries), true-colour (15, 16, 24 or 32 bits) and greyscale (8 bits)
// pictures, each uncompressed or run-length encoded. Alpha is ignored. Rows are
// read one at a time, and only the rows the map takes.
#include <cstdlib>
#include <cstring>

#include "image/decode.h"
#include "image/readers.h"

namespace {

constexpr int maxPacketPixels = 128;
constexpr uint8_t topDownBit = 0x20;  // descriptor bit 5: the first stored row is the top

struct TgaPicture {
    int width;
    int height;
    int bytesPerPixel;  // as stored: 1 (index or grey), 2, 3 or 4
    bool direct;        // true-colour: pixels are colours, not indices
    uint32_t palette[256];
};

// 5 bits scaled to 0 to 255, rounded (31 is 255, 3 is 25).
inline uint8_t widen5(uint32_t v)
{
    return uint8_t((v * 255 + 15) / 31);
}

// A 16-bit pixel, little-endian, 5 bits each of red, green and blue from the top
// down below an attribute bit.
inline uint32_t colourOf16(const uint8_t* p)
{
    uint32_t v = uint32_t(p[0] | p[1] << 8);
    return uint32_t(widen5(v >> 10 & 31)) << 16 | uint32_t(widen5(v >> 5 & 31)) << 8 | widen5(v & 31);
}

// Hands stored row `k` (width pixels as stored) to the sampler; 16-bit pixels are
// widened into `row` first.
void sampleStoredRow(const TgaPicture& p, MapSampler& s, int k, const uint8_t* stored, uint8_t* row)
{
    switch (p.bytesPerPixel) {
    case 1: sampleRow(s, k, stored, rowIndexed, p.palette); break;
    case 3: sampleRow(s, k, stored, rowBgr, p.palette); break;
    case 4: sampleRow(s, k, stored, rowBgrx, p.palette); break;
    default:
        for (int x = 0; x < p.width; x++) {
            uint32_t colour = colourOf16(stored + 2 * x);
            row[3 * x] = uint8_t(colour);
            row[3 * x + 1] = uint8_t(colour >> 8);
            row[3 * x + 2] = uint8_t(colour >> 16);
        }
        sampleRow(s, k, row, rowBgr, p.palette);
        break;
    }
}

int readPlainRows(ByteReader& r, const TgaPicture& p, MapSampler& s, uint8_t* row)
{
    size_t rowBytes = size_t(p.width) * p.bytesPerPixel;
    uint64_t start = readerOffset(r);
    if (bytesLeft(r) < rowBytes * size_t(p.height)) return refuseMap("truncated");
    for (int k = 0; k < p.height; k++) {
        if (!rowWanted(s, k)) continue;
        seekTo(r, start + rowBytes * size_t(k));
        const uint8_t* stored = takeBytes(r, rowBytes);
        if (!stored) return refuseMap("truncated");
        sampleStoredRow(p, s, k, stored, row);
    }
    return 1;
}

// Run-length packets: a header byte h, then h + 1 stored pixels when h < 128, or one
// pixel repeated h - 127 times when h >= 128. Packets may run on from one row into
// the next; a packet that reaches past the last row is cut there. Rows the map does
// not take are walked without being written.
int readRunLengthRows(ByteReader& r, const TgaPicture& p, MapSampler& s, uint8_t* stage, uint8_t* row)
{
    // Each packet holds at most 128 pixels in at least 1 + bytesPerPixel bytes: data
    // too short for the picture is refused before decoding.
    size_t total = size_t(p.width) * size_t(p.height);
    size_t fewestPackets = (total + maxPacketPixels - 1) / maxPacketPixels;
    if (bytesLeft(r) / (1 + p.bytesPerPixel) < fewestPackets) return refuseMap("truncated");
    const int bpp = p.bytesPerPixel;
    int y = 0, x = 0;
    bool wanted = rowWanted(s, 0);
    while (y < p.height) {
        uint8_t header = readU8(r);
        int count = (header & 0x7F) + 1;
        const uint8_t* pixel = nullptr;
        if (header & 0x80) {
            pixel = takeBytes(r, size_t(bpp));
            if (!pixel) return refuseMap("truncated");
        }
        while (count > 0 && y < p.height) {
            int n = count < p.width - x ? count : p.width - x;
            uint8_t* target = stage + size_t(x) * bpp;
            if (header & 0x80) {
                if (wanted)
                    for (int i = 0; i < n; i++) std::memcpy(target + i * bpp, pixel, size_t(bpp));
            } else if (wanted) {
                const uint8_t* stored = takeBytes(r, size_t(n) * bpp);
                if (!stored) return refuseMap("truncated");
                std::memcpy(target, stored, size_t(n) * bpp);
            } else {
                skipBytes(r, uint64_t(n) * bpp);
            }
            count -= n;
            x += n;
            if (x == p.width) {
                if (wanted) sampleStoredRow(p, s, y, stage, row);
                x = 0;
                y++;
                wanted = rowWanted(s, y);
            }
        }
        if (r.overrun) return refuseMap("truncated");
    }
    return 1;
}

}  // namespace

int decodeTga(ByteReader& r, MapImage& out)
{
    uint8_t idLength = readU8(r);
    uint8_t mapType = readU8(r);
    uint8_t imageType = readU8(r);
    int mapFirst = readU16le(r);
    int mapLength = readU16le(r);
    int mapEntryBits = readU8(r);
    skipBytes(r, 4);  // x and y origin
    int width = readU16le(r);
    int height = readU16le(r);
    int depth = readU8(r);
    uint8_t descriptor = readU8(r);
    skipBytes(r, idLength);
    if (r.overrun) return refuseMap("truncated");

    TgaPicture p{};
    p.width = width;
    p.height = height;
    int kind = imageType & ~8;  // 1 colour-mapped, 2 true-colour, 3 greyscale; +8 run-length
    bool indexed = kind == 1 && depth == 8;
    bool trueColour = kind == 2 && (depth == 15 || depth == 16 || depth == 24 || depth == 32);
    bool grey = kind == 3 && depth == 8;
    if (!indexed && !trueColour && !grey)
        return refuseMapFormat("unsupported variant: TGA type %d with %d-bit pixels", imageType, depth);
    if (!pictureSizeAccepted(width, height)) return refusePictureSize(width, height);
    if (!rawSizeAccepted(width, height, depth)) return 0;
    p.bytesPerPixel = (depth + 7) / 8;
    p.direct = trueColour;

    // The colour map, present when the map type is 1, holds mapLength entries of
    // mapEntryBits each; entry k is palette index mapFirst + k. An indexed picture
    // needs a map of 15-, 16-, 24- or 32-bit entries; the other kinds skip whatever
    // map they carry.
    size_t entryBytes = size_t(mapEntryBits + 7) / 8;
    if (indexed) {
        if (mapType != 1 || mapLength == 0 ||
            (mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32))
            return refuseMapFormat("unsupported variant: TGA colour map of type %d with %d-bit entries", mapType,
                                   mapEntryBits);
        for (int k = 0; k < mapLength; k++) {
            const uint8_t* entry = takeBytes(r, entryBytes);
            if (!entry) return refuseMap("truncated");
            if (mapFirst + k < 256)
                p.palette[mapFirst + k] =
                    entryBytes == 2 ? colourOf16(entry) : uint32_t(entry[2]) << 16 | uint32_t(entry[1]) << 8 | entry[0];
        }
    } else {
        if (mapType == 1) skipBytes(r, uint64_t(mapLength) * entryBytes);
        if (grey)
            for (uint32_t i = 0; i < 256; i++) p.palette[i] = i * 0x010101;
    }
    if (r.overrun) return refuseMap("truncated");

    // Bottom-up is the format's usual order; a top-down file is walked from its
    // end so that it gives the same map as the bottom-up file of the same picture.
    MapSampler s;
    if (!beginMapSampler(s, width, height, (descriptor & topDownBit) != 0, false)) return 0;
    // One stored row being put together from packets, and one row widened to 24 bits.
    uint8_t* stage = static_cast<uint8_t*>(allocateForMap(size_t(width) * 4));
    uint8_t* row = stage ? static_cast<uint8_t*>(allocateForMap(size_t(width) * 3)) : nullptr;
    int result = 0;
    if (row) result = imageType & 8 ? readRunLengthRows(r, p, s, stage, row) : readPlainRows(r, p, s, row);
    std::free(stage);
    std::free(row);
    if (!result) {
        dropMapSampler(s);
        return 0;
    }
    return finishMapSampler(s, out);
}

int readTga(const uint8_t* data, size_t size, MapImage& out)
{
    ByteReader r = byteReader(data, size);
    return decodeTga(r, out);
}
