// Shared machinery of the map readers: the bounded byte reader over a file held
// in memory, the size caps, and the nearest-neighbour resampling of a
// decoded picture into a 256 x 256 MapImage. Used only by the readers in image/.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/file.h"
#include "image/mapimage.h"

// Pictures wider or taller than this are refused before anything is allocated.
constexpr int maxPictureSide = 16384;
// Files larger than this are not read (a 16384 x 16384 24-bit picture is 768 MiB).
constexpr size_t maxMapFileBytes = size_t(1) << 30;

// A read cursor over `size` bytes. Reads past the end yield 0 and set `overrun`;
// the position never passes `size`, so a reader checks `overrun` once after a
// group of reads instead of after every byte.
struct ByteReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
    bool overrun;
};

inline ByteReader byteReader(const uint8_t* data, size_t size)
{
    return ByteReader{data, data ? size : 0, 0, false};
}

inline size_t bytesLeft(const ByteReader& r) { return r.size - r.pos; }

inline uint8_t readU8(ByteReader& r)
{
    if (r.pos < r.size)
        return r.data[r.pos++];
    r.overrun = true;
    return 0;
}

inline uint16_t readU16le(ByteReader& r)
{
    uint16_t low = readU8(r);
    return uint16_t(low | readU8(r) << 8);
}

inline uint32_t readU32le(ByteReader& r)
{
    uint32_t low = readU16le(r);
    return low | uint32_t(readU16le(r)) << 16;
}

// Moves the cursor by `count` bytes; past the end it stops at the end and sets `overrun`.
inline void skipBytes(ByteReader& r, size_t count)
{
    if (count > bytesLeft(r)) {
        r.pos = r.size;
        r.overrun = true;
    } else {
        r.pos += count;
    }
}

// Moves the cursor to `offset` from the start of the data, with the same end rule.
inline void seekTo(ByteReader& r, size_t offset)
{
    r.pos = 0;
    skipBytes(r, offset);
}

// The next `count` bytes in place, or nullptr (and `overrun`) when fewer are left.
inline const uint8_t* takeBytes(ByteReader& r, size_t count)
{
    if (count > bytesLeft(r)) {
        r.pos = r.size;
        r.overrun = true;
        return nullptr;
    }
    const uint8_t* bytes = r.data + r.pos;
    r.pos += count;
    return bytes;
}

// True when width and height are both 1 to maxPictureSide.
inline bool pictureSizeAccepted(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= maxPictureSide && height <= maxPictureSide;
}

// A decoded picture as the readers hold it, in file row order: stored row k starts
// at `rows + k * rowStride` (a negative stride walks a bottom-up copy of a top-down
// file). Pixels are one index byte into `palette` (entries 0x00RRGGBB) or three
// bytes blue, green, red.
struct PixelSource {
    const uint8_t* rows;
    ptrdiff_t rowStride;
    int width;
    int height;
    int bytesPerPixel;        // 1 or 3
    const uint32_t* palette;  // 256 entries when bytesPerPixel is 1
    bool flipped;             // output row r takes stored row (255 - r) * H / 256
};

// Nearest-neighbour resampling shared by every reader: output pixel (r, c) takes
// column c * W / 256 of stored row j * H / 256, with j = 255 - r when flipped and
// j = r otherwise; products in 32-bit signed integers, divisions truncating.
void resampleToMap(const PixelSource& source, MapImage& out);
