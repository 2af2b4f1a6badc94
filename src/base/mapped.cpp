#include "base/mapped.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int openRegularFile(const char* path)
{
    struct stat before;
    if (stat(path, &before) != 0) return -1;
    if (!S_ISREG(before.st_mode)) return notRegularFile;
    // O_NONBLOCK only matters if the name became a pipe since the stat; on the regular
    // file it has no effect on reads.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return notRegularFile;
    }
    return fd;
}

namespace {

// The most a mapping asks the disk for ahead of the reader.
constexpr size_t readAheadLimit = size_t(16) << 20;

// Whether every page of the first `span` bytes of a mapping is in the page cache (true
// when the system cannot tell).
bool inPageCache(const void* data, size_t span)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    unsigned char resident[256];
    for (size_t at = 0; at < span; at += sizeof resident * page) {
        const size_t part = span - at < sizeof resident * page ? span - at : sizeof resident * page;
        if (mincore(const_cast<uint8_t*>(static_cast<const uint8_t*>(data)) + at, part, resident) != 0) return true;
        for (size_t i = 0; i < (part + page - 1) / page; ++i)
            if (!(resident[i] & 1)) return false;
    }
    return true;
}

}  // namespace

bool mapFile(int fd, MappedFile& file)
{
    file = MappedFile{nullptr, 0};
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return false;
    if (info.st_size == 0) return true;
    if (uint64_t(info.st_size) > uint64_t(SIZE_MAX)) return false;
    size_t size = size_t(info.st_size);
    void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) return false;
    // A file that is not all in the page cache has its first readAheadLimit bytes asked
    // for at once: the disk then reads while the reader prepares its blocks, not a
    // stretch at a time as the walk reaches it. This fills the page cache only.
    const size_t span = size < readAheadLimit ? size : readAheadLimit;
    if (!inPageCache(data, span)) posix_fadvise(fd, 0, off_t(span), POSIX_FADV_WILLNEED);
    file = MappedFile{static_cast<const uint8_t*>(data), size};
    return true;
}

void unmapFile(MappedFile& file)
{
    if (file.data) munmap(const_cast<uint8_t*>(file.data), file.size);
    file = MappedFile{nullptr, 0};
}
