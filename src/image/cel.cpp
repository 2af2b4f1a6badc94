// Autodesk Animator cel reader: 8-bit pictures with a 6-bit-per-component palette.
#include "image/decode.h"
#include "image/readers.h"

namespace {

constexpr size_t celPaletteOffset = 32;
constexpr size_t celPixelOffset = 800;

}  // namespace

int decodeCel(ByteReader& r, MapImage& out)
{
    if (readU8(r) != 0x19 || readU8(r) != 0x91) return refuseMap(r.overrun ? "truncated" : "not a cel file");
    int width = readU16le(r);
    int height = readU16le(r);
    if (r.overrun) return refuseMap("truncated");
    if (!pictureSizeAccepted(width, height)) return refusePictureSize(width, height);
    if (!rawSizeAccepted(width, height, 8)) return 0;

    // Components are 0 to 63 and scaled by 4 with shifts; larger values are not
    // masked and deliberately spill into the next byte up (a red of 64 sets bit 24).
    uint32_t palette[256];
    seekTo(r, celPaletteOffset);
    for (uint32_t& entry : palette) {
        uint32_t red = readU8(r), green = readU8(r), blue = readU8(r);
        entry = red << 18 | green << 10 | blue << 2;
    }
    if (r.overrun || r.length < celPixelOffset + uint64_t(width) * height) return refuseMap("truncated");

    // Rows are stored top row first, and the map is flipped: map row 0 holds the last row.
    MapSampler s;
    if (!beginMapSampler(s, width, height, false, true)) return 0;
    for (int k = 0; k < height; k++) {
        if (!rowWanted(s, k)) continue;
        seekTo(r, celPixelOffset + uint64_t(k) * width);
        const uint8_t* row = takeBytes(r, size_t(width));
        if (!row) {
            dropMapSampler(s);
            return refuseMap("truncated");
        }
        sampleRow(s, k, row, rowIndexed, palette);
    }
    return finishMapSampler(s, out);
}

int readCel(const uint8_t* data, size_t size, MapImage& out)
{
    ByteReader r = byteReader(data, size);
    return decodeCel(r, out);
}
