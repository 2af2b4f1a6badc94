// Truevision TGA reader: 8-bit colour-mapped and 24-bit true-colour pictures, each
// uncompressed or run-length encoded.
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "image/decode.h"
#include "image/readers.h"

namespace {

constexpr int maxPacketPixels = 128;

// Run-length packets: a header byte h, then h + 1 stored pixels when h < 128, or one
// pixel repeated h - 127 times when h >= 128. Decodes exactly `total` pixels of
// `bytesPerPixel` bytes into `pixels`; a packet that reaches past `total` is cut
// there. Returns 0 when the data ends first.
int decodeRunLength(ByteReader& r, int bytesPerPixel, size_t total, uint8_t* pixels)
{
    size_t decoded = 0;
    while (decoded < total) {
        uint8_t header = readU8(r);
        size_t count = (header & 0x7F) + 1;
        if (count > total - decoded)
            count = total - decoded;
        uint8_t* target = pixels + decoded * bytesPerPixel;
        if (header & 0x80) {
            const uint8_t* pixel = takeBytes(r, bytesPerPixel);
            if (!pixel)
                return 0;
            for (size_t i = 0; i < count; i++)
                std::memcpy(target + i * bytesPerPixel, pixel, bytesPerPixel);
        } else {
            const uint8_t* stored = takeBytes(r, count * bytesPerPixel);
            if (!stored)
                return 0;
            std::memcpy(target, stored, count * bytesPerPixel);
        }
        decoded += count;
    }
    return 1;
}

}  // namespace

int readTga(const uint8_t* data, size_t size, MapImage& out)
{
    ByteReader r = byteReader(data, size);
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
    readU8(r);  // image descriptor: the top/bottom origin bit is deliberately ignored
    skipBytes(r, idLength);
    if (r.overrun)
        return 0;

    bool indexed = (imageType == 1 || imageType == 9) && depth == 8;
    bool trueColour = (imageType == 2 || imageType == 10) && depth == 24;
    if ((!indexed && !trueColour) || !pictureSizeAccepted(width, height))
        return 0;

    // The colour map, present when the map type is 1, holds mapLength entries of
    // mapEntryBits each; entry k is palette index mapFirst + k. An indexed picture
    // needs a map of 24-bit (blue, green, red) or 32-bit (with alpha) entries; a
    // true-colour picture skips whatever map it carries.
    uint32_t palette[256] = {};
    size_t entryBytes = size_t(mapEntryBits + 7) / 8;
    if (indexed) {
        if (mapType != 1 || mapLength == 0 || (mapEntryBits != 24 && mapEntryBits != 32))
            return 0;
        for (int k = 0; k < mapLength; k++) {
            uint32_t blue = readU8(r), green = readU8(r), red = readU8(r);
            skipBytes(r, entryBytes - 3);
            if (mapFirst + k < 256)
                palette[mapFirst + k] = red << 16 | green << 8 | blue;
        }
    } else if (mapType == 1) {
        skipBytes(r, size_t(mapLength) * entryBytes);
    }
    if (r.overrun)
        return 0;

    int bytesPerPixel = indexed ? 1 : 3;
    size_t total = size_t(width) * size_t(height);
    PixelSource source{nullptr, ptrdiff_t(width) * bytesPerPixel, width, height, bytesPerPixel,
                       palette, false};
    if (imageType == 1 || imageType == 2) {
        source.rows = takeBytes(r, total * bytesPerPixel);
        if (!source.rows)
            return 0;
        resampleToMap(source, out);
        return 1;
    }

    // Each packet holds at most 128 pixels in at least 1 + bytesPerPixel bytes: data
    // too short for the picture is refused before the working buffer is allocated.
    size_t fewestPackets = (total + maxPacketPixels - 1) / maxPacketPixels;
    if (bytesLeft(r) / (1 + bytesPerPixel) < fewestPackets)
        return 0;
    uint8_t* pixels = static_cast<uint8_t*>(allocateOrExit(total * bytesPerPixel));
    int result = decodeRunLength(r, bytesPerPixel, total, pixels);
    if (result) {
        source.rows = pixels;
        resampleToMap(source, out);
    }
    std::free(pixels);
    return result;
}

int readTga(const char* path, MapImage& out)
{
    FileBytes file;
    if (!loadFileBytes(path, maxMapFileBytes, file))
        return 0;
    int result = readTga(file.data, file.size, out);
    releaseFileBytes(file);
    return result;
}
