// Start-up images the fillers sample: the light table, every material's maps
// (bump maps turned into gradient maps), the engine's reflection map; and the
// map search directories read from "vorantix.cfg". Written once by the start-up
// sequence (app/), read by the renderer (render/) every frame.
#pragma once

#include "image/mapimage.h"

extern MapImage* LightTable;
extern MapImage* engineReflectionMap;

void buildLightTable();
void readConfiguration();
void loadMaterialMaps();
void loadEngineReflectionMap();
void makeBumpGradients(MapImage& bump);

// The engine reflection map used when "reflect.bmp" does not load: a grey disc,
// 255 at the centre falling smoothly to 64 at radius 128 and 64 beyond, so
// reflection-mapped faces stay visible and shaded.
void fillNeutralReflectionMap(MapImage& map);
