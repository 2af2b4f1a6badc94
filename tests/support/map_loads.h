// Map loads through the front end as the search tests make them: one-pixel files of
// each format in a chosen colour, a load with its printed lines and first pixel, the
// search directories, and the result lines the front end prints.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "image/format_builders.h"
#include "image/image.h"

inline const std::string loaded = "     Loading suxxxesfully performed\n";
inline const std::string failed = "     Loading failed!!!!!!!!\n";

// The reason line of a name found nowhere, in `places`; `note` goes before the end.
inline std::string notFoundIn(const std::string& places, const std::string& note = "")
{
    return "     not found in " + places + " (in any letter case, with any map extension)" + note + "\n";
}

// One-pixel files of each format in a given colour (GIF and CEL: by palette).
inline Bytes bmpOf(uint32_t colour)
{
    return bmpFile(1, 1, 24, {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), 0});
}
inline Bytes tgaOf(uint32_t colour)
{
    return tgaFile({2, 1, 1, 24}, {}, {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)});
}
inline Bytes gifOf(int index)
{
    return gifFile(1, 1, 2, gifStream(2, {gifClear, index, gifEnd}));
}
inline Bytes celOf(uint8_t red)
{
    return celFile(1, 1, {red, 0, 0}, {0});
}

struct Load {
    int result;
    std::string output;  // what the load printed
    uint32_t pixel;      // the map's first pixel
};

inline Load load(const std::string& name)
{
    auto map = newMap();
    testing::internal::CaptureStdout();
    int result = loadMapImage(name.c_str(), *map);
    return Load{result, testing::internal::GetCapturedStdout(), at(*map, 0, 0)};
}

inline void addSearchDirectory(const std::string& directory)
{
    std::snprintf(searchDirectories[searchDirectoryCount++], searchDirectorySize, "%s", directory.c_str());
}
