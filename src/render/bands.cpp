// The cost histograms and the band boundaries (see bands.h).
#include "render/bands.h"
#include "render/state.h"

#include <cstring>

namespace {

// A face's set-up costs about as much as this many rows of its edges; every
// band the face meets pays it.
constexpr int64_t faceCost = 128;

// Rounds of the search for the cheapest dearest band: each halves the range
// between a cost that is too low and one that is enough, until that range is
// this many-th of the cost or less (finer than the buckets make the bands).
constexpr int32_t searchRounds = 12;
constexpr int64_t searchPrecision = 64;

int32_t bucketOf(int32_t row, int32_t height)
{
    return static_cast<int32_t>(static_cast<int64_t>(row) * costBuckets / height);
}

// The first row of bucket b.
int32_t bucketRow(int32_t b, int32_t height)
{
    return static_cast<int32_t>((static_cast<int64_t>(b) * height + costBuckets - 1) / costBuckets);
}

// The frame's histogram summed over the slices, as running totals from the
// top: rowsBefore[b] the cost of the rows of buckets 0 .. b - 1, startsBefore[b]
// the faces that start in them and endsBefore[b] those that end in them.
struct CostTotals {
    int64_t rowsBefore[costBuckets + 1];
    int32_t startsBefore[costBuckets + 1];
    int32_t endsBefore[costBuckets + 1];
};

// Buckets b0 .. b1 - 1 as one band: their rows, and the set-up of every face
// that meets them (started before b1 and not ended before b0).
int64_t bandCost(const CostTotals& t, int32_t b0, int32_t b1)
{
    return t.rowsBefore[b1] - t.rowsBefore[b0] + faceCost * (t.startsBefore[b1] - t.endsBefore[b0]);
}

// Cuts bands from the top, each as long as it costs at most `limit` (and at
// least one bucket); returns how many it took, or stops as soon as that is
// more than `most`. With `rows`, the bands' first rows are stored there. A
// band's cost grows with its end, so the end is searched by halves.
int32_t cutAt(const CostTotals& t, int64_t limit, int32_t* rows, int32_t height, int32_t most = costBuckets,
              int32_t* buckets = nullptr)
{
    int32_t count = 0;
    for (int32_t b0 = 0; b0 < costBuckets && count <= most;) {
        int32_t b1 = b0 + 1, last = costBuckets;
        while (b1 < last) {
            const int32_t mid = (b1 + last + 1) / 2;
            if (bandCost(t, b0, mid) <= limit)
                b1 = mid;
            else
                last = mid - 1;
        }
        if (rows) rows[count] = bucketRow(b0, height);
        if (buckets) buckets[count] = b0;
        ++count;
        b0 = b1;
    }
    return count;
}

CostTotals totals;

}  // namespace

int64_t bandRowCost;
int64_t bandFaceCost[maxBands];

namespace {

// The slices' histograms added up bucket by bucket. The last per-row entry,
// where faces reaching the bottom end, is never read.
int32_t summedPerRow[costBuckets], summedStarts[costBuckets], summedEnds[costBuckets];

}  // namespace

void clearRowCosts(RowCosts& costs)
{
    for (int32_t b = 0; b <= costBuckets; ++b) costs.perRow[b] = 0;
    for (int32_t b = 0; b < costBuckets; ++b) costs.starts[b] = costs.ends[b] = 0;
}

void addFaceCost(RowCosts& costs, int32_t first, int32_t end, int32_t columns, int32_t height)
{
    if (end <= first || height <= 0) return;
    // A row costs its edge steps and its span, a run of pixels per 16 columns.
    const int32_t rowCost = 1 + (columns >> 4);
    const int32_t b = bucketOf(first, height);
    costs.perRow[b] += rowCost;
    costs.perRow[bucketOf(end, height)] -= rowCost;
    costs.starts[b] += 1;
    costs.ends[bucketOf(end - 1, height)] += 1;
}

void addSliceCosts(int32_t slices, int32_t part)
{
    // Loops of a whole number of vectors, which the compiler vectorises.
    constexpr int32_t partBuckets = costBuckets / costParts;
    static_assert(partBuckets * costParts == costBuckets && partBuckets % 4 == 0);
    const int32_t first = part * partBuckets;
    int32_t perRow[partBuckets] = {}, starts[partBuckets] = {}, ends[partBuckets] = {};
    for (int32_t k = 0; k < slices; ++k) {
        const RowCosts& c = sliceRowCosts[k];
        for (int32_t b = 0; b < partBuckets; ++b) perRow[b] += c.perRow[first + b];
        for (int32_t b = 0; b < partBuckets; ++b) starts[b] += c.starts[first + b];
        for (int32_t b = 0; b < partBuckets; ++b) ends[b] += c.ends[first + b];
    }
    std::memcpy(summedPerRow + first, perRow, sizeof perRow);
    std::memcpy(summedStarts + first, starts, sizeof starts);
    std::memcpy(summedEnds + first, ends, sizeof ends);
}

double fitRowCost(const int64_t* rowUnits, const int64_t* faceUnits, const int64_t* times, int32_t count,
                  double current)
{
    // Least squares of time = a * rows + b * faces over the bands.
    double rr = 0, rf = 0, ff = 0, rt = 0, ft = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (times[k] <= 0) continue;
        const double r = static_cast<double>(rowUnits[k]), f = static_cast<double>(faceUnits[k]);
        const double t = static_cast<double>(times[k]);
        rr += r * r;
        rf += r * f;
        ff += f * f;
        rt += r * t;
        ft += f * t;
    }
    const double det = rr * ff - rf * rf;
    // Bands all of one mix of rows and faces tell the two apart badly.
    if (!(det > 1e-6 * rr * ff)) return current;
    const double a = (rt * ff - ft * rf) / det, b = (ft * rr - rt * rf) / det;
    if (!(a > 0 && b > 0)) return current;
    double ratio = a / b;
    // One frame moves the cost by an eighth of the way, and at most halves or
    // doubles what it moves towards: a thread the system stopped in the middle
    // of its band makes a wild point.
    if (current > 0) ratio = ratio < current / 2 ? current / 2 : ratio > current * 2 ? current * 2 : ratio;
    double next = current + (ratio - current) / 8;
    if (next < minRowCost) next = minRowCost;
    if (next > maxRowCost) next = maxRowCost;
    return next;
}

void cutBands(int32_t slices, int32_t bands, int32_t height)
{
    for (int32_t part = 0; part < costParts; ++part) addSliceCosts(slices, part);
    cutBandsFromSums(bands, height);
}

void cutBandsFromSums(int32_t bands, int32_t height)
{
    if (bands < 1) bands = 1;
    if (bands > maxBands) bands = maxBands;
    const int32_t* perRow = summedPerRow;
    const int32_t* starts = summedStarts;
    const int32_t* ends = summedEnds;
    // Summed from the top.
    totals.rowsBefore[0] = 0;
    totals.startsBefore[0] = totals.endsBefore[0] = 0;
    int64_t running = 0;
    for (int32_t b = 0; b < costBuckets; ++b) {
        running += perRow[b];
        const int64_t rows = bucketRow(b + 1, height) - bucketRow(b, height);
        // Every bucket costs a little, so that empty rows still get shared out.
        totals.rowsBefore[b + 1] = totals.rowsBefore[b] + (running + bandRowCost) * rows + 1;
        totals.startsBefore[b + 1] = totals.startsBefore[b] + starts[b];
        totals.endsBefore[b + 1] = totals.endsBefore[b] + ends[b];
    }
    // The least limit that needs no more than `bands` bands lies between a
    // `bands`-th of the whole (too low, or just enough) and the whole, mostly
    // a little above the first: it is found in steps up from there that
    // double, and then by halves.
    int64_t enough = bandCost(totals, 0, costBuckets);
    int64_t tooLow = enough / bands - 1;
    for (int64_t step = enough / bands / 16 + 1; tooLow + step < enough; step *= 2) {
        if (cutAt(totals, tooLow + step, nullptr, height, bands) <= bands) {
            enough = tooLow + step;
            break;
        }
        tooLow += step;
    }
    for (int32_t round = 0; round < searchRounds && enough - tooLow > 1 + enough / searchPrecision; ++round) {
        const int64_t limit = tooLow + (enough - tooLow) / 2;
        if (cutAt(totals, limit, nullptr, height, bands) <= bands)
            enough = limit;
        else
            tooLow = limit;
    }
    int32_t firstBuckets[maxBands + 1];
    bandCount = cutAt(totals, enough, bandRows, height, costBuckets, firstBuckets);
    bandRows[bandCount] = height;
    firstBuckets[bandCount] = costBuckets;
    for (int32_t k = 0; k < bandCount; ++k) {
        // The band's cost less its rows' own and the little every bucket costs.
        const int32_t b0 = firstBuckets[k], b1 = firstBuckets[k + 1];
        bandFaceCost[k] = bandCost(totals, b0, b1) - bandRowCost * (bandRows[k + 1] - bandRows[k]) - (b1 - b0);
    }
    const int32_t rows = height < maxBandRows ? height : maxBandRows;
    for (int32_t k = 0; k < bandCount; ++k) {
        const int32_t first = bandRows[k] < rows ? bandRows[k] : rows;
        const int32_t end = bandRows[k + 1] < rows ? bandRows[k + 1] : rows;
        if (end > first) std::memset(rowBand + first, k, static_cast<size_t>(end - first));
    }
}
