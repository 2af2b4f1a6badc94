/*
 * Reads a file in one go into a heap block that the caller then owns; releasing it also empties
 * the struct, so a second release does nothing.
 */
#include "base/file.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "base/memory.h"

int loadFileBytes(const char* path, size_t maxBytes, FileBytes& file)
{
    file = FileBytes{nullptr, 0};
    struct stat before;
    if (stat(path, &before) != 0 || !S_ISREG(before.st_mode))
        return 0;
    FILE* handle = std::fopen(path, "rb");
    if (!handle)
        return 0;
    struct stat info;
    // Type and size are taken from the open handle, since the path may have changed after the
    // first check.
    if (fstat(fileno(handle), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        uint64_t(info.st_size) > maxBytes) {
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
    // An empty file reaches this point too and succeeds with null data.
    file.size = size;
    return 1;
}

void releaseFileBytes(FileBytes& file)
{
    std::free(file.data);
    file = FileBytes{nullptr, 0};
}
