// Finding map files on this system. Scene files and the configuration name files
// the DOS way: any letter case, backslashes between directories. Used by the image
// front end (image/image.cpp); reads the search directories and the scene directory,
// and owns the confinement switch.
#pragma once
#include <cstddef>
#include <cstdint>

// When set, maps are looked up only in the search directories and the scene's
// directory (not the current directory), a name that is absolute or has a ".."
// component is refused, and a file or directory reached through a symbolic link
// must still lie inside the place it was looked up in. Off by default: old scenes
// name their maps through ".." and absolute paths.
extern bool confineMaps;

// While on, each directory listed to match a name without regard to case is kept
// and searched again without being read again; off drops them. For a batch of
// lookups during which the directories do not change (the material maps).
void keepDirectoryListings(bool keep);
// The kept listings compared with a folder's path while finding its listing, since
// the program started: the work of that search, which stays near one per lookup.
extern uint64_t listingProbeCount;

// Joins `directory` (nullptr or "" for the current directory) and `name` with "/",
// leaving the "/" out when the directory already ends with one; every backslash
// becomes "/". Returns 0 when the result does not fit in `size` bytes.
int joinMapPath(const char* directory, const char* name, char* path, size_t size);

// Finds `name` in `directory`: first the joined path as it is, then with each path
// component matched without regard to ASCII letter case (an exact component wins;
// among several case variants the one first in byte order). Writes the path of a
// regular file that opens into `found` and returns 1, or returns 0.
int findInDirectory(const char* directory, const char* name, char* found, size_t size);

// The places a map is looked up in, in search order: the current directory, each
// search directory, then the scene's directory (when it is another one). With
// confineMaps: the search directories, then the scene's directory, which is the
// current directory when the scene path has none. A place is a directory as
// written (nullptr for the current directory).
int mapPlaceCount();
const char* mapPlace(int place);

// What looking a name up in one place gave.
enum PlaceLookup {
    lookupFound,
    lookupMissing,
    lookupOutside,  // confined: only found through a link leading out of the place
};

// Finds `name` in `place` (findInDirectory, with the confinement checks when
// confineMaps is set). On lookupFound `found` holds the path and, when `opened` is
// given, *opened a descriptor open on the file found (the caller closes it): the
// file the checks passed, which a reader should read rather than open the path again.
PlaceLookup findInPlace(int place, const char* name, char* found, size_t size, int* opened = nullptr);

// True when `name` is absolute or has a ".." component (either separator).
bool nameLeavesFolder(const char* name);

// Searches every place in order. Writes the first path found into `found` and
// returns 1, or returns 0.
int findMapFile(const char* name, char* found, size_t size);

// setSceneDirectory, declared in image/image.h, is defined here as well.
