// Shared machinery of the map readers: the bounded byte reader over a file or over
// bytes in memory, the size caps, the reasons a read fails, and the row-by-row
// nearest-neighbour sampling of a decoded picture into a 256 x 256 MapImage. Used
// only by the readers in image/.
//
// Memory: a reader holds at most one decoded row (or one interlace pass row) of the
// picture, the 256 x 256 result and a fixed read window; nothing grows with the
// picture's area except a progressive JPEG's coefficients, which are capped by
// maxWholePictureBytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "image/mapimage.h"

// Pictures wider or taller than this are refused before anything is allocated.
constexpr int maxPictureSide = 16384;
// Files larger than this are refused unread (a 16384 x 16384 32-bit picture is 1 GiB).
constexpr uint64_t maxMapFileBytes = uint64_t(2) << 30;
// A picture the decoder can only hold whole (a progressive JPEG keeps every DCT
// coefficient until its last scan) is refused when that would take more than this.
constexpr size_t maxWholePictureBytes = size_t(128) << 20;
// A file is read through a window of this many bytes; no reader takes a longer
// run of bytes in one piece (the widest row, 16384 pixels of 4 bytes, is 64 KiB).
// Below the C library's usual threshold for mapping a block of its own, so that
// taking and releasing it for every map stays cheap.
constexpr size_t readWindowBytes = size_t(96) << 10;

// The reason of a failed read (mapReadReason, readers.h). refuseMap sets a static
// reason; refuseMapFormat formats one into a static buffer. Both return 0 so a
// reader can `return refuseMap("truncated");`.
int refuseMap(const char* reason);
int refuseMapFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "empty picture" for a side of 0 or less, else "picture too large: W x H".
int refusePictureSize(int64_t width, int64_t height);

// A read cursor over an input of `length` bytes: all of them in memory, or a
// regular file seen through a window of readWindowBytes. `data[0 .. size)` are the
// bytes in view, starting at input offset `start`. Reads past the end yield 0 and
// set `overrun`; the position never passes `length`, so a reader checks `overrun`
// once after a group of reads instead of after every byte. A file that cannot be
// read any further counts as ending there.
struct ByteReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
    uint64_t start;
    uint64_t length;
    int fd;           // -1 for bytes in memory
    uint8_t* window;  // the file's window storage
    size_t capacity;  // its length: readWindowBytes, or the file's length when shorter
    bool overrun;
};

inline ByteReader byteReader(const uint8_t* data, size_t size)
{
    return ByteReader{data, data ? size : 0, 0, 0, data ? size : 0, -1, nullptr, 0, false};
}

// Opens the regular file at `path` without blocking and gives a reader over it.
// Returns 0, with the reason set, when the path is not a regular file, cannot be
// opened, is empty or larger than maxMapFileBytes, or the window cannot be allocated.
int openMapFile(const char* path, ByteReader& r);
// The same over the file open on `fd`, which the reader takes over: it is closed by
// closeMapFile, or here when the reader fails.
int openMapDescriptor(int fd, ByteReader& r);
void closeMapFile(ByteReader& r);

// Brings `count` bytes from the cursor on into view (count <= readWindowBytes);
// false when the input holds fewer.
bool refillReader(ByteReader& r, size_t count);

inline uint64_t readerOffset(const ByteReader& r)
{
    return r.start + r.pos;
}
inline uint64_t bytesLeft(const ByteReader& r)
{
    return r.length - readerOffset(r);
}

inline uint8_t readU8(ByteReader& r)
{
    if (r.pos < r.size || refillReader(r, 1)) return r.data[r.pos++];
    r.overrun = true;
    return 0;
}

// A field across the window's edge or the input's end is read byte by byte, by the
// end rule of readU8.
inline uint16_t readU16le(ByteReader& r)
{
    if (bytesHeld(r.pos, r.size, 2)) {
        r.pos += 2;
        return loadU16(r.data + r.pos - 2);
    }
    uint16_t low = readU8(r);
    return uint16_t(low | readU8(r) << 8);
}

inline uint32_t readU32le(ByteReader& r)
{
    if (bytesHeld(r.pos, r.size, 4)) {
        r.pos += 4;
        return loadU32(r.data + r.pos - 4);
    }
    uint32_t low = readU16le(r);
    return low | uint32_t(readU16le(r)) << 16;
}

// Moves the cursor to `offset` from the start of the input; past the end it stops
// at the end and sets `overrun`.
void seekTo(ByteReader& r, uint64_t offset);

// Moves the cursor by `count` bytes, with the same end rule.
inline void skipBytes(ByteReader& r, uint64_t count)
{
    if (count <= r.size - r.pos)
        r.pos += size_t(count);
    else
        seekTo(r, count > bytesLeft(r) ? r.length + 1 : readerOffset(r) + count);
}

// The next `count` bytes in place (count <= readWindowBytes), valid until the next
// read; nullptr (and `overrun`) when fewer are left.
inline const uint8_t* takeBytes(ByteReader& r, size_t count)
{
    if (!bytesHeld(r.pos, r.size, count) && !refillReader(r, count)) {
        seekTo(r, r.length + 1);
        return nullptr;
    }
    const uint8_t* bytes = r.data + r.pos;
    r.pos += count;
    return bytes;
}

// Copies up to `count` bytes from the cursor on into `target`; returns how many.
size_t readInto(ByteReader& r, uint8_t* target, size_t count);

// The bytes in view from the cursor on, fetching the next window when none are;
// the cursor moves past them. `count` is 0 at the end of the input.
const uint8_t* takeWindow(ByteReader& r, size_t& count);

// True when the picture's raw data, width x height pixels of `bitsPerPixel`, is within
// maxRawPictureBytes (readers.h); otherwise false with the reason set.
bool rawSizeAccepted(int64_t width, int64_t height, int64_t bitsPerPixel);

// True when width and height are both 1 to maxPictureSide.
inline bool pictureSizeAccepted(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= maxPictureSide && height <= maxPictureSide;
}

// How a decoded row holds its pixels: one index byte into a 256-entry palette of
// 0x00RRGGBB entries, blue, green, red or red, green, blue (each with one byte
// more, ignored, in the x layouts).
enum RowLayout { rowIndexed, rowBgr, rowBgrx, rowRgb, rowRgbx };

// Resampling a picture of width W and height H in rows as the decoder produces them.
// Output pixel (r, c) takes column c * W / 256 of picture line j * H / 256, with
// j = 255 - r when `flipped` and j = r otherwise; products in 32-bit signed integers,
// divisions truncating. Stored row k is picture line k, or line H - 1 - k when
// `reversed` (a top-down file of a bottom-up format, so that it gives the same map
// as the bottom-up file of the same picture). Rows may come in any order; the
// result is written to a staging image and copied out only when complete.
struct MapSampler {
    MapImage* staging;
    int32_t width;
    int32_t height;
    bool reversed;
    bool flipped;
    int32_t rowsDone;  // output rows written
    int32_t columnSource[mapSize];
};

// Sets the sampler up and allocates its staging image; 0 ("out of memory") when that fails.
int beginMapSampler(MapSampler& s, int width, int height, bool reversed, bool flipped);
// Whether any output row takes stored row `row`.
bool rowWanted(const MapSampler& s, int row);
// Samples stored row `row`, `width` pixels laid out as `layout`.
void sampleRow(MapSampler& s, int row, const uint8_t* pixels, RowLayout layout, const uint32_t* palette);
// Samples a row that holds only the columns first, first + step, ... of stored row
// `row` (an interlace pass); output columns taking other columns are left as they are.
void samplePartialRow(MapSampler& s, int row, const uint8_t* pixels, RowLayout layout, const uint32_t* palette,
                      int first, int step);
// Copies the staging image to `out` and releases it. Returns 0 ("truncated") and
// leaves `out` untouched unless every output row was written (or `complete` says so,
// for readers that sample in partial rows).
int finishMapSampler(MapSampler& s, MapImage& out, bool complete = false);
// Releases the staging image of a read that failed.
void dropMapSampler(MapSampler& s);

// A heap block for a decoder's row or tables; nullptr ("out of memory") when it
// cannot be had. Released with std::free.
void* allocateForMap(size_t bytes);

// Runs `decode` over the file at `path`, opened and closed within the call.
int readMapFile(const char* path, MapImage& out, int (*decode)(ByteReader&, MapImage&));
// Runs `decode` over the file open on `fd`, closed within the call.
int readMapDescriptor(int fd, MapImage& out, int (*decode)(ByteReader&, MapImage&));

// The decoders of the six formats, each reading one picture from `r` into `out` by the
// rules of readers.h; the entries of readers.h and readMapFormat run them.
int decodeBmp(ByteReader& r, MapImage& out);
int decodeCel(ByteReader& r, MapImage& out);
int decodeGif(ByteReader& r, MapImage& out);
int decodeTga(ByteReader& r, MapImage& out);
int decodeJpeg(ByteReader& r, MapImage& out);
int decodePng(ByteReader& r, MapImage& out);
