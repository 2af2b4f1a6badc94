// The four map readers, BMP, CEL, GIF and TGA, each reading one picture into a
// 256 x 256 MapImage. Called by the front end (image/image.cpp) with a path, and by
// tests and fuzz targets with bytes in memory. Each returns 1 and fills all 65536
// pixels on success; on failure it returns 0 and leaves the image untouched.
#pragma once
#include <cstddef>
#include <cstdint>

#include "image/mapimage.h"

// Why the last failed read failed, in a few words ("truncated", "unsupported
// variant: ..."), or nullptr when the reader gave no reason. A static string, set
// by a reader just before it returns 0; the front end clears it before each read.
extern const char* mapReadReason;

// Read the file at `path` (opened, read whole and closed within the call).
int readBmp(const char* path, MapImage& out);
int readCel(const char* path, MapImage& out);
int readGif(const char* path, MapImage& out);
int readTga(const char* path, MapImage& out);

// Read a file's bytes already in memory. Nothing outside `data[0 .. size)` is read.
int readBmp(const uint8_t* data, size_t size, MapImage& out);
int readCel(const uint8_t* data, size_t size, MapImage& out);
int readGif(const uint8_t* data, size_t size, MapImage& out);
int readTga(const uint8_t* data, size_t size, MapImage& out);
