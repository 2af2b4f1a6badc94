// Whole files read into memory: one block from allocateOrExit per file, released
// by the caller. The readers then walk the block with their own bounded readers.
#pragma once
#include <cstddef>
#include <cstdint>

// A whole file in one block from allocateOrExit; `data` is nullptr when empty.
struct FileBytes {
    uint8_t* data;
    size_t size;
};

// Reads the regular file at `path` into `file`. Returns 0 (and holds nothing) when
// the file does not open, is not a regular file, is larger than `maxBytes` or
// cannot be read in full. The path is checked before it is opened, so a pipe or a
// device is never opened.
int loadFileBytes(const char* path, size_t maxBytes, FileBytes& file);
void releaseFileBytes(FileBytes& file);
