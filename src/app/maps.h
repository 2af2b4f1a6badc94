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
// Each material's maps point into the shared decoded-map store (image/image.h);
// bump maps into gradient maps made once per decoded image. A texture or bump map
// that fails clears its flag; a reflection map that fails keeps it, with no map,
// until loadEngineReflectionMap (called after this) hands it the engine's map.
void loadMaterialMaps();
void loadEngineReflectionMap();
// Drops every material map, the gradient maps and the decoded-map store.
void releaseMaterialMaps();
void makeBumpGradients(MapImage& bump);

// The engine reflection map used when "reflect.bmp" does not load: a grey disc,
// 255 at the centre falling smoothly to 64 at radius 128 and 64 beyond, so
// reflection-mapped faces stay visible and shaded.
void fillNeutralReflectionMap(MapImage& map);
