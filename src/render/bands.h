// The bands of the banded drawing: while the faces are culled, slice by slice,
// each slice adds what its faces will cost to draw to a histogram of the
// screen's rows; the bands are then cut where each holds an equal share of the
// frame's cost, so that a scene crowded into a few rows still keeps every
// worker busy. There are a few more slices and bands than workers, so that a
// worker the system runs late leaves its share to the others. Only the work is
// balanced this way: every pixel comes out the same wherever the bands are cut.
#pragma once
#include <cstdint>

#include "platform/platform.h"

// The histogram's rows are grouped into this many buckets, whatever the height.
constexpr int32_t costBuckets = 256;

// Culling slices and bands per worker.
constexpr int32_t itemsPerWorker = 2;
constexpr int32_t maxBands = itemsPerWorker * maxWorkers;

// The number of culling slices, and of bands, for `workers` workers.
inline int32_t bandsFor(int32_t workers)
{
    return itemsPerWorker * workers;
}

// One slice's histogram: the per-row cost of the faces that start in each
// bucket less that of the faces that end there (summed up from the top, the
// cost of one row of the bucket), and the faces' fixed costs by their first
// bucket.
struct alignas(64) RowCosts {  // lines of its own: slices are culled side by side
    int32_t perRow[costBuckets + 1];
    int32_t once[costBuckets + 1];
};
extern RowCosts sliceRowCosts[maxBands];

// Band k (of bandCount) is rows bandRows[k] .. bandRows[k + 1] - 1.
extern int32_t bandRows[maxBands + 1];
extern int32_t bandCount;

// Clears one slice's histogram (at the start of its culling).
void clearRowCosts(RowCosts& costs);
// Adds a face drawing rows first .. end - 1 (within 0 .. height) and `columns`
// columns wide.
void addFaceCost(RowCosts& costs, int32_t first, int32_t end, int32_t columns, int32_t height);
// Cuts `height` rows into `bands` bands of equal cost from the histograms of
// slices 0 .. slices - 1.
void cutBands(int32_t slices, int32_t bands, int32_t height);
