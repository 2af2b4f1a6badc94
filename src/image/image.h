// The image reader front end: finds a map file in the current directory, the
// search directories and the scene's own directory and reads it, by its extension,
// into a 256 x 256 MapImage. The search directories are written by app/maps
// (readConfiguration); the scene directory by the programs at start-up.
#pragma once

#include "image/mapimage.h"

// Search directories from the configuration file, in search order.
constexpr int maxSearchDirectories = 32;
constexpr int searchDirectorySize = 128;  // at most 127 characters and the NUL
extern char searchDirectories[maxSearchDirectories][searchDirectorySize];
extern int searchDirectoryCount;

// Reads `name` into `image`; prints the result line. Returns 1 on success, 0 on failure.
int loadMapImage(const char* name, MapImage& image);

// Remembers the directory of the scene file at `scenePath`, searched after every
// other place. A path without a directory part (or nullptr) clears it.
void setSceneDirectory(const char* scenePath);
