// Windows bitmap reader: uncompressed 8-bit (palette) and 24-bit pictures.
#include <algorithm>

#include "image/decode.h"
#include "image/readers.h"

namespace {

constexpr size_t fileHeaderSize = 14;
constexpr uint32_t infoHeaderMinimum = 40;  // the 12-byte core header has 16-bit sizes

}  // namespace

int readBmp(const uint8_t* data, size_t size, MapImage& out)
{
    ByteReader r = byteReader(data, size);
    skipBytes(r, 10);
    uint32_t dataOffset = readU32le(r);
    uint32_t headerSize = readU32le(r);
    int32_t width = int32_t(readU32le(r));
    int32_t height = int32_t(readU32le(r));
    skipBytes(r, 2);
    // Only the low byte of the bit count is looked at.
    int bits = readU16le(r) & 0xFF;
    // Compressed pixels (run-length or bit fields) would read as garbage: refused.
    uint32_t compression = readU32le(r);
    skipBytes(r, 12);
    uint32_t colourCount = readU32le(r);
    if (r.overrun || headerSize < infoHeaderMinimum || (bits != 8 && bits != 24) || compression != 0)
        return 0;

    // A negative height marks a top-down file; its rows are walked from the end so
    // the picture comes out as from the usual bottom-up file.
    int64_t rowCount = height < 0 ? -int64_t(height) : int64_t(height);
    if (!pictureSizeAccepted(width, rowCount))
        return 0;

    uint64_t paletteStart = fileHeaderSize + uint64_t(headerSize);
    if (dataOffset < paletteStart)
        return 0;

    // The palette lies between the headers and the pixel data: 4-byte entries blue,
    // green, red, reserved; at most 256, at most the colour count when it is given.
    uint32_t palette[256] = {};
    if (bits == 8) {
        uint64_t entries = std::min<uint64_t>((dataOffset - paletteStart) / 4, 256);
        if (colourCount != 0)
            entries = std::min<uint64_t>(entries, colourCount);
        seekTo(r, size_t(paletteStart));
        for (uint64_t i = 0; i < entries; i++) {
            uint32_t blue = readU8(r), green = readU8(r), red = readU8(r);
            readU8(r);
            palette[i] = red << 16 | green << 8 | blue;
        }
        if (r.overrun)
            return 0;
    }

    // Rows are padded to a multiple of 4 bytes; the last row's padding may be missing.
    int bytesPerPixel = bits / 8;
    size_t rowBytes = size_t(width) * bytesPerPixel;
    size_t stride = (rowBytes + 3) & ~size_t(3);
    seekTo(r, dataOffset);
    const uint8_t* pixels = takeBytes(r, stride * size_t(rowCount - 1) + rowBytes);
    if (!pixels)
        return 0;

    PixelSource source;
    source.rows = pixels;
    source.rowStride = ptrdiff_t(stride);
    if (height < 0) {
        source.rows = pixels + stride * size_t(rowCount - 1);
        source.rowStride = -ptrdiff_t(stride);
    }
    source.width = width;
    source.height = int(rowCount);
    source.bytesPerPixel = bytesPerPixel;
    source.palette = palette;
    // 8-bit pictures are flipped, 24-bit ones are not: output row 0 holds the last
    // stored row of an 8-bit file but the first stored row of a 24-bit one.
    source.flipped = bits == 8;
    resampleToMap(source, out);
    return 1;
}

int readBmp(const char* path, MapImage& out)
{
    FileBytes file;
    if (!loadFileBytes(path, maxMapFileBytes, file))
        return 0;
    int result = readBmp(file.data, file.size, out);
    releaseFileBytes(file);
    return result;
}
