#include "image/image.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/mapped.h"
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

// One decoded picture, shared by every file that decodes to the same pixels.
struct Picture {
    MapImage* image;
    char* path;            // the file it was first decoded from (the glTF export embeds it)
    uint64_t hash;         // of its pixels
    bool gradientCharged;  // the memory of a bump map's gradient map is charged
};

Picture* pictures;
int pictureCount;
int pictureCapacity;

// One decoded file. The key is the file as it was when read: device, inode, size and
// modification time, so that every name of one file (links, hard links) shares one
// decode, and a file replaced on disk is read again as a new entry (the old image
// stays alive: maps may still point to it).
struct DecodedMap {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    int picture;         // -1 when the read failed
    const char* reason;  // the reader's reason, when it failed with one
};

DecodedMap* decodedMaps;
int decodedMapCount;
int decodedMapCapacity;

const char* const tooManyMaps = "too many maps";

bool sameFile(const DecodedMap& entry, const struct stat& info)
{
    return entry.device == info.st_dev && entry.inode == info.st_ino && entry.size == info.st_size &&
           entry.modified.tv_sec == info.st_mtim.tv_sec && entry.modified.tv_nsec == info.st_mtim.tv_nsec;
}

DecodedMap& addDecodedMap(const struct stat& info)
{
    growTable(decodedMaps, decodedMapCount, decodedMapCapacity, 64);
    DecodedMap& entry = decodedMaps[decodedMapCount++];
    entry.device = info.st_dev;
    entry.inode = info.st_ino;
    entry.size = info.st_size;
    entry.modified = info.st_mtim;
    entry.picture = -1;
    entry.reason = nullptr;
    return entry;
}

uint64_t pixelHash(const MapImage& image)
{
    uint64_t hash = 14695981039346656037ull;  // FNV-1a over the pixels
    for (uint32_t pixel : image.pixels) hash = (hash ^ pixel) * 1099511628211ull;
    return hash;
}

// The picture holding `image`'s pixels: one decoded before with the same pixels (then
// `image` is freed and its memory given back), or `image` as a new one.
int shareOrKeep(MapImage* image, const char* path)
{
    const uint64_t hash = pixelHash(*image);
    for (int i = 0; i < pictureCount; i++)
        if (pictures[i].hash == hash &&
            std::memcmp(pictures[i].image->pixels, image->pixels, sizeof image->pixels) == 0) {
            std::free(image);
            refundMemory(sizeof(MapImage));
            return i;
        }
    growTable(pictures, pictureCount, pictureCapacity, 64);
    const size_t length = std::strlen(path);
    char* kept = static_cast<char*>(allocateOrExit(length + 1));
    std::memcpy(kept, path, length + 1);
    pictures[pictureCount] = Picture{image, kept, hash, false};
    return pictureCount++;
}

// The decoded map of the file open on `fd` with `format`: from the store when that
// file was read before, else read now and kept, success or failure. The file read
// is the one open on `fd`, never the name again; the descriptor is closed. A file
// whose picture would pass the run's memory budget is not read: it fails with the
// reason "too many maps".
const DecodedMap& decodeOnce(int fd, const char* path, MapFormat format)
{
    static DecodedMap unreadable;
    struct stat info;
    if (fstat(fd, &info) != 0) {
        close(fd);
        unreadable = DecodedMap{};
        unreadable.picture = -1;
        unreadable.reason = "vanished while it was read";
        return unreadable;
    }
    for (int i = 0; i < decodedMapCount; i++)
        if (sameFile(decodedMaps[i], info)) {
            close(fd);
            return decodedMaps[i];
        }
    DecodedMap& entry = addDecodedMap(info);
    if (!chargeMemory(sizeof(MapImage))) {
        close(fd);
        entry.reason = tooManyMaps;
        return entry;
    }
    auto* image = static_cast<MapImage*>(std::malloc(sizeof(MapImage)));
    if (!image) {
        close(fd);
        refundMemory(sizeof(MapImage));
        entry.reason = "out of memory";
        return entry;
    }
    mapReadReason = nullptr;
    maxRawPictureBytes = confineMaps ? confinedRawPictureBytes : 0;
    mapDecodeCount++;
    if (readMapOpenFile(format, fd, *image)) {
        entry.picture = shareOrKeep(image, path);
    } else {
        std::free(image);
        refundMemory(sizeof(MapImage));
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

// Looks `name` up in every place in order; true, with the path in `found` and the
// file open on `opened`, at the first place that has it. `linkOutside` is set when a place had it only through
// a link leading out of itself.
bool findName(const char* name, char* found, size_t size, int& opened, bool& linkOutside)
{
    for (int place = 0; place < mapPlaceCount(); place++) {
        PlaceLookup lookup = findInPlace(place, name, found, size, &opened);
        if (lookup == lookupFound) return true;
        if (lookup == lookupOutside) linkOutside = true;
    }
    return false;
}

// Looks for the stem of `name` (the name without its extension) with every other
// map extension, place by place and in each place in the order of mapFormats.
// Returns the format of the file found (open on `opened`), or nullptr.
const MapFormatRow* findByStem(const char* name, char* found, size_t size, int& opened, bool& linkOutside)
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
                PlaceLookup lookup = findInPlace(place, candidate, found, size, &opened);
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

namespace {

// Decodes the file at `path`, open on `opened` (once per run; the descriptor is
// closed), and prints the result line, and the line naming the file found under
// another extension or the reason it failed. With `withGradient` the bump map's
// gradient map is charged to the memory budget as well, once per picture.
MapImage* decodeAndReport(const char* path, int opened, const MapFormatRow& format, bool byStem, bool withGradient)
{
    const DecodedMap& decoded = decodeOnce(opened, path, format.format);
    MapImage* image = decoded.picture >= 0 ? pictures[decoded.picture].image : nullptr;
    const char* reason = decoded.reason;
    if (image && withGradient && !pictures[decoded.picture].gradientCharged) {
        if (chargeMemory(sizeof(MapImage))) {
            pictures[decoded.picture].gradientCharged = true;
        } else {
            image = nullptr;
            reason = tooManyMaps;
        }
    }
    std::fputs(image ? loadedLine : failedLine, stdout);
    // On failure the reason line names the file, whatever its extension.
    if (byStem && image) {
        std::fputs("     found as ", stdout);
        putPrintable(lastComponent(path), stdout);
        std::fputs("\n", stdout);
    }
    if (!image) {
        std::fputs("     ", stdout);
        putPrintable(path, stdout);
        if (reason) {
            std::fputs(": ", stdout);
            putPrintable(reason, stdout);
            std::fputs("\n", stdout);
        } else {
            std::printf(": not readable as %s\n", format.title);
        }
    }
    return image;
}

}  // namespace

int loadMapFile(const char* path, MapImage& image)
{
    const MapFormatRow* format = mapFormatRow(mapFormatOf(path));
    if (!format) {
        std::fputs(failedLine, stdout);
        printNoReader();
        return 0;
    }
    const int opened = openRegularFile(path);
    if (opened < 0) {
        std::fputs(failedLine, stdout);
        std::fputs("     ", stdout);
        putPrintable(path, stdout);
        std::fputs(opened == notRegularFile ? ": not a regular file\n" : ": cannot be opened\n", stdout);
        return 0;
    }
    const MapImage* decoded = decodeAndReport(path, opened, *format, false, false);
    if (!decoded) return 0;
    std::memcpy(&image, decoded, sizeof image);
    return 1;
}

MapImage* loadSharedMapImage(const char* name, bool withGradient)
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
    int opened = -1;
    if (findName(name, path, sizeof path, opened, linkOutside)) {
        format = mapFormatRow(mapFormatOf(name));
        if (!format) {
            close(opened);
            std::fputs(failedLine, stdout);
            printNoReader();
            return nullptr;
        }
    } else {
        format = findByStem(name, path, sizeof path, opened, linkOutside);
        if (!format) {
            std::fputs(failedLine, stdout);
            printNotFound(linkOutside);
            return nullptr;
        }
        byStem = true;
    }
    return decodeAndReport(path, opened, *format, byStem, withGradient);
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
    for (int i = 0; i < pictureCount; i++)
        if (pictures[i].image == image) return pictures[i].path;
    return nullptr;
}

void releaseDecodedMaps()
{
    for (int i = 0; i < pictureCount; i++) {
        std::free(pictures[i].image);
        std::free(pictures[i].path);
    }
    std::free(pictures);
    pictures = nullptr;
    pictureCount = 0;
    pictureCapacity = 0;
    std::free(decodedMaps);
    decodedMaps = nullptr;
    decodedMapCount = 0;
    decodedMapCapacity = 0;
}
