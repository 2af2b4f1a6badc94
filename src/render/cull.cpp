// Culling of the render face list into depthList: the facing and bounds tests,
// the depth keys and, for the banded drawing, each face's rows and cost.
#include "render/cull.h"

#include <cassert>
#include <cstddef>
#include <cstring>

#include "platform/platform.h"
#include "render/bands.h"
#include "render/local.h"
#include "render/render.h"
#include "render/screen.h"
#include "render/simd.h"
#include "render/state.h"
#include "render/target.h"
#include "scene/scene.h"

namespace {

// A corner's screenX and screenY as the two doubles of one register.
F64x2 screenPosition(const FrameVertex& v)
{
    static_assert(offsetof(FrameVertex, screenY) == offsetof(FrameVertex, screenX) + sizeof(float), "x, y adjacent");
    return f64x2_fromFloats(&v.screenX);
}

// Opaque one-sided faces go on only when their projected corners wind the
// front-facing way (A > 0); collinear corners (A = 0) are dropped too. A face
// with a non-finite corner may pass or not (an infinite product can exceed a
// finite one): what passes is left to the bounds test and the fillers, as every
// two-sided and transparent face is.
// A = (x2 - x0) (y1 - y0) - (x1 - x0) (y2 - y0) in doubles, made with x and y
// side by side: the same differences and products, rounded as one at a time.
// A > 0 is taken as P > Q for A = P - Q, which needs no rounding at all: with
// gradual underflow the difference of two different doubles is never zero, and
// rounding (in any mode) never changes the sign of a nonzero result, nor turns
// a finite one into 0 or NaN; and P - Q is NaN only when P or Q is NaN or both
// are the same infinity, where P > Q is false as well.
bool facesViewer(const FrameVertex& c0, const FrameVertex& c1, const FrameVertex& c2)
{
    const F64x2 p0 = screenPosition(c0);
    const F64x2 d1 = f64x2_sub(screenPosition(c1), p0);    // x1 - x0, y1 - y0
    const F64x2 d2 = f64x2_sub(screenPosition(c2), p0);    // x2 - x0, y2 - y0
    const F64x2 products = f64x2_mul(d2, f64x2_swap(d1));  // (x2 - x0)(y1 - y0), (y2 - y0)(x1 - x0)
    return f64x2_low(products) > f64x2_high(products);
}

int32_t min3(int32_t a, int32_t b, int32_t c)
{
    const int32_t m = a < b ? a : b;
    return m < c ? m : c;
}

int32_t max3(int32_t a, int32_t b, int32_t c)
{
    const int32_t m = a > b ? a : b;
    return m > c ? m : c;
}

// Tested in this order; a face whose smallest x equals the width still passes.
bool offScreen(const FrameVertex& c0, const FrameVertex& c1, const FrameVertex& c2, int32_t width, int32_t height)
{
    return max3(c0.screenXi, c1.screenXi, c2.screenXi) < 0 || min3(c0.screenXi, c1.screenXi, c2.screenXi) > width ||
           max3(c0.screenYi, c1.screenYi, c2.screenYi) < 0 || min3(c0.screenYi, c1.screenYi, c2.screenYi) > height;
}

// Sum of the three integer depths in 32-bit arithmetic, wrapping as the
// processor's addition does rather than overflowing.
int32_t depthKey(const FrameVertex& c0, const FrameVertex& c1, const FrameVertex& c2)
{
    return static_cast<int32_t>(static_cast<uint32_t>(c0.depth) + static_cast<uint32_t>(c1.depth) +
                                static_cast<uint32_t>(c2.depth));
}

int32_t clampTo(int32_t v, int32_t limit)
{
    return v < 0 ? 0 : (v > limit ? limit : v);
}

// The rows a face can draw, clamped into the screen: its corners' smallest to
// largest row (the largest is never drawn), every row when it crosses the near
// limit, since clipping makes new corners. The face's cost goes to `costs`.
void setFaceRows(FaceRows& rows, const RenderFace& face, const FrameVertex& c0, const FrameVertex& c1,
                 const FrameVertex& c2, RowCosts& costs)
{
    const int32_t height =
        frameSettings.screen.height < maxBandedHeight ? frameSettings.screen.height : maxBandedHeight;
    int32_t first = 0, end = height;
    if (!face.crossesNear) {
        first = clampTo(min3(c0.screenYi, c1.screenYi, c2.screenYi), height);
        end = clampTo(max3(c0.screenYi, c1.screenYi, c2.screenYi), height);
        const int32_t width = frameSettings.screen.width;
        const int32_t columns = clampTo(max3(c0.screenXi, c1.screenXi, c2.screenXi), width) -
                                clampTo(min3(c0.screenXi, c1.screenXi, c2.screenXi), width);
        addFaceCost(costs, first, end, columns, height);
    }
    rows.first = static_cast<uint16_t>(first);
    rows.end = static_cast<uint16_t>(end);
}

constexpr uint32_t cornerLookahead = 8;

// Culls renderFaces[begin .. end - 1] into `out` in face order; returns the
// count. With `costs` (when the frame is drawn in bands) the faces' rows are
// set and their costs added there.
uint32_t cullRange(uint32_t begin, uint32_t end, DepthEntry* out, RowCosts* costs)
{
    // Read once: the stores below could otherwise point into any of them, and
    // the compiler would fetch them again for every face.
    RenderFace* const faces = renderFaces;
    FrameVertex* const corners = frameVertices;
    const bool eitherSide = frameSettings.twoSided != 0;
    const int32_t width = frameSettings.screen.width, height = frameSettings.screen.height;
    uint32_t visible = 0;
    for (uint32_t i = begin; i < end; ++i) {
        // On the workers the corners were just projected on another thread:
        // those of a face a few ahead are fetched while this one is culled.
        if (costs && i + cornerLookahead < end) {
            const RenderFace& ahead = faces[i + cornerLookahead];
            __builtin_prefetch(corners + ahead.corner0);
            __builtin_prefetch(corners + ahead.corner1);
            __builtin_prefetch(corners + ahead.corner2);
        }
        RenderFace& face = faces[i];
        if (!face.drawn) continue;
        FrameVertex& c0 = corners[face.corner0];
        FrameVertex& c1 = corners[face.corner1];
        FrameVertex& c2 = corners[face.corner2];
        if (c0.behindNear && c1.behindNear && c2.behindNear) continue;
        // A face crossing the near limit skips the facing and bounds tests: it is
        // clipped first, and the fillers drop what is off screen or turned away.
        // The flag is stored only when it changes, so that the face's record is
        // not written (and taken from the caches of the threads that draw) each
        // frame.
        const bool crosses = c0.behindNear || c1.behindNear || c2.behindNear;
        if (face.crossesNear != crosses) face.crossesNear = crosses;
        if (!crosses) {
            if (!face.transparent && !eitherSide && !facesViewer(c0, c1, c2)) continue;
            if (offScreen(c0, c1, c2, width, height)) continue;
        }
        if (shadingNeedsNormals(face.shading)) {
            // Faces culled at the same time on other workers may share the corner:
            // each only ever stores 1, as one relaxed atomic store.
            setSharedFlag(c0.needsNormal);
            setSharedFlag(c1.needsNormal);
            setSharedFlag(c2.needsNormal);
        }
        DepthEntry& entry = out[visible++];
        entry.face = i;
        entry.key = depthKey(c0, c1, c2);
        if (costs) setFaceRows(faceRows[i], face, c0, c1, c2, *costs);
    }
    return visible;
}

// The faces culled in parallel: item k is the k-th of equal slices, and writes
// its entries into depthList from the slice's own first index, so the slices
// never overlap; they are closed up in slice order afterwards.
uint32_t cullCount;
int32_t cullSlices;
uint32_t sliceVisible[maxBands];

uint32_t sliceStart(int32_t slice)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(cullCount) * static_cast<uint32_t>(slice) /
                                 static_cast<uint32_t>(cullSlices));
}

void cullSliceJob(int32_t slice)
{
    const uint32_t begin = sliceStart(slice);
    const uint32_t end = sliceStart(slice + 1);
    clearRowCosts(sliceRowCosts[slice]);
    sliceVisible[slice] = cullRange(begin, end, depthList + begin, &sliceRowCosts[slice]);
}

// The faces culling takes: depthList has room for totalFaces entries, and
// buildRenderFaces never lists more.
uint32_t facesToCull()
{
    assert(renderFaceCount <= totalFaces);
    return renderFaceCount < totalFaces ? renderFaceCount : totalFaces;
}

}  // namespace

int32_t cullStageSlices;

void prepareCullStages()
{
    visibleFaceCount = 0;
    cullStageSlices = 0;
    if (!renderFaces || !depthList) return;
    cullCount = facesToCull();
    cullSlices = cullStageSlices = slicesFor(platformWorkerCount());
}

void cullSliceStage(int32_t slice)
{
    cullSliceJob(slice);
}

int32_t costStageParts = costParts;

void addCostsStage(int32_t part)
{
    addSliceCosts(cullSlices, part);
}

void closeCullSlices()
{
    // Each slice's entries move down to follow the previous ones: never onto
    // entries of a later slice, which starts at or after its own first index.
    uint32_t visible = 0;
    for (int32_t k = 0; k < cullSlices; ++k) {
        const uint32_t begin = sliceStart(k);
        if (begin != visible && sliceVisible[k] != 0)
            std::memmove(depthList + visible, depthList + begin, sliceVisible[k] * sizeof(DepthEntry));
        visible += sliceVisible[k];
    }
    visibleFaceCount = visible;
}

void cutBandsStage(int32_t)
{
    cutBandsFromSums(bandsFor(platformWorkerCount()), frameSettings.screen.height);
}

void cullFaces()
{
    visibleFaceCount = 0;
    if (!renderFaces || !depthList) return;
    if (!drawingInBands()) {
        visibleFaceCount = cullRange(0, facesToCull(), depthList, nullptr);
        return;
    }
    prepareCullStages();
    platformRunItems(cullSliceStage, cullStageSlices);
    closeCullSlices();
    for (int32_t part = 0; part < costParts; ++part) addCostsStage(part);
    cutBandsStage(0);
}
