#include "image/image.h"

#include <strings.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "image/paths.h"
#include "image/readers.h"

char searchDirectories[maxSearchDirectories][searchDirectorySize];
int searchDirectoryCount;
int mapDecodeCount;

namespace {

// The reason line of a name whose end no reader reads: every row's extensions in
// alphabetical order.
void printNoReader()
{
    int total = 0;
    for (const MapFormatRow& row : mapFormats)
        for (const char* extension : row.extensions)
            if (extension) total++;
    std::fputs("     no reader for the end of this name: ", stdout);
    const char* previous = "";
    for (int printed = 0; printed < total; printed++) {
        const char* next = nullptr;  // the first extension after `previous`
        for (const MapFormatRow& row : mapFormats)
            for (const char* extension : row.extensions)
                if (extension && std::strcmp(extension, previous) > 0 && (!next || std::strcmp(extension, next) < 0))
                    next = extension;
        if (!next) break;  // an extension listed twice
        if (printed > 0) std::fputs(printed + 1 == total ? " and " : ", ", stdout);
        std::fputs(next, stdout);
        previous = next;
    }
    std::fputs(" are read, all lower or all upper case\n", stdout);
}

// One decoded file. The key is the file's path without links and the file as it
// was when read, so a file replaced on disk is read again as a new entry (the old
// image stays alive: maps may still point to it).
struct DecodedMap {
    char* path;
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    MapImage* image;     // nullptr when the read failed
    const char* reason;  // the reader's reason, when it failed with one
};

DecodedMap* decodedMaps;
int decodedMapCount;
int decodedMapCapacity;

bool sameFile(const DecodedMap& entry, const char* path, const struct stat& info)
{
    return entry.device == info.st_dev && entry.inode == info.st_ino && entry.size == info.st_size &&
           entry.modified.tv_sec == info.st_mtim.tv_sec && entry.modified.tv_nsec == info.st_mtim.tv_nsec &&
           std::strcmp(entry.path, path) == 0;
}

DecodedMap& addDecodedMap(const char* path, const struct stat& info)
{
    growTable(decodedMaps, decodedMapCount, decodedMapCapacity, 64);
    DecodedMap& entry = decodedMaps[decodedMapCount++];
    size_t length = std::strlen(path);
    entry.path = static_cast<char*>(allocateOrExit(length + 1));
    std::memcpy(entry.path, path, length + 1);
    entry.device = info.st_dev;
    entry.inode = info.st_ino;
    entry.size = info.st_size;
    entry.modified = info.st_mtim;
    entry.image = nullptr;
    entry.reason = nullptr;
    return entry;
}

// The decoded map of the file at `path` with `format`: from the store when that
// file was read before, else read now and kept, success or failure.
const DecodedMap& decodeOnce(const char* path, MapFormat format)
{
    static DecodedMap unreadable;
    char real[PATH_MAX];
    struct stat info;
    if (!realpath(path, real) || stat(real, &info) != 0) {
        unreadable = DecodedMap{};
        unreadable.reason = "vanished while it was read";
        return unreadable;
    }
    for (int i = 0; i < decodedMapCount; i++)
        if (sameFile(decodedMaps[i], real, info)) return decodedMaps[i];
    DecodedMap& entry = addDecodedMap(real, info);
    auto* image = static_cast<MapImage*>(std::malloc(sizeof(MapImage)));
    if (!image) {
        entry.reason = "out of memory";
        return entry;
    }
    mapReadReason = nullptr;
    mapDecodeCount++;
    if (readMapFormat(format, real, *image)) {
        entry.image = image;
    } else {
        std::free(image);
        entry.reason = mapReadReason;
    }
    return entry;
}

const char* lastComponent(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The reason line of a name found nowhere: every place looked in.
void printNotFound(bool linkOutside)
{
    std::fputs("     not found in ", stdout);
    int places = mapPlaceCount();
    for (int place = 0; place < places; place++) {
        if (place > 0) std::fputs(place + 1 == places ? " or " : ", ", stdout);
        const char* directory = mapPlace(place);
        putPrintable(directory ? directory : "the current directory", stdout);
    }
    std::fputs(" (in any letter case, with any map extension)", stdout);
    if (linkOutside) std::fputs("; a link leading out of them was not followed", stdout);
    std::fputs("\n", stdout);
}

// Looks `name` up in every place in order; true, with the path in `found`, at the
// first place that has it. `linkOutside` is set when a place had it only through
// a link leading out of itself.
bool findName(const char* name, char* found, size_t size, bool& linkOutside)
{
    for (int place = 0; place < mapPlaceCount(); place++) {
        PlaceLookup lookup = findInPlace(place, name, found, size);
        if (lookup == lookupFound) return true;
        if (lookup == lookupOutside) linkOutside = true;
    }
    return false;
}

// Looks for the stem of `name` (the name without its extension) with every other
// map extension, place by place and in each place in the order of mapFormats.
// Returns the format of the file found, or nullptr.
const MapFormatRow* findByStem(const char* name, char* found, size_t size, bool& linkOutside)
{
    const char* base = name;
    for (const char* p = name; *p; p++)
        if (*p == '/' || *p == '\\') base = p + 1;
    const char* dot = std::strrchr(base, '.');
    if (dot ? dot == base : *base == 0) return nullptr;  // no stem: ".png" alone would match hidden files
    size_t stemLength = dot ? size_t(dot - name) : std::strlen(name);
    const char* ownExtension = dot ? dot + 1 : "";
    char candidate[PATH_MAX];
    if (stemLength + 2 + mapExtensionMax > sizeof candidate) return nullptr;
    std::memcpy(candidate, name, stemLength);
    for (int place = 0; place < mapPlaceCount(); place++)
        for (const MapFormatRow& f : mapFormats)
            for (const char* extension : f.extensions) {
                if (!extension) continue;
                if (strcasecmp(ownExtension, extension) == 0) continue;  // looked for already, under the name itself
                candidate[stemLength] = '.';
                std::strcpy(candidate + stemLength + 1, extension);
                PlaceLookup lookup = findInPlace(place, candidate, found, size);
                if (lookup == lookupFound) return &f;
                if (lookup == lookupOutside) linkOutside = true;
            }
    return nullptr;
}

const char* const loadedLine = "     Loading suxxxesfully performed\n";
const char* const failedLine = "     Loading failed!!!!!!!!\n";

}  // namespace

void putPrintable(const char* text, FILE* out)
{
    for (const char* p = text; *p; p++) {
        unsigned char ch = static_cast<unsigned char>(*p);
        std::fputc(ch >= 0x20 && ch < 0x7F ? ch : '?', out);
    }
}

// Decodes the file at `path` (once per run) and prints the result line, and the
// line naming the file found under another extension or the reason it failed.
static MapImage* decodeAndReport(const char* path, const MapFormatRow& format, bool byStem)
{
    const DecodedMap& decoded = decodeOnce(path, format.format);
    std::fputs(decoded.image ? loadedLine : failedLine, stdout);
    // On failure the reason line names the file, whatever its extension.
    if (byStem && decoded.image) {
        std::fputs("     found as ", stdout);
        putPrintable(lastComponent(path), stdout);
        std::fputs("\n", stdout);
    }
    if (!decoded.image) {
        std::fputs("     ", stdout);
        putPrintable(path, stdout);
        if (decoded.reason) {
            std::fputs(": ", stdout);
            putPrintable(decoded.reason, stdout);
            std::fputs("\n", stdout);
        } else {
            std::printf(": not readable as %s\n", format.title);
        }
    }
    return decoded.image;
}

int loadMapFile(const char* path, MapImage& image)
{
    const MapFormatRow* format = mapFormatRow(mapFormatOf(path));
    if (!format) {
        std::fputs(failedLine, stdout);
        printNoReader();
        return 0;
    }
    const MapImage* decoded = decodeAndReport(path, *format, false);
    if (!decoded) return 0;
    std::memcpy(&image, decoded, sizeof image);
    return 1;
}

MapImage* loadSharedMapImage(const char* name)
{
    if (confineMaps && nameLeavesFolder(name)) {
        std::fputs(failedLine, stdout);
        std::fputs("     refused: maps are confined to the scene's folder and the configured folders, and this "
                   "name is absolute or climbs out through \"..\"\n",
                   stdout);
        return nullptr;
    }
    char path[PATH_MAX];
    bool linkOutside = false;
    const MapFormatRow* format = nullptr;
    bool byStem = false;
    if (findName(name, path, sizeof path, linkOutside)) {
        format = mapFormatRow(mapFormatOf(name));
        if (!format) {
            std::fputs(failedLine, stdout);
            printNoReader();
            return nullptr;
        }
    } else {
        format = findByStem(name, path, sizeof path, linkOutside);
        if (!format) {
            std::fputs(failedLine, stdout);
            printNotFound(linkOutside);
            return nullptr;
        }
        byStem = true;
    }
    return decodeAndReport(path, *format, byStem);
}

int loadMapImage(const char* name, MapImage& image)
{
    const MapImage* shared = loadSharedMapImage(name);
    if (!shared) return 0;
    std::memcpy(&image, shared, sizeof image);
    return 1;
}

const char* decodedMapPath(const MapImage* image)
{
    if (!image) return nullptr;
    for (int i = 0; i < decodedMapCount; i++)
        if (decodedMaps[i].image == image) return decodedMaps[i].path;
    return nullptr;
}

void releaseDecodedMaps()
{
    for (int i = 0; i < decodedMapCount; i++) {
        std::free(decodedMaps[i].path);
        std::free(decodedMaps[i].image);
    }
    std::free(decodedMaps);
    decodedMaps = nullptr;
    decodedMapCount = 0;
    decodedMapCapacity = 0;
}
