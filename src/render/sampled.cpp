/*
 * Holds the two shared image pointers, which start out null.
 */
#include "render/sampled.h"

MapImage* LightTable;
MapImage* engineReflectionMap;
