#include "image/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/mapped.h"
#include "base/memory.h"
#include "image/image.h"

bool confineMaps;
uint64_t listingProbeCount;

namespace {

// The scene file's directory, searched last; empty when the scene lies in the
// current directory.
char sceneDirectory[PATH_MAX];

inline char asciiLower(char ch)
{
    return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch;
}

bool sameIgnoringCase(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; i++)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// Orders names without regard to ASCII letter case.
int compareFolded(const char* a, const char* b)
{
    for (size_t i = 0;; i++) {
        unsigned char x = static_cast<unsigned char>(asciiLower(a[i]));
        unsigned char y = static_cast<unsigned char>(asciiLower(b[i]));
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

// The same, with case variants of one name in byte order.
bool listedBefore(const char* a, const char* b)
{
    int folded = compareFolded(a, b);
    return folded != 0 ? folded < 0 : std::strcmp(a, b) < 0;
}

// A directory's entry names, sorted by compareIgnoringCase, kept while
// keepDirectoryListings is on, so that matching a component is a binary search
// rather than a read of the whole directory.
struct DirectoryListing {
    char* path;  // as opened ("." for the current directory)
    char** names;
    int count;
};
bool listingsKept;
// Each place's folder without links, kept with the listings: 0 not yet resolved, 1
// resolved into `path`, -1 does not resolve.
constexpr int maxPlaces = maxSearchDirectories + 2;
struct PlaceFolder {
    int state;
    char path[PATH_MAX];
};
PlaceFolder placeFolders[maxPlaces];
DirectoryListing* listings;
int listingCount;
int listingCapacity;
// The kept listings by their path's hash: open addressing over a power-of-two table
// of indices into `listings` (-1 for a free slot), kept at most half full, so that
// finding a listing takes the same time however many folders the names reach.
int* listingSlots;
int listingSlotCount;

uint32_t pathHash(const char* path)
{
    uint32_t hash = 2166136261u;  // FNV-1a
    for (const char* p = path; *p; p++) hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
    return hash;
}

// The slot that holds `path`'s listing, or the free slot where it would go.
int* listingSlot(const char* path)
{
    uint32_t mask = uint32_t(listingSlotCount - 1);
    for (uint32_t at = pathHash(path) & mask;; at = (at + 1) & mask) {
        int* slot = &listingSlots[at];
        if (*slot < 0) return slot;
        listingProbeCount++;
        if (std::strcmp(listings[*slot].path, path) == 0) return slot;
    }
}

// Makes room for one more listing in the slots.
void growListingSlots()
{
    if (listingSlotCount > 0 && 2 * (listingCount + 1) <= listingSlotCount) return;
    std::free(listingSlots);
    listingSlotCount = listingSlotCount ? 2 * listingSlotCount : 64;
    listingSlots = static_cast<int*>(allocateOrExit(sizeof(int) * size_t(listingSlotCount)));
    for (int i = 0; i < listingSlotCount; i++) listingSlots[i] = -1;
    for (int i = 0; i < listingCount; i++) *listingSlot(listings[i].path) = i;
}

// The listing of `directory`, read now or kept from before; nullptr when it
// cannot be opened.
const DirectoryListing* listingOf(const char* directory)
{
    growListingSlots();
    int* slot = listingSlot(directory);
    if (*slot >= 0) return &listings[*slot];
    DIR* dir = opendir(directory);
    if (!dir) return nullptr;
    DirectoryListing listing{nullptr, nullptr, 0};
    int capacity = 0;
    for (const dirent* entry = readdir(dir); entry; entry = readdir(dir)) {
        growTable(listing.names, listing.count, capacity);
        size_t length = std::strlen(entry->d_name);
        listing.names[listing.count] = static_cast<char*>(allocateOrExit(length + 1));
        std::memcpy(listing.names[listing.count++], entry->d_name, length + 1);
    }
    closedir(dir);
    std::sort(listing.names, listing.names + listing.count, listedBefore);
    size_t length = std::strlen(directory);
    listing.path = static_cast<char*>(allocateOrExit(length + 1));
    std::memcpy(listing.path, directory, length + 1);
    growTable(listings, listingCount, listingCapacity);
    listings[listingCount] = listing;
    *slot = listingCount;
    return &listings[listingCount++];
}

void dropListings()
{
    for (int i = 0; i < listingCount; i++) {
        for (int k = 0; k < listings[i].count; k++) std::free(listings[i].names[k]);
        std::free(listings[i].names);
        std::free(listings[i].path);
    }
    std::free(listings);
    listings = nullptr;
    listingCount = 0;
    listingCapacity = 0;
    std::free(listingSlots);
    listingSlots = nullptr;
    listingSlotCount = 0;
    for (PlaceFolder& place : placeFolders) place.state = 0;
}

// In the directory `found[0 .. length)` (the current directory when length is 0),
// replaces the component at found + length, `componentLength` bytes, by the entry
// whose name matches it without regard to case; the first in byte order when
// several do. Returns false when none matches.
bool matchComponent(char* found, size_t length, size_t componentLength)
{
    char component[NAME_MAX + 1];
    if (componentLength > NAME_MAX) return false;
    std::memcpy(component, found + length, componentLength);
    component[componentLength] = 0;

    found[length] = 0;
    const char* directory = length ? found : ".";
    char best[NAME_MAX + 1] = "";
    if (listingsKept) {
        const DirectoryListing* listing = listingOf(directory);
        if (!listing) return false;
        // The first of the names equal to the component without regard to case is
        // its smallest case variant.
        char** end = listing->names + listing->count;
        char** first = std::lower_bound(listing->names, end, component,
                                        [](const char* name, const char* key) { return compareFolded(name, key) < 0; });
        if (first != end && compareFolded(*first, component) == 0) std::memcpy(best, *first, componentLength + 1);
    } else {
        DIR* dir = opendir(directory);
        if (!dir) return false;
        for (const dirent* entry = readdir(dir); entry; entry = readdir(dir)) {
            if (std::strlen(entry->d_name) == componentLength &&
                sameIgnoringCase(entry->d_name, component, componentLength) &&
                (best[0] == 0 || std::strcmp(entry->d_name, best) < 0))
                std::memcpy(best, entry->d_name, componentLength + 1);
        }
        closedir(dir);
    }
    if (best[0] == 0) return false;
    std::memcpy(found + length, best, componentLength + 1);
    return true;
}

// True when `path` leads, through whatever links it holds, to `folder` itself or
// somewhere below it. `folder` is a path without links, as realpath gives it.
bool leadsInside(const char* path, const char* folder)
{
    char real[PATH_MAX];
    if (!realpath(path, real)) return false;
    size_t length = std::strlen(folder);
    if (length == 1 && folder[0] == '/') return true;
    return std::strncmp(real, folder, length) == 0 && (real[length] == 0 || real[length] == '/');
}

// The same for `path` whose components before the last are known to stay inside:
// the last one does too unless it is a link (".." never reaches a confined lookup), so
// only a link costs a resolution of the whole path.
bool lastComponentStaysInside(const char* path, const char* folder)
{
    struct stat info;
    if (lstat(path, &info) == 0 && !S_ISLNK(info.st_mode)) return true;
    return leadsInside(path, folder);
}

// Where a confined lookup must stay: `folder` (without links) holds every path
// component from the `from`th on (counted from 0). No folder: no limit.
struct Confinement {
    const char* folder;
    int from;
    bool* outside;  // set when a component leads out of the folder
};

// The number of components in `path[0 .. length)`, empty ones not counted.
int componentCount(const char* path, size_t length)
{
    int count = 0;
    for (size_t i = 0; i < length; i++)
        if (path[i] != '/' && (i == 0 || path[i - 1] == '/')) count++;
    return count;
}

// Rebuilds `path` into `found` component by component, keeping each component that
// exists as written and replacing each one that does not by a case variant that does.
// Under a confinement a component that leads outside ends the walk before the
// directory it names is listed.
bool resolveIgnoringCase(const char* path, char* found, size_t size, const Confinement& limit)
{
    size_t length = 0;
    int component = 0;
    if (path[0] == '/') found[length++] = '/';
    for (const char* p = path; *p; component++) {
        while (*p == '/') p++;
        if (*p == 0) break;
        const char* end = std::strchr(p, '/');
        size_t componentLength = end ? size_t(end - p) : std::strlen(p);
        if (length > 0 && found[length - 1] != '/') found[length++] = '/';
        if (length + componentLength + 1 > size) return false;
        std::memcpy(found + length, p, componentLength);
        found[length + componentLength] = 0;
        struct stat info;
        if (stat(found, &info) != 0 && !matchComponent(found, length, componentLength)) return false;
        if (limit.folder && component >= limit.from && !lastComponentStaysInside(found, limit.folder)) {
            *limit.outside = true;
            return false;
        }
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
            if (length + 1 >= size) return false;
            path[length++] = *text == '\\' ? '/' : *text;
        }
        return true;
    };
    if (size == 0) return 0;
    if (directory && directory[0]) {
        if (!append(directory)) return 0;
        if (path[length - 1] != '/' && !append("/")) return 0;
    }
    if (!append(name)) return 0;
    path[length] = 0;
    return 1;
}

namespace {

// True when the file open on `fd` lies in `folder` (a path without links) or below
// it. What is checked is the file that was opened, wherever its name led at the
// moment of the open: a link switched after the check cannot bring another file in.
// False when the system cannot tell.
bool openedInside(int fd, const char* folder)
{
    char link[64];
    char opened[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, opened, sizeof opened - 1);
    if (length <= 0 || opened[0] != '/') return false;
    opened[length] = 0;
    size_t folderLength = std::strlen(folder);
    if (folderLength == 1 && folder[0] == '/') return true;
    return std::strncmp(opened, folder, folderLength) == 0 && opened[folderLength] == '/';
}

// The lookup of findInDirectory, confined or not. On lookupFound the file stays open
// on *opened when that is given.
PlaceLookup lookUp(const char* directory, const char* name, char* found, size_t size, const char* folder, int* opened)
{
    char joined[PATH_MAX];
    // A path longer than the system allows is skipped, never cut short.
    if (!joinMapPath(directory, name, joined, sizeof joined)) return lookupMissing;
    bool outside = false;
    const Confinement limit{folder, componentCount(joined, std::strlen(joined) - std::strlen(name)), &outside};
    struct stat info;
    // Confined, a file reached through a link out of the place is not even opened.
    if (folder && stat(joined, &info) == 0 && !leadsInside(joined, folder)) return lookupOutside;
    int fd = openRegularFile(joined);
    if (fd >= 0) {
        if (std::strlen(joined) >= size) {
            close(fd);
            return lookupMissing;
        }
        std::strcpy(found, joined);
    } else if (resolveIgnoringCase(joined, found, size, limit)) {
        fd = openRegularFile(found);
    }
    if (fd < 0) return outside ? lookupOutside : lookupMissing;
    // The checks above named the file; this one looks at the file that was opened.
    if (folder && !openedInside(fd, folder)) {
        close(fd);
        return lookupOutside;
    }
    if (opened)
        *opened = fd;
    else
        close(fd);
    return lookupFound;
}

}  // namespace

void keepDirectoryListings(bool keep)
{
    if (!keep) dropListings();
    listingsKept = keep;
}

int findInDirectory(const char* directory, const char* name, char* found, size_t size)
{
    return lookUp(directory, name, found, size, nullptr, nullptr) == lookupFound;
}

int mapPlaceCount()
{
    int directories = searchDirectoryCount < maxSearchDirectories ? searchDirectoryCount : maxSearchDirectories;
    if (confineMaps) return directories + 1;
    return 1 + directories + (sceneDirectory[0] ? 1 : 0);
}

const char* mapPlace(int place)
{
    if (!confineMaps) {
        if (place == 0) return nullptr;
        place--;
    }
    int directories = searchDirectoryCount < maxSearchDirectories ? searchDirectoryCount : maxSearchDirectories;
    if (place < directories) return searchDirectories[place];
    return sceneDirectory[0] ? sceneDirectory : ".";
}

PlaceLookup findInPlace(int place, const char* name, char* found, size_t size, int* opened)
{
    const char* directory = mapPlace(place);
    if (!confineMaps) return lookUp(directory, name, found, size, nullptr, opened);
    if (nameLeavesFolder(name)) return lookupOutside;
    // The place itself is trusted as written; what lies below it must stay there. Its
    // path without links is kept with the listings, which assume the folders stay put.
    char resolved[PATH_MAX];
    char* folder = resolved;
    const bool keep = listingsKept && place >= 0 && place < maxPlaces;
    if (keep && placeFolders[place].state != 0) {
        if (placeFolders[place].state < 0) return lookupMissing;
        folder = placeFolders[place].path;
    } else {
        char folderPath[PATH_MAX];
        char written[PATH_MAX];
        const Confinement none{nullptr, 0, nullptr};
        const bool resolvedHere = joinMapPath(directory, ".", written, sizeof written) &&
                                  resolveIgnoringCase(written, folderPath, sizeof folderPath, none) &&
                                  realpath(folderPath, resolved);
        if (keep) {
            placeFolders[place].state = resolvedHere ? 1 : -1;
            if (resolvedHere) std::memcpy(placeFolders[place].path, resolved, sizeof resolved);
        }
        if (!resolvedHere) return lookupMissing;
    }
    return lookUp(directory, name, found, size, folder, opened);
}

bool nameLeavesFolder(const char* name)
{
    if (name[0] == '/' || name[0] == '\\') return true;
    for (const char* p = name; *p;) {
        size_t length = std::strcspn(p, "/\\");
        if (length == 2 && p[0] == '.' && p[1] == '.') return true;
        p += length;
        if (*p) p++;
    }
    return false;
}

int findMapFile(const char* name, char* found, size_t size)
{
    for (int place = 0; place < mapPlaceCount(); place++)
        if (findInPlace(place, name, found, size) == lookupFound) return 1;
    return 0;
}
void setSceneDirectory(const char* scenePath)
{
    sceneDirectory[0] = 0;
    const char* slash = scenePath ? std::strrchr(scenePath, '/') : nullptr;
    if (!slash) return;
    // "/scene.3ds" lies in "/"; a directory too long to keep is not searched.
    size_t length = slash == scenePath ? 1 : size_t(slash - scenePath);
    if (length >= sizeof sceneDirectory) return;
    std::memcpy(sceneDirectory, scenePath, length);
    sceneDirectory[length] = 0;
}
