// The image reader front end: finds a map file in the current directory and the
// search directories and reads it, by its extension, into a 256 x 256 MapImage.
#pragma once

#include "image/mapimage.h"

// Search directories from the configuration file, in search order.
constexpr int maxSearchDirectories = 32;
constexpr int searchDirectorySize = 128;  // at most 127 characters and the NUL
extern char searchDirectories[maxSearchDirectories][searchDirectorySize];
extern int searchDirectoryCount;

// Reads `name` into `image`; prints the result line. Returns 1 on success, 0 on failure.
int loadMapImage(const char* name, MapImage& image);
