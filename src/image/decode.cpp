#include "image/decode.h"

#include <cstdio>
#include <cstdlib>

#include "image/readers.h"

const char* mapReadReason;

void resampleToMap(const PixelSource& source, MapImage& out)
{
    // Byte offset of the source pixel for each output column, set up once.
    ptrdiff_t columnOffset[mapSize];
    for (int32_t c = 0; c < mapSize; c++)
        columnOffset[c] = ptrdiff_t(c * source.width / mapSize) * source.bytesPerPixel;

    for (int32_t r = 0; r < mapSize; r++) {
        int32_t j = source.flipped ? mapSize - 1 - r : r;
        const uint8_t* row = source.rows + ptrdiff_t(j * source.height / mapSize) * source.rowStride;
        uint32_t* target = out.pixels + r * mapSize;
        if (source.bytesPerPixel == 1) {
            for (int c = 0; c < mapSize; c++)
                target[c] = source.palette[row[columnOffset[c]]];
        } else {
            for (int c = 0; c < mapSize; c++) {
                const uint8_t* bgr = row + columnOffset[c];
                target[c] = uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0];
            }
        }
    }
}
