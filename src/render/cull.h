// Visibility culling into depthList and the far-to-near depth sort.
#pragma once
#include <cstdint>

void cullFaces();
// Descending quicksort of depthList[first..last] (both inclusive) on key.
void sortDepthList(int32_t first, int32_t last);
