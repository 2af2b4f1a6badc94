// Finding map files on this system. Scene files and the configuration name files
// the DOS way: any letter case, backslashes between directories. Used by the image
// front end (image/image.cpp); reads the search directories and the scene directory.
#pragma once
#include <cstddef>

// Joins `directory` (nullptr or "" for the current directory) and `name` with "/",
// leaving the "/" out when the directory already ends with one; every backslash
// becomes "/". Returns 0 when the result does not fit in `size` bytes.
int joinMapPath(const char* directory, const char* name, char* path, size_t size);

// Finds `name` in `directory`: first the joined path as it is, then with each path
// component matched without regard to ASCII letter case (an exact component wins;
// among several case variants the one first in byte order). Writes the path of a
// regular file that opens into `found` and returns 1, or returns 0.
int findInDirectory(const char* directory, const char* name, char* found, size_t size);

// Searches the current directory, each search directory in order, then the scene's
// directory. Writes the first path found into `found` and returns 1, or returns 0.
int findMapFile(const char* name, char* found, size_t size);
