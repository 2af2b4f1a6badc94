// Filling the start-up images the fillers sample: the light table and the
// engine's reflection map (render/sampled.h), every material's maps (bump maps
// turned into gradient maps); and the map search directories read from
// "vorantix.cfg". Run once by the start-up sequence.
#pragma once

#include "image/mapimage.h"

void buildLightTable();
void readConfiguration();
void loadMaterialMaps();
void loadEngineReflectionMap();
void makeBumpGradients(MapImage& bump);

// The engine reflection map used when "reflect.bmp" does not load: a grey disc,
// 255 at the centre falling smoothly to 64 at radius 128 and 64 beyond, so
// reflection-mapped faces stay visible and shaded.
void fillNeutralReflectionMap(MapImage& map);
