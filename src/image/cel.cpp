// Autodesk Animator cel reader: 8-bit pictures with a 6-bit-per-component palette.
#include "image/decode.h"
#include "image/readers.h"

namespace {

constexpr size_t celPaletteOffset = 32;
constexpr size_t celPixelOffset = 800;

}  // namespace

int readCel(const uint8_t* data, size_t size, MapImage& out)
{
    ByteReader r = byteReader(data, size);
    if (readU8(r) != 0x19 || readU8(r) != 0x91)
        return 0;
    int width = readU16le(r);
    int height = readU16le(r);
    if (r.overrun || !pictureSizeAccepted(width, height))
        return 0;

    // Components are 0 to 63 and scaled by 4 with shifts; larger values are not
    // masked and deliberately spill into the next byte up (a red of 64 sets bit 24).
    uint32_t palette[256];
    seekTo(r, celPaletteOffset);
    for (uint32_t& entry : palette) {
        uint32_t red = readU8(r), green = readU8(r), blue = readU8(r);
        entry = red << 18 | green << 10 | blue << 2;
    }
    seekTo(r, celPixelOffset);
    const uint8_t* pixels = takeBytes(r, size_t(width) * size_t(height));
    if (!pixels)
        return 0;

    PixelSource source{pixels, ptrdiff_t(width), width, height, 1, palette, true};
    resampleToMap(source, out);
    return 1;
}

int readCel(const char* path, MapImage& out)
{
    FileBytes file;
    if (!loadFileBytes(path, maxMapFileBytes, file))
        return 0;
    int result = readCel(file.data, file.size, out);
    releaseFileBytes(file);
    return result;
}
