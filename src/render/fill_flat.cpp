// The flat colour filler: every pixel of the polygon gets the face's colour, or
// its 50 % blend with the frame buffer; with the depth buffer it interpolates
// 1/z along the edges and depth across the spans.
#include <algorithm>

#include "render/edge.h"
#include "render/fill.h"
#include "render/state.h"

namespace {

// Without depth buffer a span is one colour fill, four pixels per store, or
// one blend pass.
inline void fillColourPixels(uint32_t* frame, int32_t count, uint32_t colour, bool blend)
{
    if (!blend) {
        // Stores may overlap, as every one writes the same colour: a span of 1
        // to 3 pixels takes three single stores (first, middle, last), a longer
        // one four-pixel stores with the last ending at the span's end.
        if (count < 4) {
            frame[0] = colour;
            frame[count >> 1] = colour;
            frame[count - 1] = colour;
            return;
        }
        const I32x4 four = i32x4_splat(static_cast<int32_t>(colour));
        for (int32_t k = 0; k + 4 < count; k += 4) i32x4_store(frame + k, four);
        i32x4_store(frame + count - 4, four);
        return;
    }
    for (int32_t k = 0; k < count; ++k) frame[k] = blendPixel(colour, frame[k]);
}

[[gnu::always_inline]] inline void fillColourSpan(const PolygonWalk& walk, const Span& span, uint32_t colour)
{
    fillColourPixels(frameRow(span) + span.x, span.count, colour, walk.writeMode != writeOpaque);
}

// An opaque run behind the depth test: the colour is one value, so the run
// is tested and written without a scratch run of colours. Depth 65536 z per
// pixel, stepped and tested unsigned, as every depth-tested run is.
inline void depthTestColour(uint32_t* __restrict frame, uint32_t* __restrict depth, int32_t m, uint32_t d, uint32_t dd,
                            uint32_t colour)
{
    for (int32_t k = 0; k < m; ++k, d += dd) {
        const uint32_t nearer = 0u - static_cast<uint32_t>(d < depth[k]);  // all ones when drawn
        frame[k] = (colour & nearer) | (frame[k] & ~nearer);
        depth[k] = (d & nearer) | (depth[k] & ~nearer);
    }
}

[[gnu::always_inline]] inline void writeColourRun(const PolygonWalk& walk, const SpanRuns& runs,
                                                  const ScratchRun& colours, uint32_t colour)
{
    uint32_t* frame = runs.frame + runs.x;
    uint32_t* depth = runs.depth + runs.x;
    const uint32_t d = static_cast<uint32_t>(runs.from[attrInvZ]);
    const uint32_t dd = static_cast<uint32_t>(runs.delta[attrInvZ]);
    if (runs.length == spanLength)
        depthTestColour(frame, depth, spanLength, d, dd, colour);
    else if (runs.x + ((runs.length + 3) & ~3) <= walk.width)
        depthTestGroups(frame, depth, colours, runs.length, d, dd);
    else
        depthTestColour(frame, depth, runs.length, d, dd, colour);
}

// The depth-tested runs of one span.
[[gnu::always_inline]] inline void fillDepthSpan(const PolygonWalk& walk, const Span& span, const ScratchRun& colours,
                                                 uint32_t colour)
{
    SpanRuns runs;
    beginRuns(walk, span, runs, leftEdgeDepth);
    if (walk.writeMode == writeDepth) {
        while (nextRun(walk, runs, leftEdgeDepth)) writeColourRun(walk, runs, colours, colour);
        return;
    }
    while (nextRun(walk, runs, leftEdgeDepth)) commitRun(walk, runs, colours);
}

// One edge of a flat triangle as the walkers set it up: x on the start
// corner's row (one row below its integer row, as every edge starts) and its
// step per row; on the left side with the depth buffer also 1/z and its step,
// made with the reciprocal of the edge's height as the left walker makes them.
struct FlatEdge {
    double x, dxdy;
    double invZ, invZStep;
};

inline FlatEdge flatEdge(const WorkVertex& s, const WorkVertex& e, bool leftDepth)
{
    const double dy = static_cast<double>(e.screenY) - s.screenY;
    const double dx = static_cast<double>(e.screenX) - s.screenX;
    const double frac = 1.0 - (static_cast<double>(s.screenY) - s.screenYi);
    FlatEdge edge{};
    if (leftDepth) {
        const double r = reciprocal(dy);
        edge.dxdy = dx * r;
        edge.x = s.screenX + frac * edge.dxdy;
        edge.invZStep = (e.invZ - s.invZ) * r;
        edge.invZ = s.invZ + frac * edge.invZStep;
    } else {
        edge.dxdy = dy != 0.0 ? dx / dy : 0.0;
        edge.x = s.screenX + frac * edge.dxdy;
    }
    return edge;
}

// A row's span ends clamped into the row: the span they leave has pixels
// exactly when the unclamped ends are in the row's reach, distinct and in
// order. Either end may still lie far outside, so their difference is taken
// in 64 bits; it fits 32 bits whenever it is positive.
inline int32_t rowStart(double x)
{
    return std::max(truncSaturate(x), 0);
}
inline int32_t rowEnd(double x, int32_t width)
{
    return std::min(truncSaturate(x), width);
}
inline int64_t rowCount(int32_t xl, int32_t xr)
{
    return static_cast<int64_t>(xr) - xl;
}

// The rows of a flat triangle from row y to end - 1: the edges `left` and
// `right` to row split, then `lower` in place of the short one (the right one
// when the long edge is on the left). Rows above firstRow, the band's first,
// are only stepped; each row of the band goes to row(y, left, right) before
// the edges step on. With `depth` the left edge steps 1/z too.
template <bool depth, typename Row>
[[gnu::always_inline]] inline void walkFlatRows(FlatEdge left, FlatEdge right, const FlatEdge& lower, bool longLeft,
                                                int32_t y, int32_t split, int32_t end, int32_t firstRow, Row row)
{
    if (split > end) split = end;
    for (int32_t segmentEnd = split;; segmentEnd = end) {
        for (; y < segmentEnd; ++y) {
            if (y >= firstRow) [[likely]]
                row(y, left, right);
            left.x += left.dxdy;
            right.x += right.dxdy;
            if (depth) left.invZ += left.invZStep;
        }
        if (segmentEnd == end) return;
        if (longLeft)
            right = lower;
        else
            left = lower;
    }
}

// The opaque rows of a flat triangle without the depth buffer. Most of these
// spans are a pixel or two wide and many rows of a thin triangle have none at
// all, with no pattern a branch could follow, so a row with no pixel is not
// skipped: its three stores go to `sink` instead of the frame. Only a span of
// four pixels or more takes a branch.
void flatOpaqueRows(const FlatEdge& left, const FlatEdge& right, const FlatEdge& lower, bool longLeft, int32_t y,
                    int32_t split, int32_t end, int32_t firstRow, int32_t width, uint32_t colour)
{
    uint32_t sink[4];
    uint32_t* const frame = FrameBuffer;
    const size_t stride = static_cast<size_t>(width);
    walkFlatRows<false>(
        left, right, lower, longLeft, y, split, end, firstRow, [&](int32_t row, const FlatEdge& l, const FlatEdge& r) {
            const int32_t xl = rowStart(l.x);
            const int64_t count = rowCount(xl, rowEnd(r.x, width));
            if (count >= 4) [[unlikely]] {
                fillColourPixels(frame + static_cast<size_t>(row) * stride + static_cast<size_t>(xl),
                                 static_cast<int32_t>(count), colour, false);
                return;
            }
            // Chosen by masks: a conditional here would be
            // compiled back into the branch this avoids.
            uintptr_t mask = 0u - static_cast<uintptr_t>(count > 0);
            hideFromOptimiser(mask);
            const uintptr_t pixel = reinterpret_cast<uintptr_t>(frame) +
                                    (static_cast<uintptr_t>(row) * stride + static_cast<uintptr_t>(xl)) * 4u;
            uint32_t* const out =
                reinterpret_cast<uint32_t*>((pixel & mask) | (reinterpret_cast<uintptr_t>(sink) & ~mask));
            const int32_t n = static_cast<int32_t>((static_cast<uintptr_t>(count) & mask) | (1u & ~mask));
            out[0] = colour;
            out[n >> 1] = colour;
            out[n - 1] = colour;
        });
}

// The depth test of a listed span of one run (1 to spanLength pixels), as
// depthTestGroups makes it, a group of four at a time: the groups one after
// the other, each behind a test of its own instead of one loop's, as the
// spans of a small triangle widen and narrow row by row, which those tests
// follow better than a loop's end. Lanes past the span keep their pixels.
[[gnu::always_inline]] inline void depthTestColourGroups(uint32_t* frame, uint32_t* depth, int32_t m, uint32_t d,
                                                         uint32_t dd, uint32_t colour)
{
    const I32x4 sign = i32x4_splat(INT32_MIN);  // unsigned order through the signed compare
    const I32x4 value = i32x4_splat(static_cast<int32_t>(colour));
    const I32x4 zStep = i32x4_splat(static_cast<int32_t>(4 * dd));
    const I32x4 count = i32x4_splat(m);
    I32x4 z = i32x4_xor(fourSteps(d, dd), sign);
    I32x4 lane = i32x4_set(0, 1, 2, 3);
    const auto group = [&](int32_t k) {
        const I32x4 old = i32x4_load(depth + k);
        const I32x4 drawn = i32x4_and(i32x4_cmplt(lane, count), i32x4_cmpgt(i32x4_xor(old, sign), z));
        i32x4_store(depth + k, i32x4_or(i32x4_and(drawn, i32x4_xor(z, sign)), i32x4_andnot(drawn, old)));
        i32x4_store(frame + k, i32x4_or(i32x4_and(drawn, value), i32x4_andnot(drawn, i32x4_load(frame + k))));
        z = i32x4_add(z, zStep);
        lane = i32x4_add(lane, i32x4_splat(4));
    };
    group(0);
    if (m <= 4) return;
    group(4);
    if (m <= 8) return;
    group(8);
    if (m <= 12) return;
    group(12);
}

// A row of a flat triangle behind the depth test that has pixels: its span
// and 1/z at its first pixel.
struct DepthRow {
    double start;
    int32_t y, x, count;
};
constexpr int32_t depthRowBatch = 32;

// The spans of rows[0 .. n - 1]. A span of one run (up to spanLength pixels)
// whose groups of the depth test's four lanes end within the row is tested a
// group at a time, with the depth values of that run: 65536 z at its first
// pixel and a run on, stepped by their difference over the run's length.
void drawDepthRows(const DepthRow* rows, int32_t n, const PolygonWalk& walk, const ScratchRun& colours, uint32_t colour)
{
    const int32_t width = walk.width;
    const double gradient16 = walk.gradient16[attrInvZ];
    for (int32_t k = 0; k < n; ++k) {
        const DepthRow& row = rows[k];
        Span span;
        span.y = row.y;
        span.x = row.x;
        span.count = row.count;
        if (row.count > spanLength || row.x + ((row.count + 3) & ~3) > width) [[unlikely]] {
            span.start[attrInvZ] = row.start;
            fillDepthSpan(walk, span, colours, colour);
            continue;
        }
        const I32x4 z = depthFromScaledPair(depthScalePair(f64x2_set(row.start, row.start + gradient16)));
        const uint32_t d = static_cast<uint32_t>(lane0(z));
        const uint32_t next = static_cast<uint32_t>(lane0(i32x4_moveDown<1>(z)));
        const uint32_t dd = static_cast<uint32_t>((static_cast<int64_t>(next) - static_cast<int64_t>(d)) >> spanShift);
        depthTestColourGroups(frameRow(span) + span.x, depthRow(span) + span.x, row.count, d, dd, colour);
    }
}

// The opaque rows of a flat triangle behind the depth test. Many rows of a
// thin triangle have no pixel, with no pattern a branch could follow: the rows
// are walked first and those with pixels listed (a row without is written over
// by the next), and then drawn.
void flatDepthRows(const FlatEdge& left, const FlatEdge& right, const FlatEdge& lower, bool longLeft, int32_t y,
                   int32_t split, int32_t end, int32_t firstRow, const PolygonWalk& walk, const ScratchRun& colours,
                   uint32_t colour)
{
    DepthRow rows[depthRowBatch];
    int32_t listed = 0;
    const int32_t width = walk.width;
    const double gradient = walk.gradient[attrInvZ];
    walkFlatRows<true>(left, right, lower, longLeft, y, split, end, firstRow,
                       [&](int32_t rowY, const FlatEdge& l, const FlatEdge& r) {
                           const int32_t xl = rowStart(l.x);
                           const int64_t count = rowCount(xl, rowEnd(r.x, width));
                           DepthRow& row = rows[listed];
                           row.start = l.invZ + (1.0 - (l.x - xl)) * gradient;
                           row.y = rowY;
                           row.x = xl;
                           row.count = static_cast<int32_t>(count);
                           listed += count > 0;
                           if (listed == depthRowBatch) {
                               drawDepthRows(rows, listed, walk, colours, colour);
                               listed = 0;
                           }
                       });
    drawDepthRows(rows, listed, walk, colours, colour);
}

// A triangle walked as beginPolygon, rowSpan and nextRow walk it with the plain
// left kind (`depth` false) or the depth kind, and so to the same pixels: the
// long edge from the top corner to the bottom on one side, the two edges
// through the middle corner on the other, every edge's values stepped row by
// row from its own start, the bottom row never drawn. The edges are set up
// together and the rows run with them in registers. False, with nothing drawn,
// for a triangle reaching further above the screen than the walkers step row
// by row: the general walk takes it.
template <bool depth> bool fillFlatTriangle(const DrawBand& band, const FaceLook& face)
{
    const int32_t width = frameSettings.screen.width;
    const int32_t height = frameSettings.screen.height;
    if (FrameBuffer == nullptr || width <= 0 || height <= 0) return true;
    PolygonRows rows;
    if (!polygonRows(band, 3, width, height, rows)) return true;
    const WorkVertex* c = band.polygon;
    const int32_t top = rows.top, bottom = rows.bottom;
    const int32_t minY = rows.minY, maxY = rows.maxY;
    const int32_t firstRow = rows.firstRow, endRow = rows.endRow;
    if (minY < -maxRowsSteppedAbove) return false;

    PolygonWalk walk;
    walk.width = width;
    const bool blend = face.transparency != 0;
    if (depth) {
        // The x-gradient of 1/z from the corners in their ring order; collinear
        // corners draw nothing.
        const double x0 = c[0].screenX, x1 = c[1].screenX, x2 = c[2].screenX;
        const double t1 = static_cast<double>(c[1].screenY) - c[2].screenY;
        const double t2 = static_cast<double>(c[0].screenY) - c[2].screenY;
        const double d = (x0 - x2) * t1 - (x1 - x2) * t2;
        if (d == 0.0) return true;
        walk.gradient[attrInvZ] = ((c[0].invZ - c[2].invZ) * t1 - (c[1].invZ - c[2].invZ) * t2) / d;
        walk.gradient16[attrInvZ] = spanLengthF * walk.gradient[attrInvZ];
        walk.writeMode = blend ? writeDepthBlend : writeDepth;
    } else {
        walk.writeMode = blend ? writeBlend : writeOpaque;
    }

    // The left walker moves forward through the ring, the right one backward:
    // the long edge is on the left when the corner after the top is the bottom.
    const int32_t middle = 3 - top - bottom;
    const bool longLeft = (top + 1) % 3 == bottom;
    const WorkVertex& t = c[top];
    const WorkVertex& m = c[middle];
    const WorkVertex& b = c[bottom];
    const FlatEdge longEdge = flatEdge(t, b, depth && longLeft);
    const FlatEdge upper = flatEdge(t, m, depth && !longLeft);
    const FlatEdge lower = flatEdge(m, b, depth && !longLeft);
    const FlatEdge left = longLeft ? longEdge : upper;
    const FlatEdge right = longLeft ? upper : longEdge;

    const uint32_t colour = face.colour;
    const int32_t end = maxY < endRow ? maxY : endRow;
    if (!depth && !blend) {
        flatOpaqueRows(left, right, lower, longLeft, minY, m.screenYi, end, firstRow, width, colour);
        return true;
    }
    ScratchRun colours;
    if (depth) std::fill_n(colours, spanLength, colour);
    if (depth && !blend) {
        flatDepthRows(left, right, lower, longLeft, minY, m.screenYi, end, firstRow, walk, colours, colour);
        return true;
    }
    // Blended rows, one span at a time.
    walkFlatRows<depth>(left, right, lower, longLeft, minY, m.screenYi, end, firstRow,
                        [&](int32_t y, const FlatEdge& l, const FlatEdge& r) {
                            const int32_t xl = rowStart(l.x);
                            const int64_t count = rowCount(xl, rowEnd(r.x, width));
                            if (count <= 0) return;
                            Span span;
                            span.y = y;
                            span.x = xl;
                            span.count = static_cast<int32_t>(count);
                            if (depth) {
                                span.start[attrInvZ] = l.invZ + (1.0 - (l.x - xl)) * walk.gradient[attrInvZ];
                                fillDepthSpan(walk, span, colours, colour);
                            } else {
                                fillColourSpan(walk, span, colour);
                            }
                        });
    return true;
}

}  // namespace

void fillFlat(DrawBand& band, const FaceLook& face, int32_t n)
{
    PolygonWalk walk;
    if (!depthTesting()) {
        if (n == 3 && fillFlatTriangle<false>(band, face)) return;
        if (!beginPolygon(walk, band, face, n, leftEdgePlain)) return;
        RowCursor row = rowCursor(walk, leftEdgePlain);
        do {
            Span span;
            if (rowSpan(walk, row, span, leftEdgePlain)) fillColourSpan(walk, span, face.colour);
        } while (nextRow(walk, row, leftEdgePlain));
        return;
    }
    if (n == 3 && fillFlatTriangle<true>(band, face)) return;
    if (!beginPolygon(walk, band, face, n, leftEdgeDepth)) return;
    RowCursor row = rowCursor(walk, leftEdgeDepth);
    ScratchRun colours;
    std::fill_n(colours, spanLength, face.colour);
    do {
        Span span;
        if (rowSpan(walk, row, span, leftEdgeDepth)) fillDepthSpan(walk, span, colours, face.colour);
    } while (nextRow(walk, row, leftEdgeDepth));
}
