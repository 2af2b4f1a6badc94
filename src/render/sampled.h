// The start-up images the fillers sample besides each material's own maps: the
// light table and the engine's reflection map. Filled once at start-up by the
// application driver (app/maps.h), read by the renderer every frame.
#pragma once

#include "image/mapimage.h"

extern MapImage* LightTable;
extern MapImage* engineReflectionMap;
