// Filling the start-up images the fillers sample: the light table and the
// engine's reflection map (render/sampled.h), every material's maps (bump maps
// turned into gradient maps); and the map search directories read from
// "vorantix.cfg". Run once by the start-up sequence.
#pragma once

#include <cstddef>

#include "image/mapimage.h"

void buildLightTable();
void readConfiguration();
// Each material's maps point into the shared decoded-map store (image/image.h);
// bump maps into gradient maps made once per decoded image. A texture or bump map
// that fails clears its flag; a reflection map that fails keeps it, with no map,
// until loadEngineReflectionMap (called after this) hands it the engine's map.
void loadMaterialMaps();
// "reflect.bmp", looked for where every map is; when none of those places has it,
// the engine's own copy (findEngineFile) is read instead.
void loadEngineReflectionMap();
// The engine's own files, looked for relative to the program's folder: beside
// installed programs in the data folder (bin/../share/vorantix), then, for
// programs run from their build folder in the source tree (build/<kind>/), the
// source tree's demo/. Writes the path of the first regular file found.
bool findEngineFile(const char* name, char* path, size_t size);
// Drops every material map, the gradient maps and the decoded-map store.
void releaseMaterialMaps();
void makeBumpGradients(MapImage& bump);

// The engine reflection map used when "reflect.bmp" does not load: a grey disc,
// 255 at the centre falling smoothly to 64 at radius 128 and 64 beyond, so
// reflection-mapped faces stay visible and shaded.
void fillNeutralReflectionMap(MapImage& map);
