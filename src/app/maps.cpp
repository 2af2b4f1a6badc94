#include "app/maps.h"

MapImage* LightTable;
MapImage* engineReflectionMap;

void buildLightTable() {}
void readConfiguration() {}
void loadMaterialMaps() {}
void loadEngineReflectionMap() {}
void makeBumpGradients(MapImage&) {}
