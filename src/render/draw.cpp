// The order the sorted faces are drawn in: on one thread in runs whose face
// records and corners are fetched together, or with worker threads the sorted
// entries' bands marked and then each band drawn by one worker.
#include "render/draw.h"

#include <cstdint>

#include "platform/platform.h"
#include "render/bands.h"
#include "render/dispatch.h"
#include "render/local.h"
#include "render/render.h"
#include "render/screen.h"
#include "render/simd.h"
#include "render/state.h"

namespace {

// Sorted far to near, the faces and their corners are visited in no memory
// order, so they are fetched ahead of the copies below. The bands fetch the
// face record a few entries ahead, and the corners of one whose record has
// already arrived.
constexpr uint32_t faceLookahead = 8;
constexpr uint32_t cornerLookahead = 4;

// On one thread the entries are drawn in runs, and the lines of a whole run
// (the face record's, which never straddles two, and its corners') are
// fetched together just before the run is drawn: fetched in one burst their
// misses overlap, where fetches spread one face apart among the fills were
// measured to save nothing there.
constexpr uint32_t fetchRun = 32;

// A corner's record may straddle two lines: both are asked for (the same line twice
// when it lies in one).
void fetchCorner(uint32_t c)
{
    const FrameVertex* v = frameVertices + c;
    fetchLine(v);
    fetchLine(reinterpret_cast<const char*>(v + 1) - 1);
}

void prefetchRun(uint32_t first, uint32_t end)
{
    for (uint32_t e = first; e < end; ++e) {
        const RenderFace& face = renderFaces[depthList[e].face];
        fetchLine(&face);
        fetchCorner(face.corner0);
        fetchCorner(face.corner1);
        fetchCorner(face.corner2);
    }
}

// The bands of the sorted entries, made in slices on the workers: each entry's
// face's first and last band. A face without rows meets no band (it draws
// nothing): its first band is past every band.
uint32_t markSlices;

uint32_t markStart(int32_t slice)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(visibleFaceCount) * static_cast<uint32_t>(slice) / markSlices);
}

void markBandsJob(int32_t slice)
{
    const uint32_t end = markStart(slice + 1);
    for (uint32_t e = markStart(slice); e < end; ++e) {
        const FaceRows rows = faceRows[depthList[e].face];
        if (rows.first < rows.end) {
            depthFirstBand[e] = rowBand[rows.first];
            depthLastBand[e] = rowBand[rows.end - 1];
        } else {
            depthFirstBand[e] = maxBands - 1;
            depthLastBand[e] = 0;
        }
    }
}

// The entries that meet one band, in the sorted order: sixteen entries' bands
// are compared at a time, and the ones that meet come out one by one.
struct BandScan {
    I32x4 band;      // the band's index in every byte
    int32_t index;   // and as a number
    uint32_t base;   // the first entry of the sixteen in `meets`
    uint32_t meets;  // one bit per entry of those sixteen that meets the band
};

uint32_t meetingBits(const BandScan& scan, uint32_t base)
{
    if (base + 16 <= visibleFaceCount) {
        const I32x4 first = i32x4_load(depthFirstBand + base);
        const I32x4 last = i32x4_load(depthLastBand + base);
        // Band indices stay below 128, so the signed byte compares order them.
        const I32x4 outside = i32x4_or(i8x16_cmpgt(first, scan.band), i8x16_cmpgt(scan.band, last));
        return ~i8x16_signMask(outside) & 0xFFFFu;
    }
    uint32_t bits = 0;
    for (uint32_t e = base; e < visibleFaceCount; ++e)
        if (depthFirstBand[e] <= scan.index && depthLastBand[e] >= scan.index) bits |= 1u << (e - base);
    return bits;
}

// The next entry that meets the band, or visibleFaceCount when none is left.
uint32_t nextMeeting(BandScan& scan)
{
    while (scan.meets == 0) {
        scan.base += 16;
        if (scan.base >= visibleFaceCount) return visibleFaceCount;
        scan.meets = meetingBits(scan, scan.base);
    }
    const uint32_t e = scan.base + static_cast<uint32_t>(__builtin_ctz(scan.meets));
    scan.meets &= scan.meets - 1;
    return e;
}

// The faces that meet band `index`, in the sorted order. The scan runs a few
// faces ahead of the drawing, so that their records and corners are fetched
// while earlier faces are drawn.
void drawBandFaces(DrawBand& band, int32_t index)
{
    constexpr uint32_t ringSize = 8;  // a power of two, at least faceLookahead
    uint32_t ring[ringSize];
    uint32_t head = 0, tail = 0;
    BandScan scan{i8x16_splat(static_cast<int8_t>(index)), index, 0, 0};
    scan.meets = visibleFaceCount > 0 ? meetingBits(scan, 0) : 0;
    bool scanning = true;
    for (;;) {
        while (scanning && tail - head < faceLookahead) {
            const uint32_t e = nextMeeting(scan);
            if (e >= visibleFaceCount) {
                scanning = false;
                break;
            }
            __builtin_prefetch(&renderFaces[depthList[e].face]);
            ring[tail++ % ringSize] = e;
        }
        if (head == tail) return;
        if (tail - head > cornerLookahead) {
            const RenderFace& ahead = renderFaces[depthList[ring[(head + cornerLookahead) % ringSize]].face];
            fetchCorner(ahead.corner0);
            fetchCorner(ahead.corner1);
            fetchCorner(ahead.corner2);
        }
        drawEntry(band, depthList[ring[head++ % ringSize]]);
    }
}

DrawBand bands[maxBands];

// Item k draws the k-th band that culling cut.
void drawBandJob(int32_t item)
{
    DrawBand& band = bands[item];
    band.firstRow = bandRows[item];
    band.endRow = bandRows[item + 1];
    if (band.firstRow < band.endRow) drawBandFaces(band, item);
}

}  // namespace

bool drawingInBands()
{
    return platformWorkerCount() > 1 && frameSettings.screen.height > 0 &&
           frameSettings.screen.height <= maxBandedHeight && faceRows != nullptr && depthFirstBand != nullptr &&
           depthLastBand != nullptr;
}

int32_t markStageSlices;

void prepareDrawStages()
{
    markSlices = static_cast<uint32_t>(slicesFor(platformWorkerCount()));
    markStageSlices = static_cast<int32_t>(markSlices);
}

void markStage(int32_t slice)
{
    markBandsJob(slice);
}

void drawBandStage(int32_t band)
{
    drawBandJob(band);
}

void drawVisibleFaces()
{
    if (drawingInBands()) {
        markSlices = static_cast<uint32_t>(slicesFor(platformWorkerCount()));
        platformRunItems(markBandsJob, static_cast<int32_t>(markSlices));
        platformRunItems(drawBandJob, bandCount);
        return;
    }
    for (uint32_t first = 0; first < visibleFaceCount; first += fetchRun) {
        const uint32_t end = visibleFaceCount - first > fetchRun ? first + fetchRun : visibleFaceCount;
        prefetchRun(first, end);
        for (uint32_t e = first; e < end; ++e) drawEntry(wholeFrame, depthList[e]);
    }
}
