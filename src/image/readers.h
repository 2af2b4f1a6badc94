// The map readers, BMP, CEL, GIF, TGA, JPEG and PNG, each reading one picture into
// a 256 x 256 MapImage, and the choice of reader by a file name's extension. Called
// by the front end (image/image.cpp) with a path, and by tests and fuzz targets with
// bytes in memory. Each returns 1 and fills all 65536 pixels on success; on failure
// it returns 0, sets mapReadReason and leaves the image untouched. No reader ends
// the program: a buffer it cannot allocate fails the read.
#pragma once
#include <cstddef>
#include <cstdint>

#include "image/mapimage.h"

// Why the last failed read failed, in a few words ("truncated", "picture too large:
// 20000 x 20000", "unsupported variant: ..."), or nullptr when the reader gave no
// reason. A static string, set by a reader just before it returns 0; the front end
// clears it before each read.
extern const char* mapReadReason;

// The formats a reader reads.
enum MapFormat { formatNone, formatBmp, formatCel, formatGif, formatTga, formatJpeg, formatPng };

struct ByteReader;

// One row per format: everything that names a format (the choice by extension, the
// search under another extension, the messages, the fuzz targets and their seed
// folders) reads it from here.
struct MapFormatRow {
    MapFormat format;
    const char* name;           // lower case: the fuzz target's and its input folders' name
    const char* title;          // in messages ("not readable as JPEG")
    const char* extensions[2];  // lower case, at most mapExtensionMax letters, in the order they are tried;
                                // the second may be null
    int (*decode)(ByteReader&, MapImage&);
};
// The rows in the order in which a map's stem is tried with other extensions when its
// own name is found nowhere: the formats that productions ship their maps in today
// first, then the old ones.
constexpr int32_t mapFormatCount = 6;
constexpr size_t mapExtensionMax = 4;
extern const MapFormatRow mapFormats[mapFormatCount];

// The row of `format`, or null for formatNone.
const MapFormatRow* mapFormatRow(MapFormat format);
// The row called `name` (its `name` field), or null.
const MapFormatRow* mapFormatNamed(const char* name);

// The reader a file name selects: its last characters one of a row's extensions, all
// lower case or all upper case ("Bmp" selects nothing). formatNone for any other name.
MapFormat mapFormatOf(const char* name);

// Reads the file at `path` with the reader of `format` (opened, read and closed
// within the call); formatNone fails with the reason "no reader for this file type".
// The file is seen through a fixed window, never held whole; uncompressed formats
// read only the rows the map takes.
int readMapFormat(MapFormat format, const char* path, MapImage& out);

// The reader of `format` on bytes in memory (as the entries below); formatNone fails
// as readMapFormat does.
int readMapMemory(MapFormat format, const uint8_t* data, size_t size, MapImage& out);

// Read a file's bytes already in memory. Nothing outside `data[0 .. size)` is read.
int readBmp(const uint8_t* data, size_t size, MapImage& out);
int readCel(const uint8_t* data, size_t size, MapImage& out);
int readGif(const uint8_t* data, size_t size, MapImage& out);
int readTga(const uint8_t* data, size_t size, MapImage& out);
int readJpeg(const uint8_t* data, size_t size, MapImage& out);
int readPng(const uint8_t* data, size_t size, MapImage& out);
