// GIF reader: the first image of a GIF file, its LZW code stream decoded row by
// row and mapped through the local or global colour table.
#include <cstdlib>
#include <cstring>

#include "image/decode.h"
#include "image/readers.h"

namespace {

constexpr int maxCodeBits = 12;
constexpr int dictionarySize = 1 << maxCodeBits;
constexpr int stackSize = dictionarySize + 1;

// Decoder state for one image; reset for every readGif call.
struct GifDecoder {
    int codeSize;  // current code width in bits, minimum size + 1 up to 12
    int maxCode;   // 1 << codeSize: the first code that needs a wider code
    int clearCode;
    int endCode;
    int firstFree;  // first dictionary slot; codes below it are roots, never stored
    int nextFree;
    int oldCode;
    int firstChar;

    // Bit reader over the image's data sub-blocks, least significant bit first.
    ByteReader* in;
    uint32_t curByte;
    int bitsLeft;
    int blockLeft;
    bool streamEnded;  // a zero-length block or the end of the file was met

    int32_t prefix[dictionarySize];
    uint8_t suffix[dictionarySize];
    uint8_t stack[stackSize];  // one string's pixels, last pixel first
};

// Where decoded indices go: one row at a time, handed to the sampler when full, the
// rows of an interlaced image numbered by their pass. Writes stop at `total`, so a
// stream that runs long never passes the picture.
struct IndexSink {
    uint8_t* row;
    MapSampler* sampler;
    const uint32_t* palette;
    size_t total;
    size_t written;
    int32_t width;
    int32_t height;
    int32_t x;
    int32_t y;
    int pass;
    bool interlaced;
};

constexpr int passStart[4] = {0, 4, 2, 1};
constexpr int passStep[4] = {8, 8, 4, 2};

void nextRow(IndexSink& sink)
{
    sampleRow(*sink.sampler, sink.y, sink.row, rowIndexed, sink.palette);
    sink.x = 0;
    if (!sink.interlaced) {
        sink.y++;
    } else {
        sink.y += passStep[sink.pass];
        while (sink.y >= sink.height && sink.pass < 3) {
            sink.pass++;
            sink.y = passStart[sink.pass];
        }
    }
}

// Precondition: sink.written < sink.total.
inline void putIndex(IndexSink& sink, uint8_t index)
{
    sink.row[sink.x] = index;
    sink.written++;
    if (++sink.x == sink.width) nextRow(sink);
}

inline bool sinkFull(const IndexSink& sink)
{
    return sink.written >= sink.total;
}

// Loads the next stream byte into curByte; past the stream's end it yields 0.
void fetchByte(GifDecoder& d)
{
    d.curByte = 0;
    if (d.streamEnded) return;
    if (d.blockLeft <= 0) {
        d.blockLeft = readU8(*d.in);
        if (d.in->overrun || d.blockLeft == 0) {
            d.streamEnded = true;
            return;
        }
    }
    d.curByte = readU8(*d.in);
    d.blockLeft--;
    if (d.in->overrun) d.streamEnded = true;
}

// The next code of codeSize bits. A code that the stream's end cut short leaves
// streamEnded set; the caller drops it.
int readGifCode(GifDecoder& d)
{
    if (d.bitsLeft == 0) {
        fetchByte(d);
        d.bitsLeft = 8;
    }
    uint32_t value = d.curByte >> (8 - d.bitsLeft);
    while (d.bitsLeft < d.codeSize) {
        fetchByte(d);
        value |= d.curByte << d.bitsLeft;
        d.bitsLeft += 8;
    }
    d.bitsLeft -= d.codeSize;
    return int(value & ((1u << d.codeSize) - 1));
}

// Decodes the code stream into `sink` until the end code, the end of the stream, or
// a full sink. A string chain longer than the pixel stack only arises from a
// corrupt stream (stale dictionary entries can form a loop); it ends decoding.
void decodeLzw(GifDecoder& d, int minCodeSize, IndexSink& sink)
{
    d.codeSize = minCodeSize + 1;
    d.maxCode = 1 << d.codeSize;
    d.clearCode = 1 << minCodeSize;
    d.endCode = d.clearCode + 1;
    d.firstFree = d.clearCode + 2;
    d.nextFree = d.firstFree;
    d.oldCode = 0;
    d.firstChar = 0;

    // A stream that does not begin with a clear code is decoded all the same.
    while (!sinkFull(sink)) {
        int code = readGifCode(d);
        if (d.streamEnded || code == d.endCode) return;
        if (code == d.clearCode) {
            d.codeSize = minCodeSize + 1;
            d.nextFree = d.firstFree;
            d.maxCode = 1 << d.codeSize;
            do {
                code = readGifCode(d);
            } while (!d.streamEnded && code == d.clearCode);
            if (d.streamEnded || code == d.endCode) return;
            // The first code after a clear must be a root; anything else is read as 0.
            if (code >= d.nextFree) code = 0;
            d.oldCode = code;
            d.firstChar = code;
            putIndex(sink, uint8_t(code));
            continue;
        }

        int inCode = code;
        int top = 0;
        if (code >= d.nextFree) {
            // Not yet in the dictionary: the previous string plus its own first pixel.
            d.stack[top++] = uint8_t(d.firstChar);
            code = d.oldCode;
        }
        while (code >= d.firstFree) {
            if (top == stackSize - 1) return;
            d.stack[top++] = d.suffix[code];
            code = d.prefix[code];
        }
        d.stack[top++] = uint8_t(code);

        // With a full dictionary nothing is added and oldCode and firstChar keep
        // their values.
        if (d.nextFree < d.maxCode) {
            d.firstChar = code;
            d.suffix[d.nextFree] = uint8_t(d.firstChar);
            d.prefix[d.nextFree] = d.oldCode;
            d.nextFree++;
            d.oldCode = inCode;
        }
        if (d.nextFree >= d.maxCode && d.codeSize < maxCodeBits) {
            d.maxCode *= 2;
            d.codeSize++;
        }

        while (top > 0 && !sinkFull(sink)) putIndex(sink, d.stack[--top]);
    }
}

// Reads `entries` colour table entries of red, green, blue into palette entries 0x00RRGGBB.
void readColourTable(ByteReader& r, int entries, uint32_t palette[256])
{
    std::memset(palette, 0, 256 * sizeof(uint32_t));
    for (int i = 0; i < entries; i++) {
        uint32_t red = readU8(r), green = readU8(r), blue = readU8(r);
        palette[i] = red << 16 | green << 8 | blue;
    }
}

// Skips an extension block's label and its data sub-blocks up to the terminator.
void skipExtension(ByteReader& r)
{
    readU8(r);
    for (uint8_t length = readU8(r); length != 0 && !r.overrun; length = readU8(r)) skipBytes(r, length);
}

}  // namespace

int decodeGif(ByteReader& r, MapImage& out)
{
    if (readU8(r) != 'G' || readU8(r) != 'I' || readU8(r) != 'F')
        return refuseMap(r.overrun ? "truncated" : "not a GIF file");
    skipBytes(r, 3 + 4);  // version, logical screen size
    uint8_t screenFlags = readU8(r);
    skipBytes(r, 2);  // background colour, aspect ratio
    uint32_t palette[256] = {};
    if (screenFlags & 0x80) readColourTable(r, 2 << (screenFlags & 7), palette);

    // Extensions before the first image are skipped; a trailer or any other block
    // before it means there is no image.
    for (;;) {
        uint8_t block = readU8(r);
        if (r.overrun) return refuseMap("truncated");
        if (block == 0x2C) break;
        if (block != 0x21) return refuseMap("no picture in the GIF file");
        skipExtension(r);
    }

    skipBytes(r, 4);  // image left and top
    int width = readU16le(r);
    int height = readU16le(r);
    uint8_t imageFlags = readU8(r);
    if (imageFlags & 0x80) readColourTable(r, 2 << (imageFlags & 7), palette);
    int minCodeSize = readU8(r);
    if (r.overrun) return refuseMap("truncated");
    if (minCodeSize < 2 || minCodeSize > 9)
        return refuseMapFormat("unsupported variant: GIF code size %d", minCodeSize);
    if (!pictureSizeAccepted(width, height)) return refusePictureSize(width, height);
    if (!rawSizeAccepted(width, height, 8)) return 0;

    // Every code takes at least 3 bits and expands to at most stackSize pixels, so data
    // too short to fill the picture is refused before decoding.
    size_t total = size_t(width) * size_t(height);
    if (total / stackSize > bytesLeft(r) * 8 / 3) return refuseMap("truncated");

    // Rows are stored top row first, and the map is flipped: map row 0 holds the last row.
    MapSampler sampler;
    if (!beginMapSampler(sampler, width, height, false, true)) return 0;
    IndexSink sink{};
    sink.total = total;
    sink.row = static_cast<uint8_t*>(allocateForMap(size_t(width)));
    sink.sampler = &sampler;
    sink.palette = palette;
    sink.width = width;
    sink.height = height;
    sink.interlaced = (imageFlags & 0x40) != 0;

    // Zeroed so that a corrupt stream that reaches an unwritten entry reads a root.
    GifDecoder* decoder = sink.row ? static_cast<GifDecoder*>(allocateForMap(sizeof(GifDecoder))) : nullptr;
    bool decoded = decoder != nullptr;
    if (decoded) {
        std::memset(decoder, 0, sizeof(GifDecoder));
        decoder->in = &r;
        decodeLzw(*decoder, minCodeSize, sink);
    }
    std::free(decoder);
    std::free(sink.row);
    if (!decoded) {
        dropMapSampler(sampler);
        return 0;
    }
    // The picture must be complete; indices beyond width x height were dropped.
    if (!sinkFull(sink)) {
        dropMapSampler(sampler);
        return refuseMap("truncated");
    }
    return finishMapSampler(sampler, out);
}

int readGif(const uint8_t* data, size_t size, MapImage& out)
{
    ByteReader r = byteReader(data, size);
    return decodeGif(r, out);
}
