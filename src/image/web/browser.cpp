// PNG and JPEG maps in a web page. The page has no libpng or libjpeg: its browser
// decodes those files when they are given to it (web/page.js), and the file the map
// search then finds holds the decoded picture instead of the compressed one: the
// eight bytes "VXRGBA\0\0", the width and the height (32 bits each, little-endian),
// then the rows top first, four bytes a pixel (red, green, blue and the alpha the map
// ignores). The picture is resampled by the same rule as every other map's, so a map
// gives the same pixels as the program's own readers give it.
#include <cstring>

#include "image/decode.h"
#include "image/readers.h"

namespace {

const uint8_t decodedSignature[8] = {'V', 'X', 'R', 'G', 'B', 'A', 0, 0};

int decodeDecoded(ByteReader& r, MapImage& out, const char* what)
{
    uint8_t signature[8];
    if (readInto(r, signature, sizeof signature) != sizeof signature) return refuseMap("truncated");
    if (std::memcmp(signature, decodedSignature, sizeof signature) != 0) return refuseMapFormat("not a %s file", what);
    const uint32_t width = readU32le(r), height = readU32le(r);
    if (r.overrun) return refuseMap("truncated");
    if (!pictureSizeAccepted(width, height)) return refusePictureSize(width, height);
    if (bytesLeft(r) < uint64_t(width) * height * 4) return refuseMap("truncated");
    MapSampler sampler;
    // Stored top row first, like the files they come from: the map is flipped.
    if (!beginMapSampler(sampler, int(width), int(height), false, true)) return 0;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = takeBytes(r, size_t(width) * 4);
        if (!row) {
            dropMapSampler(sampler);
            return refuseMap("truncated");
        }
        sampleRow(sampler, int(y), row, rowRgbx, nullptr);
    }
    return finishMapSampler(sampler, out);
}

}  // namespace

int decodePng(ByteReader& r, MapImage& out)
{
    return decodeDecoded(r, out, "PNG");
}

int decodeJpeg(ByteReader& r, MapImage& out)
{
    return decodeDecoded(r, out, "JPEG");
}

int readPng(const uint8_t* data, size_t size, MapImage& out)
{
    ByteReader r = byteReader(data, size);
    return decodePng(r, out);
}

int readJpeg(const uint8_t* data, size_t size, MapImage& out)
{
    ByteReader r = byteReader(data, size);
    return decodeJpeg(r, out);
}
