#include "image/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "image/image.h"

namespace {

// The scene file's directory, searched last; empty when the scene lies in the
// current directory.
char sceneDirectory[PATH_MAX];

inline char asciiLower(char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch; }

bool sameIgnoringCase(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; i++)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

// The probe: a regular file that opens for binary reading. The handle is closed
// again. Checked before opening too, so that a pipe of that name is not waited on.
bool regularFileOpens(const char* path)
{
    struct stat before;
    if (stat(path, &before) != 0 || !S_ISREG(before.st_mode))
        return false;
    FILE* handle = std::fopen(path, "rb");
    if (!handle)
        return false;
    struct stat info;
    bool regular = fstat(fileno(handle), &info) == 0 && S_ISREG(info.st_mode);
    std::fclose(handle);
    return regular;
}

// In the directory `found[0 .. length)` (the current directory when length is 0),
// replaces the component at found + length, `componentLength` bytes, by the entry
// whose name matches it without regard to case; the first in byte order when
// several do. Returns false when none matches.
bool matchComponent(char* found, size_t length, size_t componentLength)
{
    char component[NAME_MAX + 1];
    if (componentLength > NAME_MAX)
        return false;
    std::memcpy(component, found + length, componentLength);
    component[componentLength] = 0;

    found[length] = 0;
    DIR* dir = opendir(length ? found : ".");
    if (!dir)
        return false;
    char best[NAME_MAX + 1] = "";
    for (const dirent* entry = readdir(dir); entry; entry = readdir(dir)) {
        if (std::strlen(entry->d_name) == componentLength &&
            sameIgnoringCase(entry->d_name, component, componentLength) &&
            (best[0] == 0 || std::strcmp(entry->d_name, best) < 0))
            std::memcpy(best, entry->d_name, componentLength + 1);
    }
    closedir(dir);
    if (best[0] == 0)
        return false;
    std::memcpy(found + length, best, componentLength + 1);
    return true;
}

// Rebuilds `path` into `found` component by component, keeping each component that
// exists as written and replacing each one that does not by a case variant that does.
bool resolveIgnoringCase(const char* path, char* found, size_t size)
{
    size_t length = 0;
    if (path[0] == '/')
        found[length++] = '/';
    for (const char* p = path; *p;) {
        while (*p == '/')
            p++;
        if (*p == 0)
            break;
        const char* end = std::strchr(p, '/');
        size_t componentLength = end ? size_t(end - p) : std::strlen(p);
        if (length > 0 && found[length - 1] != '/')
            found[length++] = '/';
        if (length + componentLength + 1 > size)
            return false;
        std::memcpy(found + length, p, componentLength);
        found[length + componentLength] = 0;
        struct stat info;
        if (stat(found, &info) != 0 && !matchComponent(found, length, componentLength))
            return false;
        length += componentLength;
        p += componentLength;
    }
    found[length] = 0;
    return length > 0;
}

}  // namespace

int joinMapPath(const char* directory, const char* name, char* path, size_t size)
{
    size_t length = 0;
    auto append = [&](const char* text) {
        for (; *text; text++) {
            if (length + 1 >= size)
                return false;
            path[length++] = *text == '\\' ? '/' : *text;
        }
        return true;
    };
    if (size == 0)
        return 0;
    if (directory && directory[0]) {
        if (!append(directory))
            return 0;
        if (path[length - 1] != '/' && !append("/"))
            return 0;
    }
    if (!append(name))
        return 0;
    path[length] = 0;
    return 1;
}

int findInDirectory(const char* directory, const char* name, char* found, size_t size)
{
    char joined[PATH_MAX];
    // A path longer than the system allows is skipped, never cut short.
    if (!joinMapPath(directory, name, joined, sizeof joined))
        return 0;
    if (regularFileOpens(joined)) {
        if (std::strlen(joined) >= size)
            return 0;
        std::strcpy(found, joined);
        return 1;
    }
    return resolveIgnoringCase(joined, found, size) && regularFileOpens(found);
}

int findMapFile(const char* name, char* found, size_t size)
{
    if (findInDirectory(nullptr, name, found, size))
        return 1;
    for (int i = 0; i < searchDirectoryCount && i < maxSearchDirectories; i++)
        if (findInDirectory(searchDirectories[i], name, found, size))
            return 1;
    return sceneDirectory[0] && findInDirectory(sceneDirectory, name, found, size);
}

void setSceneDirectory(const char* scenePath)
{
    sceneDirectory[0] = 0;
    const char* slash = scenePath ? std::strrchr(scenePath, '/') : nullptr;
    if (!slash)
        return;
    // "/scene.3ds" lies in "/"; a directory too long to keep is not searched.
    size_t length = slash == scenePath ? 1 : size_t(slash - scenePath);
    if (length >= sizeof sceneDirectory)
        return;
    std::memcpy(sceneDirectory, scenePath, length);
    sceneDirectory[length] = 0;
}
