// The bands of the banded drawing: while the faces are culled, slice by slice,
// each slice adds what its faces will cost to draw to a histogram of the
// screen's rows; the bands are then cut so that the dearest band costs as
// little as it can, so that a scene crowded into a few rows still keeps every
// worker busy. A face's set-up is paid again by every band it meets (each
// prepares the polygon and walks its edges from the top), so a cut through
// crowded rows costs the set-up of every face it crosses, and the cutting
// counts that. There are a few more culling slices than workers, so that a
// worker the system runs late leaves its share to the others, and one band
// per worker. Only the work is balanced this way: every pixel comes out the
// same wherever the bands are cut.
#pragma once
#include <cstdint>

#include "platform/platform.h"

// The histogram's rows are grouped into this many buckets, whatever the height.
constexpr int32_t costBuckets = 256;

// Culling slices per worker, and bands. A band more than the workers would
// make every band thinner, and each face is set up again in every band it
// meets: on real scenes that costs more than the balance it buys.
constexpr int32_t slicesPerWorker = 2;
constexpr int32_t bandsPerWorker = 1;
constexpr int32_t maxBands = slicesPerWorker * maxWorkers;

// The number of culling slices, and of bands, for `workers` workers.
inline int32_t slicesFor(int32_t workers)
{
    return slicesPerWorker * workers;
}
inline int32_t bandsFor(int32_t workers)
{
    return bandsPerWorker * workers;
}

// One slice's histogram: the per-row cost of the faces that start in each
// bucket less that of the faces that end there (summed up from the top, the
// cost of one row of the bucket), the number of faces whose first row is in
// each bucket, and the number whose last row is.
// The most rows a screen has that rowBand (render/state.h) can give a band: rows of at
// most 16 bits.
constexpr int32_t maxBandRows = 65536;

struct alignas(64) RowCosts {  // lines of its own: slices are culled side by side
    int32_t perRow[costBuckets + 1];
    int32_t starts[costBuckets];
    int32_t ends[costBuckets];
};

// Clears one slice's histogram (at the start of its culling).
void clearRowCosts(RowCosts& costs);
// Adds a face drawing rows first .. end - 1 (within 0 .. height) and `columns`
// columns wide.
void addFaceCost(RowCosts& costs, int32_t first, int32_t end, int32_t columns, int32_t height);
// Cuts `height` rows (at most maxBandRows) into at most `bands` bands from the
// histograms of slices 0 .. slices - 1, the dearest band as cheap as the
// buckets allow, and fills rowBand.
void cutBands(int32_t slices, int32_t bands, int32_t height);
// The same in two steps, so that the first can run on the workers: the
// slices' histograms added up in part `part` of `costParts` runs of buckets
// (the parts side by side), then the bands cut from the sums.
constexpr int32_t costParts = 8;
void addSliceCosts(int32_t slices, int32_t part);
// What every row costs besides its faces (clearing and presenting it in its
// band), in the units of addFaceCost; set before the cut.
extern int64_t bandRowCost;
void cutBandsFromSums(int32_t bands, int32_t height);
// What the cut counted for each band's faces, besides its rows' own cost.
extern int64_t bandFaceCost[maxBands];
// The cost of a row's 16 columns learnt from the bands' times: the least
// squares fit of each band's time as what its rows (16 columns each, in
// rowUnits) and its faces (faceUnits) cost, moved an eighth of the way from
// `current` towards the ratio of the two (at most to half or twice it), within
// minRowCost .. maxRowCost; `current` when the bands cannot tell them apart.
// Bands of no time are left out.
constexpr double minRowCost = 0.5, maxRowCost = 64;
double fitRowCost(const int64_t* rowUnits, const int64_t* faceUnits, const int64_t* times, int32_t count,
                  double current);
