// Start-up images the fillers sample: the light table, every material's maps
// (bump maps turned into gradient maps), the engine's reflection map; and the
// map search directories read from "vorantix.cfg".
#pragma once

#include "image/mapimage.h"

extern MapImage* LightTable;
extern MapImage* engineReflectionMap;

void buildLightTable();
void readConfiguration();
void loadMaterialMaps();
void loadEngineReflectionMap();
void makeBumpGradients(MapImage& bump);
