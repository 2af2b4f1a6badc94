/*
 * Supplies bytes to the picture decoders and resamples the rows they produce into a fixed-size
 * square map. An open call sets up a ByteReader, and the decoder pulls bytes through a window that
 * refillReader moves along the file. Decoded rows go to a MapSampler, which is begun first and
 * then either finished or dropped. Refusals store a reason in one global and return 0, false or
 * nullptr, so a decoder can pass the result straight up.
 */
#include "image/decode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/mapped.h"
#include "image/readers.h"

// Holds a pointer, not a copy: the text must outlive the call that set it, and a later formatted
// reason overwrites the buffer an earlier one pointed to.
const char* mapReadReason;

namespace {

// The one formatted reason; only the last failure's reason is ever looked at.
char formattedReason[128];

}  // namespace

int refuseMap(const char* reason)
{
    mapReadReason = reason;
    return 0;
}

int refuseMapFormat(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // Longer text is cut to 127 characters and still terminated.
    std::vsnprintf(formattedReason, sizeof formattedReason, format, arguments);
    va_end(arguments);
    mapReadReason = formattedReason;
    return 0;
}

// Set by decodeOnce before a read; 0 means no limit.
uint64_t maxRawPictureBytes;

bool rawSizeAccepted(int64_t width, int64_t height, int64_t bitsPerPixel)
{
    // Sides of 0 or less pass here, because cast to unsigned a negative one would turn huge;
    // pictureSizeAccepted is the check that refuses them.
    if (maxRawPictureBytes == 0 || width <= 0 || height <= 0 || bitsPerPixel <= 0) return true;
    // Sides are at most maxPictureSide and a pixel at most 64 bits: no overflow.
    if (uint64_t(width) * uint64_t(height) * uint64_t(bitsPerPixel) / 8 <= maxRawPictureBytes) return true;
    refuseMap("picture too large for a confined run");
    return false;
}

int refusePictureSize(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0) return refuseMap("empty picture");
    return refuseMapFormat("picture too large: %lld x %lld", static_cast<long long>(width),
                           static_cast<long long>(height));
}

void* allocateForMap(size_t bytes)
{
    // malloc(0) may return null, which would be mistaken for a lack of memory, so at least one
    // byte is requested.
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block) refuseMap("out of memory");
    return block;
}

int openMapFile(const char* path, ByteReader& r)
{
    // Resetting first means a failed open leaves descriptor -1 and no window, a state closeMapFile
    // accepts.
    r = byteReader(nullptr, 0);
    int fd = openRegularFile(path);
    if (fd == notRegularFile) {
        // The reason says first what an open says of it: a folder, pipe, device or
        // socket that cannot be opened is reported as such. O_NONBLOCK: a pipe is
        // not waited on, and the descriptor is closed unread.
        int probe = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0) return refuseMap(errno == EACCES ? "not readable" : "cannot be opened");
        close(probe);
        return refuseMap("not a regular file");
    }
    if (fd < 0) return refuseMap(errno == EACCES ? "not readable" : "cannot be opened");
    return openMapDescriptor(fd, r);
}

int openMapDescriptor(int fd, ByteReader& r)
{
    r = byteReader(nullptr, 0);
    struct stat info;
    // The check is made on the open descriptor, so it describes the very file that will be read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return refuseMap("not a regular file");
    }
    // The sign is tested before the cast, which would turn a negative size into a huge one.
    if (info.st_size <= 0 || uint64_t(info.st_size) > maxMapFileBytes) {
        close(fd);
        return info.st_size <= 0 ? refuseMap("empty file") : refuseMap("file too large");
    }
    // A small file gets a window of its own size.
    r.capacity = uint64_t(info.st_size) < readWindowBytes ? size_t(info.st_size) : readWindowBytes;
    r.window = static_cast<uint8_t*>(allocateForMap(r.capacity));
    if (!r.window) {
        close(fd);
        return 0;
    }
    // The reader owns the descriptor only from here on; the failures above close it themselves.
    // Its size is still 0, so the first read calls refillReader.
    r.fd = fd;
    r.data = r.window;
    r.length = uint64_t(info.st_size);
    return 1;
}

void closeMapFile(ByteReader& r)
{
    if (r.fd >= 0) close(r.fd);
    std::free(r.window);
    r = byteReader(nullptr, 0);
}

bool refillReader(ByteReader& r, size_t count)
{
    // Bytes in memory have descriptor -1 and are already wholly in view, so there is nothing to
    // fetch for them.
    if (r.fd < 0 || count > r.capacity || count > bytesLeft(r)) return false;
    // Keep the bytes in view that are not yet read, then fill the rest of the window.
    size_t kept = r.size - r.pos;
    // The two ranges may overlap, hence memmove. With 98304 bytes in view and the cursor at 98300,
    // the last 4 move to the front and reading resumes behind them.
    if (kept > 0 && r.pos > 0) std::memmove(r.window, r.data + r.pos, kept);
    // start must grow before pos is cleared: their sum is the input offset, which bytesLeft uses
    // below.
    r.start += r.pos;
    r.data = r.window;
    r.pos = 0;
    r.size = kept;
    uint64_t wanted = bytesLeft(r) < r.capacity ? bytesLeft(r) : r.capacity;
    while (r.size < wanted) {
        // The offset is passed explicitly, so seekTo never has to move the descriptor's own
        // position.
        ssize_t got = pread(r.fd, r.window + r.size, size_t(wanted) - r.size, off_t(r.start + r.size));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // A file that shrank or cannot be read: it ends here.
            r.length = r.start + r.size;
            break;
        }
        r.size += size_t(got);
    }
    return r.size >= count;
}

void seekTo(ByteReader& r, uint64_t offset)
{
    if (offset > r.length) {
        offset = r.length;
        r.overrun = true;
    }
    // An offset just behind the last byte in view also counts as inside: pos then equals size, and
    // the next read refills or meets the end.
    if (offset >= r.start && offset - r.start <= r.size) {
        r.pos = size_t(offset - r.start);
    } else {
        // Only a file's window can lie elsewhere: it is emptied and refilled on demand.
        r.start = offset;
        r.size = 0;
        r.pos = 0;
    }
}

size_t readInto(ByteReader& r, uint8_t* target, size_t count)
{
    size_t copied = 0;
    while (copied < count) {
        // Running out of input does not set overrun here; the short count returned is the only
        // sign.
        if (r.pos == r.size && !refillReader(r, 1)) break;
        size_t n = r.size - r.pos < count - copied ? r.size - r.pos : count - copied;
        std::memcpy(target + copied, r.data + r.pos, n);
        r.pos += n;
        copied += n;
    }
    return copied;
}

const uint8_t* takeWindow(ByteReader& r, size_t& count)
{
    // The result can be ignored: when the refill fails, pos still equals size and the count comes
    // out as 0.
    if (r.pos == r.size) refillReader(r, 1);
    count = r.size - r.pos;
    const uint8_t* bytes = r.data + r.pos;
    r.pos = r.size;
    return bytes;
}

int readMapFile(const char* path, MapImage& out, int (*decode)(ByteReader&, MapImage&))
{
    ByteReader r;
    if (!openMapFile(path, r)) return 0;
    // The window is freed right after this call, so decode must not leave pointers into it in its
    // result.
    int result = decode(r, out);
    closeMapFile(r);
    return result;
}

int readMapDescriptor(int fd, MapImage& out, int (*decode)(ByteReader&, MapImage&))
{
    ByteReader r;
    if (!openMapDescriptor(fd, r)) return 0;
    int result = decode(r, out);
    closeMapFile(r);
    return result;
}

int beginMapSampler(MapSampler& s, int width, int height, bool reversed, bool flipped)
{
    // The staging pixels start uninitialised, which is why finishMapSampler checks the row count
    // before copying them.
    s.staging = static_cast<MapImage*>(allocateForMap(sizeof(MapImage)));
    if (!s.staging) return 0;
    s.width = width;
    s.height = height;
    s.reversed = reversed;
    s.flipped = flipped;
    s.rowsDone = 0;
    // The result stays below width: for width 100, the last output column 255 takes 25500 / 256 =
    // 99.
    for (int32_t c = 0; c < mapSize; c++) s.columnSource[c] = c * width / mapSize;
    return 1;
}

namespace {

// The picture line of stored row `row`, and the first output j taking it (mapSize when none).
int32_t firstLineOutput(const MapSampler& s, int row, int32_t& line)
{
    line = s.reversed ? s.height - 1 - row : row;
    if (row < 0 || row >= s.height) return mapSize;
    // The smallest j with j * H / 256 >= line.
    int32_t j = (line * mapSize + s.height - 1) / s.height;
    return j < mapSize && j * s.height / mapSize == line ? j : mapSize;
}

inline uint32_t pixelAt(const uint8_t* pixels, int32_t column, RowLayout layout, const uint32_t* palette)
{
    switch (layout) {
    case rowIndexed: return palette[pixels[column]];
    case rowBgr: {
        const uint8_t* p = pixels + ptrdiff_t(column) * 3;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    case rowBgrx: {
        const uint8_t* p = pixels + ptrdiff_t(column) * 4;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    case rowRgb: {
        const uint8_t* p = pixels + ptrdiff_t(column) * 3;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    case rowRgbx: {
        const uint8_t* p = pixels + ptrdiff_t(column) * 4;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    }
    return 0;
}

// Writes the output rows j = first, ... that take picture line `line`; the first
// one is `target`, already filled; the others are copies of it.
void copyToOtherRows(MapSampler& s, int32_t first, int32_t line, const uint32_t* target)
{
    for (int32_t j = first + 1; j < mapSize && j * s.height / mapSize == line; j++) {
        int32_t r = s.flipped ? mapSize - 1 - j : j;
        std::memcpy(s.staging->pixels + r * mapSize, target, mapSize * sizeof(uint32_t));
        s.rowsDone++;
    }
}

}  // namespace

bool rowWanted(const MapSampler& s, int row)
{
    int32_t line;
    return firstLineOutput(s, row, line) < mapSize;
}

void sampleRow(MapSampler& s, int row, const uint8_t* pixels, RowLayout layout, const uint32_t* palette)
{
    int32_t line;
    int32_t j = firstLineOutput(s, row, line);
    if (j >= mapSize) return;
    // Flipping changes only where the row is written, not which line it takes: j = 3 lands in row
    // 252.
    uint32_t* target = s.staging->pixels + (s.flipped ? mapSize - 1 - j : j) * mapSize;
    switch (layout) {
    case rowIndexed:
        // The index is not checked, so the palette needs an entry for each byte value that can
        // occur.
        for (int c = 0; c < mapSize; c++) target[c] = palette[pixels[s.columnSource[c]]];
        break;
    default:
        for (int c = 0; c < mapSize; c++) target[c] = pixelAt(pixels, s.columnSource[c], layout, palette);
        break;
    }
    // Each output row belongs to one picture line, so the count reaches mapSize when each needed
    // stored row is passed once.
    s.rowsDone++;
    copyToOtherRows(s, j, line, target);
}

void samplePartialRow(MapSampler& s, int row, const uint8_t* pixels, RowLayout layout, const uint32_t* palette,
                      int first, int step)
{
    int32_t line;
    int32_t j = firstLineOutput(s, row, line);
    if (j >= mapSize) return;
    uint32_t* target = s.staging->pixels + (s.flipped ? mapSize - 1 - j : j) * mapSize;
    for (int c = 0; c < mapSize; c++) {
        int32_t column = s.columnSource[c] - first;
        // The sign is tested first because -8 % 8 is also 0. With first 4 and step 8, source
        // column 20 is pixel 2 of the pass row.
        if (column >= 0 && column % step == 0) target[c] = pixelAt(pixels, column / step, layout, palette);
    }
    // The whole row is copied again on each pass, carrying along the pixels of earlier passes.
    // rowsDone is not raised, so callers vouch for completeness through finishMapSampler's last
    // argument.
    for (int32_t k = j + 1; k < mapSize && k * s.height / mapSize == line; k++) {
        int32_t r = s.flipped ? mapSize - 1 - k : k;
        std::memcpy(s.staging->pixels + r * mapSize, target, mapSize * sizeof(uint32_t));
    }
}

int finishMapSampler(MapSampler& s, MapImage& out, bool complete)
{
    if (!complete && s.rowsDone < mapSize) {
        dropMapSampler(s);
        return refuseMap("truncated");
    }
    // This is the only write to out, so a refused picture leaves it unchanged.
    std::memcpy(out.pixels, s.staging->pixels, sizeof out.pixels);
    dropMapSampler(s);
    return 1;
}

void dropMapSampler(MapSampler& s)
{
    std::free(s.staging);
    // Clearing the pointer makes a second drop harmless.
    s.staging = nullptr;
}
