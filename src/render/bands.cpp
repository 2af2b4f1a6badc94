// The cost histograms and the band boundaries (see bands.h).
#include "render/bands.h"

RowCosts sliceRowCosts[maxBands];
int32_t bandRows[maxBands + 1];
int32_t bandCount;

namespace {

// A face's set-up costs about as much as this many rows of its edges.
constexpr int32_t faceCost = 16;

int32_t bucketOf(int32_t row, int32_t height)
{
    return static_cast<int32_t>(static_cast<int64_t>(row) * costBuckets / height);
}

// The first row of bucket b.
int32_t bucketRow(int32_t b, int32_t height)
{
    return static_cast<int32_t>((static_cast<int64_t>(b) * height + costBuckets - 1) / costBuckets);
}

}  // namespace

void clearRowCosts(RowCosts& costs)
{
    for (int32_t b = 0; b <= costBuckets; ++b) costs.perRow[b] = costs.once[b] = 0;
}

void addFaceCost(RowCosts& costs, int32_t first, int32_t end, int32_t columns, int32_t height)
{
    if (end <= first || height <= 0) return;
    // A row costs its edge steps and its span, a run of pixels per 16 columns.
    const int32_t rowCost = 1 + (columns >> 4);
    const int32_t b = bucketOf(first, height);
    costs.perRow[b] += rowCost;
    costs.perRow[bucketOf(end, height)] -= rowCost;
    costs.once[b] += faceCost;
}

void cutBands(int32_t slices, int32_t bands, int32_t height)
{
    int64_t bucketCost[costBuckets];
    int64_t total = 0;
    int64_t perRow = 0;
    for (int32_t b = 0; b < costBuckets; ++b) {
        int64_t once = 0;
        for (int32_t k = 0; k < slices; ++k) {
            perRow += sliceRowCosts[k].perRow[b];
            once += sliceRowCosts[k].once[b];
        }
        const int64_t rows = bucketRow(b + 1, height) - bucketRow(b, height);
        // Every bucket costs a little, so that empty rows still get shared out.
        bucketCost[b] = perRow * rows + once + 1;
        total += bucketCost[b];
    }
    bandRows[0] = 0;
    int64_t sum = 0;
    int32_t b = 0;
    for (int32_t k = 1; k < bands; ++k) {
        const int64_t share = total * k / bands;
        while (b < costBuckets && sum + bucketCost[b] <= share) sum += bucketCost[b++];
        const int32_t row = bucketRow(b, height);
        bandRows[k] = row > bandRows[k - 1] ? row : bandRows[k - 1];
    }
    bandRows[bands] = height;
    bandCount = bands;
}
