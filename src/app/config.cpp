// Finding vorantix.cfg.
#include "app/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

bool userConfigurationPath(char* path, size_t size)
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    int n;
    if (xdg && xdg[0] == '/') {
        n = std::snprintf(path, size, "%s/vorantix/vorantix.cfg", xdg);
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !home[0]) return false;
        n = std::snprintf(path, size, "%s/.config/vorantix/vorantix.cfg", home);
    }
    // snprintf returns the length the whole path needs, so a result of `size` or more means it was
    // cut short.
    return n > 0 && static_cast<size_t>(n) < size;
}

namespace {

// A regular file opened without waiting (a FIFO named vorantix.cfg would block a
// plain open), then read through stdio.
FILE* openRegular(const char* path)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    // Tested on the open descriptor, not the path, so the file checked is the one read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, "r");
    // Once fdopen succeeds the stream owns the descriptor and fclose closes both; on failure it
    // must be closed here.
    if (!file) close(fd);
    return file;
}

}  // namespace

FILE* openConfiguration(bool confined)
{
    // A missing or irregular file here falls through to the user's own.
    if (!confined)
        if (FILE* file = openRegular("vorantix.cfg")) return file;
    char path[4096];
    return userConfigurationPath(path, sizeof path) ? openRegular(path) : nullptr;
}
