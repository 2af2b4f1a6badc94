// The image reader front end: finds a map file in the current directory, the
// search directories and the scene's own directory (or, failing that, a file of
// the same stem with another map extension) and reads it, by its extension, into
// a 256 x 256 MapImage. Each file found is decoded once per run and the result is
// shared by every map that names it. The search directories are written by
// app/maps (readConfiguration); the scene directory by the programs at start-up.
#pragma once
#include <cstdio>

#include "image/mapimage.h"

// Search directories from the configuration file, in search order.
constexpr int maxSearchDirectories = 32;
constexpr int searchDirectorySize = 128;  // at most 127 characters and the NUL
extern char searchDirectories[maxSearchDirectories][searchDirectorySize];
extern int searchDirectoryCount;

// Reads `name` into `image`; prints the result line, and after it one line saying
// which file was used when it was found under another extension, or why the load
// failed. Returns 1 on success, 0 on failure.
int loadMapImage(const char* name, MapImage& image);

// Reads the map file at `path` itself, with no search and no confinement (the
// engine's own files, which the program finds, never a name from a scene), with
// the same result and reason lines. Returns 1 on success, 0 on failure.
int loadMapFile(const char* path, MapImage& image);

// The same search and lines, but the map is the decoded-map store's own copy,
// shared with every other load of the same file, and of any file that decodes to the
// same pixels: it must not be written or freed. Returns nullptr on failure. A file that
// failed once fails again without being read. Each picture kept is charged to the
// run's memory budget (base/memory.h), and with `withGradient` the gradient map the
// caller makes from it as well (once per picture); a map past the budget fails with
// the reason "too many maps".
MapImage* loadSharedMapImage(const char* name, bool withGradient = false);

// The path of the file the store first decoded into `image` (a pointer loadSharedMapImage
// returned; files of the same pixels share one), or nullptr for an image that is not
// the store's.
const char* decodedMapPath(const MapImage* image);

// Frees every map in the store; pointers from loadSharedMapImage die with it.
void releaseDecodedMaps();

// Files decoded (read by a reader) since the program started.
extern int mapDecodeCount;

// Writes `text` to `out` with every byte outside printable ASCII (0x20 to 0x7E)
// shown as '?', as the scene reader prints names: a name may hold ESC or other
// control bytes that would otherwise reach the terminal raw.
void putPrintable(const char* text, FILE* out);

// Remembers the directory of the scene file at `scenePath`, searched after every
// other place. A path without a directory part (or nullptr) clears it.
void setSceneDirectory(const char* scenePath);
