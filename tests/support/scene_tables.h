// Room in every scene table for a test that fills records by hand instead of loading a
// file (the reader grows the tables as it goes; a test writes the entries directly).
#pragma once
#include <cstdint>

#include "scene/scene.h"

inline void reserveSceneTables(int32_t entries = 64)
{
    reserveObject(entries - 1);
    reserveMaterial(entries - 1);
    reserveCamera(entries - 1);
    reserveNode(entries - 1);
}
