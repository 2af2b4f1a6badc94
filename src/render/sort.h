// The far-to-near depth sort of depthList. Reorders depthList[0 ..
// visibleFaceCount - 1] in place after culling; the drawing reads the order.
#pragma once
#include <cstdint>

// Descending quicksort of depthList[first..last] (both inclusive) on key.
void sortDepthList(int32_t first, int32_t last);

// The sort keeps the ranges still to be sorted on a fixed stack of this many
// entries. While they fit, the result is exactly that of the plain recursive
// quicksort (same partitions, same order of equal keys); a list so degenerate
// that they would not fit has its current range finished by a heap sort, still
// descending, instead of overflowing anything.
constexpr int32_t sortStackCapacity = 128;
// The same sort with a stack of `capacity` entries (1 to sortStackCapacity).
void sortDepthListWithStack(int32_t first, int32_t last, int32_t capacity);
