// Files from outside, opened without waiting on them and mapped read-only.
//
// A pipe, a device or a folder may stand where a scene or a configuration file is
// expected; opening a pipe for reading waits for a writer, which may never come.
// openRegularFile therefore looks at the path before opening it, opens without
// blocking and looks again at what it opened, so a name swapped for a pipe in between
// is not waited on either. A mapped file costs address space, not memory: its pages are
// read from the file only as a reader touches them, so memory follows the bytes read,
// not the length the file claims (its first 16 MiB are asked for ahead of the reader,
// into the page cache, which the system reclaims as it needs).
#pragma once
#include <cstddef>
#include <cstdint>

// What openRegularFile returns for a path that exists but is no regular file.
constexpr int notRegularFile = -2;

// A descriptor open for reading on the regular file at `path`; -1 when it does not
// exist or cannot be opened, notRegularFile for a folder, pipe, device or socket.
int openRegularFile(const char* path);

// A whole file mapped read-only; `data` is nullptr when the file is empty.
struct MappedFile {
    const uint8_t* data;
    size_t size;
};

// Maps the whole of the regular file open on `fd` (the descriptor may be closed
// afterwards). False, holding nothing, when the map cannot be made: no address space
// for it (the file is too large to hold), or a file system that cannot map.
bool mapFile(int fd, MappedFile& file);
void unmapFile(MappedFile& file);
