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
    file = MappedFile{static_cast<const uint8_t*>(data), size};
    return true;
}

void unmapFile(MappedFile& file)
{
    if (file.data) munmap(const_cast<uint8_t*>(file.data), file.size);
    file = MappedFile{nullptr, 0};
}
