#include "image/decode.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "app/memory.h"
#include "image/readers.h"

const char* mapReadReason;

int loadFileBytes(const char* path, FileBytes& file)
{
    file = FileBytes{nullptr, 0};
    struct stat before;
    if (stat(path, &before) != 0 || !S_ISREG(before.st_mode))
        return 0;
    FILE* handle = std::fopen(path, "rb");
    if (!handle)
        return 0;
    struct stat info;
    if (fstat(fileno(handle), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        uint64_t(info.st_size) > maxMapFileBytes) {
        std::fclose(handle);
        return 0;
    }
    size_t size = size_t(info.st_size);
    if (size > 0) {
        file.data = static_cast<uint8_t*>(allocateOrExit(size));
        if (std::fread(file.data, 1, size, handle) != size) {
            std::fclose(handle);
            releaseFileBytes(file);
            return 0;
        }
    }
    std::fclose(handle);
    file.size = size;
    return 1;
}

void releaseFileBytes(FileBytes& file)
{
    std::free(file.data);
    file = FileBytes{nullptr, 0};
}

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
