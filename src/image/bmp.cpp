// Windows bitmap reader: 1-, 4- and 8-bit palette pictures (8- and 4-bit also
// run-length encoded), 16-, 24- and 32-bit pictures (16 and 32 bits also with bit
// fields), behind the 12-byte core header or an info header of 40 bytes or more.
// Rows are read one at a time, and only the rows the map takes.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "image/decode.h"
#include "image/readers.h"

namespace {

constexpr uint32_t fileHeaderSize = 14;
constexpr uint32_t coreHeaderSize = 12;
constexpr uint32_t infoHeaderSize = 40;
constexpr uint32_t largestHeader = 1024;  // far above the 124-byte version 5 header

enum Compression : uint32_t { plain = 0, runLength8 = 1, runLength4 = 2, bitFields = 3, alphaBitFields = 6 };

// One colour of a bit-field pixel: where its bits lie and how many there are.
struct BitField {
    uint32_t mask;
    int shift;
    int bits;
};

bool makeBitField(uint32_t mask, BitField& field)
{
    field = BitField{mask, 0, 0};
    if (mask == 0) return true;
    while (!(mask >> field.shift & 1)) field.shift++;
    uint32_t run = mask >> field.shift;
    while (field.bits < 32 - field.shift && (run >> field.bits & 1)) field.bits++;
    // The colour's bits must be one unbroken run.
    return field.shift + field.bits == 32 || (run >> field.bits) == 0;
}

// The field's value scaled to 0 to 255, rounded (5 bits: 31 is 255, 3 is 25).
inline uint8_t fieldByte(uint32_t pixel, const BitField& field)
{
    if (field.bits == 0) return 0;
    uint64_t largest = (uint64_t(1) << field.bits) - 1;
    uint64_t value = (pixel & field.mask) >> field.shift;
    return uint8_t((value * 255 + largest / 2) / largest);
}

struct BmpPicture {
    int32_t width;
    int32_t rowCount;
    bool topDown;
    int bits;
    uint32_t compression;
    uint64_t dataOffset;
    BitField fields[3];  // red, green, blue
    bool plainBgrx;      // 32 bits laid out blue, green, red, unused
    uint32_t palette[256];
};

// Turns stored row `stored` into a row the sampler takes: palette indices or blue,
// green, red. Returns the layout of `row` (or of `stored` itself, when it is used as is).
RowLayout convertRow(const BmpPicture& p, const uint8_t* stored, uint8_t* row, const uint8_t*& pixels)
{
    pixels = row;
    switch (p.bits) {
    case 1:
        for (int32_t x = 0; x < p.width; x++) row[x] = stored[x >> 3] >> (7 - (x & 7)) & 1;
        return rowIndexed;
    case 4:
        for (int32_t x = 0; x < p.width; x++) row[x] = x & 1 ? stored[x >> 1] & 15 : stored[x >> 1] >> 4;
        return rowIndexed;
    case 8: pixels = stored; return rowIndexed;
    case 24: pixels = stored; return rowBgr;
    default: break;
    }
    if (p.bits == 32 && p.plainBgrx) {
        pixels = stored;
        return rowBgrx;
    }
    int bytes = p.bits / 8;
    for (int32_t x = 0; x < p.width; x++) {
        const uint8_t* s = stored + ptrdiff_t(x) * bytes;
        uint32_t value =
            bytes == 2 ? uint32_t(s[0] | s[1] << 8) : uint32_t(s[0] | s[1] << 8 | s[2] << 16) | uint32_t(s[3]) << 24;
        row[3 * x] = fieldByte(value, p.fields[2]);
        row[3 * x + 1] = fieldByte(value, p.fields[1]);
        row[3 * x + 2] = fieldByte(value, p.fields[0]);
    }
    return rowBgr;
}

int readPlainRows(ByteReader& r, const BmpPicture& p, MapSampler& s, uint8_t* row)
{
    // Rows are padded to a multiple of 4 bytes; the last row's padding may be missing.
    size_t rowBytes = (size_t(p.width) * p.bits + 7) / 8;
    size_t stride = (size_t(p.width) * p.bits + 31) / 32 * 4;
    if (p.dataOffset > r.length || r.length - p.dataOffset < stride * size_t(p.rowCount - 1) + rowBytes)
        return refuseMap("truncated");
    for (int32_t k = 0; k < p.rowCount; k++) {
        if (!rowWanted(s, k)) continue;
        seekTo(r, p.dataOffset + stride * size_t(k));
        const uint8_t* stored = takeBytes(r, rowBytes);
        if (!stored) return refuseMap("truncated");
        const uint8_t* pixels;
        RowLayout layout = convertRow(p, stored, row, pixels);
        sampleRow(s, k, pixels, layout, p.palette);
    }
    return 1;
}

// Run-length rows of 8- or 4-bit indices: pairs (count, value) repeat value (4 bits:
// its two halves in turn) count times; count 0 escapes to end of line (0), end of
// picture (1), a move right and down (2, then dx and dy), or that many stored
// pixels padded to a 16-bit boundary. Pixels a run puts past the row's end are
// dropped; pixels never written are index 0.
int readRunLengthRows(ByteReader& r, const BmpPicture& p, MapSampler& s, uint8_t* row)
{
    seekTo(r, p.dataOffset);
    int32_t x = 0, y = 0;
    bool dirty = false;
    std::memset(row, 0, size_t(p.width));
    auto endRow = [&] {
        sampleRow(s, y, row, rowIndexed, p.palette);
        if (dirty) std::memset(row, 0, size_t(p.width));
        dirty = false;
        x = 0;
        y++;
    };
    auto put = [&](uint8_t index) {
        if (x < p.width) {
            row[x++] = index;
            dirty = true;
        }
    };
    while (y < p.rowCount) {
        uint8_t count = readU8(r);
        uint8_t value = readU8(r);
        if (r.overrun) return refuseMap("truncated");
        if (count > 0) {
            for (int i = 0; i < count && x < p.width; i++) put(p.bits == 8 ? value : i & 1 ? value & 15 : value >> 4);
        } else if (value == 0) {
            endRow();
        } else if (value == 1) {
            while (y < p.rowCount) endRow();
        } else if (value == 2) {
            int32_t dx = readU8(r);
            int32_t dy = readU8(r);
            if (r.overrun) return refuseMap("truncated");
            int32_t column = x;
            for (int32_t i = 0; i < dy && y < p.rowCount; i++) endRow();
            x = std::min(column + dx, p.width);
        } else {
            size_t bytes = p.bits == 8 ? value : (value + 1u) / 2;
            const uint8_t* stored = takeBytes(r, bytes + (bytes & 1));
            if (!stored) return refuseMap("truncated");
            for (int i = 0; i < value && x < p.width; i++)
                put(p.bits == 8 ? stored[i] : i & 1 ? stored[i >> 1] & 15 : stored[i >> 1] >> 4);
        }
    }
    return 1;
}

}  // namespace

int decodeBmp(ByteReader& r, MapImage& out)
{
    BmpPicture p{};
    skipBytes(r, 10);
    p.dataOffset = readU32le(r);
    uint32_t headerSize = readU32le(r);
    int64_t width, height;
    uint32_t colourCount = 0;
    if (headerSize == coreHeaderSize) {
        width = readU16le(r);
        height = readU16le(r);
        skipBytes(r, 2);
        p.bits = readU16le(r) & 0xFF;
    } else {
        width = int32_t(readU32le(r));
        height = int32_t(readU32le(r));
        skipBytes(r, 2);
        // Only the low byte of the bit count is looked at.
        p.bits = readU16le(r) & 0xFF;
        p.compression = readU32le(r);
        skipBytes(r, 12);
        colourCount = readU32le(r);
    }
    if (r.overrun) return refuseMap("truncated");
    if (headerSize != coreHeaderSize && (headerSize < infoHeaderSize || headerSize > largestHeader))
        return refuseMapFormat("unsupported variant: BMP header of %u bytes", headerSize);

    bool paletted = p.bits == 1 || p.bits == 4 || p.bits == 8;
    bool accepted = false;
    switch (p.compression) {
    case plain: accepted = paletted || p.bits == 16 || p.bits == 24 || p.bits == 32; break;
    case runLength8: accepted = p.bits == 8; break;
    case runLength4: accepted = p.bits == 4; break;
    case bitFields:
    case alphaBitFields: accepted = p.bits == 16 || p.bits == 32; break;
    default: break;
    }
    if (!accepted) return refuseMapFormat("unsupported variant: %d-bit BMP with compression %u", p.bits, p.compression);

    // A negative height marks a top-down file; its rows are taken from the end so the
    // picture comes out as from the usual bottom-up file.
    p.topDown = height < 0;
    int64_t rowCount = height < 0 ? -height : height;
    if (!pictureSizeAccepted(width, rowCount)) return refusePictureSize(width, rowCount);
    if (!rawSizeAccepted(width, rowCount, p.bits)) return 0;
    p.width = int32_t(width);
    p.rowCount = int32_t(rowCount);

    // Bit fields: in the header from version 2 (52 bytes) on, else just after it.
    uint64_t paletteStart = fileHeaderSize + uint64_t(headerSize);
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (p.bits == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (p.compression == bitFields || p.compression == alphaBitFields) {
        seekTo(r, fileHeaderSize + infoHeaderSize);
        for (uint32_t& mask : masks) mask = readU32le(r);
        if (headerSize == infoHeaderSize) paletteStart += p.compression == bitFields ? 12 : 16;
    }
    for (int i = 0; i < 3; i++)
        if (!makeBitField(masks[i], p.fields[i]))
            return refuseMap("unsupported variant: BMP bit fields not in one run");
    p.plainBgrx = masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
    if (r.overrun) return refuseMap("truncated");
    if (p.dataOffset < paletteStart) return refuseMap("pixel data inside the header");

    // The palette lies between the headers and the pixel data: entries blue, green,
    // red (and a reserved byte, except behind the core header); at most 256, at most
    // the colour count when it is given. Indices past the entries read black.
    if (paletted) {
        uint64_t entrySize = headerSize == coreHeaderSize ? 3 : 4;
        uint64_t entries = std::min<uint64_t>((p.dataOffset - paletteStart) / entrySize, uint64_t(1) << p.bits);
        if (colourCount != 0) entries = std::min<uint64_t>(entries, colourCount);
        seekTo(r, paletteStart);
        for (uint64_t i = 0; i < entries; i++) {
            const uint8_t* entry = takeBytes(r, size_t(entrySize));
            if (!entry) return refuseMap("truncated");
            p.palette[i] = uint32_t(entry[2]) << 16 | uint32_t(entry[1]) << 8 | entry[0];
        }
    }

    MapSampler s;
    if (!beginMapSampler(s, p.width, p.rowCount, p.topDown, false)) return 0;
    uint8_t* row = static_cast<uint8_t*>(allocateForMap(size_t(p.width) * 3));
    int result = 0;
    if (row) {
        bool runLength = p.compression == runLength8 || p.compression == runLength4;
        result = runLength ? readRunLengthRows(r, p, s, row) : readPlainRows(r, p, s, row);
        std::free(row);
    }
    if (!result) {
        dropMapSampler(s);
        return 0;
    }
    return finishMapSampler(s, out);
}

int readBmp(const uint8_t* data, size_t size, MapImage& out)
{
    ByteReader r = byteReader(data, size);
    return decodeBmp(r, out);
}
