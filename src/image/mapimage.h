// The 256 x 256 map image shared by every map, the light table and the engine's
// reflection map: unsigned 32-bit pixels 0x00RRGGBB, index row * 256 + column.
// Lookups wrap modulo 256 in both directions.
#pragma once
#include <cstdint>

constexpr int mapSize = 256;
constexpr int mapPixels = mapSize * mapSize;

struct MapImage {
    uint32_t pixels[mapPixels];
};
