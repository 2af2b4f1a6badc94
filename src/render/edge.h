// Scan conversion shared by every span filler: the two edge walkers and their
// set-up, the row loop with span clipping, the x-gradients, the 16-pixel
// perspective runs, the depth test and the 50 % blend, and the textured
// triangles' own walk (its rows listed a batch at a time before they are
// drawn). Used only by the fillers (render/fill_*); all state of one polygon
// lives in a PolygonWalk on its stack.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

#include "image/mapimage.h"
#include "render/render.h"
#include "render/screen.h"
#include "render/simd.h"
#include "render/state.h"
#include "render/target.h"

// Attribute slots carried down the left edge and interpolated across a span.
// After corner preparation slot 0 holds 1/z and the others a coordinate over z.
// Slots a filler does not carry stay 0 throughout, so the per-row loops can
// always run over all of them.
constexpr int attrInvZ = 0;
constexpr int attrU = 1;      // texU / z, texture column
constexpr int attrV = 2;      // texV / z, texture row
constexpr int attrReflU = 3;  // reflU / z, environment row
constexpr int attrReflV = 4;  // reflV / z, environment column
constexpr int maxAttributes = 5;

// The left set-up routine a filler walks with. Each value is also the number
// of attribute slots that routine carries (slots 0 .. value - 1).
constexpr int32_t leftEdgePlain = 0;    // x only: advanceLeftEdge
constexpr int32_t leftEdgeDepth = 1;    // x, 1/z: advanceLeftEdgeDepth
constexpr int32_t leftEdgeTexture = 3;  // x, 1/z, u/z, v/z: advanceLeftEdgeTexture
constexpr int32_t leftEdgeDual = 5;     // and reflU/z, reflV/z: advanceLeftEdgeDual

// How a polygon's pixels reach the buffers; fixed per polygon.
constexpr uint8_t writeOpaque = 0;      // the pixel value as it is
constexpr uint8_t writeBlend = 1;       // 50 % blend with the frame buffer
constexpr uint8_t writeDepth = 2;       // as writeOpaque, behind the depth test
constexpr uint8_t writeDepthBlend = 3;  // as writeBlend, behind the depth test

struct EdgeWalker {
    int32_t corner;               // index into the corner ring
    int64_t rowsLeft;             // rows still to draw on the current edge; 64 bits, as the
                                  // difference of two 32-bit rows may need them
    double x;                     // the edge's x on the current row
    double dxdy;                  // x step per row
    double value[maxAttributes];  // left walker only: attributes on the current row
    double step[maxAttributes];   // and their steps per row
};

struct PolygonWalk {
    WorkVertex* corners;               // the working polygon, already prepared (1/z, c/z)
    int32_t cornerCount;               // 3 or 4
    int32_t leftKind;                  // leftEdgePlain .. leftEdgeDual
    int32_t top, bottom;               // corner indices
    EdgeWalker left;                   // moves forward through the ring
    EdgeWalker right;                  // moves backward
    double gradient[maxAttributes];    // d(attribute)/dx across the polygon
    double gradient16[maxAttributes];  // spanLength times that
    int32_t y;                         // the row being drawn
    int32_t width;                     // of the screen mode, read once per polygon
    int32_t firstRow, endRow;          // rows drawn: the band's within the screen
    uint8_t writeMode;
};

// The clipped span of the current row.
struct Span {
    int32_t y;                    // its row
    int32_t x;                    // first pixel
    int32_t count;                // pixels x .. x + count - 1, at least 1
    double start[maxAttributes];  // attributes at pixel x
};

// The perspective runs of one span: exact values every spanLength pixels and
// linear steps in between. Fixed-point values per slot: slot 0 the depth value
// of 65536 z (depthFromScaled), the others 16.16 texel coordinates (texel times
// 65536). Each run's end is computed one run early, so that its division
// overlaps the pixels of the run before. Only the slots the filler carries are
// kept. The run ends' fixed-point slots are written four at a time (slots 0-3,
// then 4-7) and the over-z coordinates two at a time (slots 1-2 and 3-4), as
// they are made; each read of them then finds its value within one earlier
// store.
constexpr int fixedSlots = 8;
struct SpanRuns {
    double overZ[maxAttributes];            // over-z values at the end of the next run
    alignas(16) int32_t next[fixedSlots];   // and their fixed-point values
    alignas(16) int32_t from[fixedSlots];   // fixed-point values at the run's first pixel
    alignas(16) int32_t to[fixedSlots];     // at the first pixel after the run
    alignas(16) int32_t delta[fixedSlots];  // per-pixel steps: (to - from) >> spanShift
    int32_t x;                              // the run's first pixel
    int32_t length;                         // its pixel count, 1 .. spanLength
    int32_t remaining;                      // pixels of the span after this run
    uint32_t* frame;                        // the span's frame buffer row
    uint32_t* depth;                        // and depth buffer row, null without depth test
};

// Truncation toward zero into a 32-bit fixed-point value or depth. Anything
// outside the 32-bit range, and not-a-number, gives 0x80000000 (the integer
// an x87 store yields there), so a depth of 2^31 or more becomes 2^31.
inline int32_t fixedFromDouble(double v)
{
    return f64_truncToI32(v);
}

// fixedFromDouble of both lanes, in the low two 32-bit lanes of the result.
inline I32x4 fixedFromDoubles(F64x2 v)
{
    return f64x2_truncToI32(v);
}

// The depth-buffer value of 65536 z: below 2^31 (z under 32768) it is the value
// truncated toward zero. From there on, where a 32-bit value
// can no longer hold 65536 z, the top half of the unsigned range takes the rest
// of the doubles in order: 2^31 plus the double's bit pattern above that of 2^31,
// shifted right by 31 (about 21 bits of mantissa; infinity gives 0xFC200000, still
// nearer than the clear value). Positive doubles order as their bit patterns do,
// so the value grows with z for every depth and a nearer face keeps winning the
// unsigned depth test. Not-a-number gives 2^31 (the truncation's own result for it).
inline int32_t depthFromScaled(double scaled)
{
    // Both values are made and one chosen, without a branch.
    constexpr uint64_t bitsOf2To31 = 0x41E0000000000000ull;
    const uint32_t far =
        0x80000000u + static_cast<uint32_t>((__builtin_bit_cast(uint64_t, scaled) - bitsOf2To31) >> 31);
    const int32_t near = fixedFromDouble(scaled);
    return scaled >= 2147483648.0 ? static_cast<int32_t>(far) : near;
}

// depthFromScaled of both lanes, in the low two 32-bit lanes of the result.
inline I32x4 depthFromScaledPair(F64x2 scaled)
{
    // Both lanes nearer than z = 32768, as nearly every span is: the
    // truncations, which the choice below would give them too.
    const F64x2 farLanes = f64x2_cmpge(scaled, f64x2_splat(2147483648.0));
    if (i32x4_signMask(f64x2_bits(farLanes)) == 0) [[likely]]
        return fixedFromDoubles(scaled);
    const I32x4 bits = f64x2_bits(scaled);
    const I32x4 far = i32x4_add(i64x2_shiftRight<31>(i64x2_sub(bits, i64x2_splat(0x41E0000000000000ll))),
                                i32x4_splat(static_cast<int32_t>(0x80000000u)));
    const I32x4 isFar = f64x2_bits(farLanes);
    // The low 32 bits of each 64-bit lane hold the far value; the choice is
    // made per lane and the two low halves then packed together.
    const I32x4 near = i32x4_shuffle<0, 2, 1, 3>(fixedFromDoubles(scaled));
    const I32x4 chosen = i32x4_or(i32x4_and(isFar, far), i32x4_andnot(isFar, near));
    return i32x4_shuffle<0, 2, 3, 3>(chosen);
}

// Truncation toward zero for span ends and screen rows: saturates at the
// 32-bit limits, so an edge far off screen stays on its own side; not-a-number
// counts as far left.
inline int32_t truncSaturate(double v)
{
    // The truncation gives 0x80000000 (INT32_MIN) for everything below the
    // range and for not-a-number, so only the top end needs a test; the
    // choice compiles to a conditional move instead of two branches.
    const int32_t t = f64_truncToI32(v);
    return v >= 2147483647.0 ? INT32_MAX : t;
}

// 50 % transparency: each channel of both pixels halved (its lowest bit
// dropped) and summed; the top byte becomes 0.
inline uint32_t blendPixel(uint32_t p, uint32_t f)
{
    return ((p & 0x00FEFEFEu) >> 1) + ((f & 0x00FEFEFEu) >> 1);
}

// The value a filler's attribute slot takes from a prepared corner.
inline double cornerValue(const WorkVertex& c, int slot)
{
    switch (slot) {
    case attrInvZ: return c.invZ;
    case attrU: return c.texU;
    case attrV: return c.texV;
    case attrReflU: return c.reflU;
    default: return c.reflV;
    }
}

// 1 / v, and 0 for 0: a corner at z = 0 or an edge of no height then carries
// a zero value instead of a division fault.
inline double reciprocal(double v)
{
    return v != 0.0 ? 1.0 / v : 0.0;
}

// Moves `edge` one corner on (direction +1 forward, -1 backward) and prepares
// the new edge with `attributes` slots. `useReciprocal` selects the routines
// that multiply by 1 / dy instead of dividing by dy.
inline void setUpEdge(PolygonWalk& walk, EdgeWalker& edge, int32_t direction, int32_t attributes, bool useReciprocal)
{
    const WorkVertex& s = walk.corners[edge.corner];
    int32_t next = edge.corner + direction;
    if (next < 0) next = walk.cornerCount - 1;
    if (next >= walk.cornerCount) next = 0;
    edge.corner = next;
    const WorkVertex& e = walk.corners[next];

    edge.rowsLeft = static_cast<int64_t>(e.screenYi) - s.screenYi;
    if (edge.rowsLeft == 0) return;

    const double dy = static_cast<double>(e.screenY) - s.screenY;
    const double dx = static_cast<double>(e.screenX) - s.screenX;
    double r = 0.0;
    if (useReciprocal) {
        r = reciprocal(dy);
        edge.dxdy = dx * r;
    } else {
        edge.dxdy = dy != 0.0 ? dx / dy : 0.0;
    }
    // Deliberate: the edge starts with its values one row below the start
    // corner's integer row, not at the pixel centre.
    const double frac = 1.0 - (static_cast<double>(s.screenY) - s.screenYi);
    edge.x = s.screenX + frac * edge.dxdy;
    for (int a = 0; a < attributes; ++a) {
        edge.step[a] = (cornerValue(e, a) - cornerValue(s, a)) * r;
        edge.value[a] = cornerValue(s, a) + frac * edge.step[a];
    }
}

// Advances one walker, as findEdge does, for a walk whose left kind is
// `leftKind`: inline, so that a filler's row loop and the polygon set-up get
// it compiled for their kind.
inline bool findEdgeOf(PolygonWalk& walk, bool leftSide, int32_t leftKind)
{
    EdgeWalker& edge = leftSide ? walk.left : walk.right;
    do {
        if (edge.corner == walk.bottom) return false;
        if (leftSide)
            setUpEdge(walk, walk.left, 1, leftKind, leftKind != leftEdgePlain);
        else
            setUpEdge(walk, walk.right, -1, 0, false);
    } while (edge.rowsLeft <= 0);
    return true;
}

// Edge set-up routines: move one walker to its next corner and prepare the new
// edge. The right walker moves backward through the ring, the left forward.
void advanceRightEdge(PolygonWalk& walk);
void advanceLeftEdge(PolygonWalk& walk);
void advanceLeftEdgeDepth(PolygonWalk& walk);
void advanceLeftEdgeTexture(PolygonWalk& walk);
void advanceLeftEdgeDual(PolygonWalk& walk);

// Rows above the screen are stepped one by one like all others. Only a polygon
// reaching more than this many rows above it (more than the tallest display, from
// corners far outside the view) jumps straight to that row, so that the cost of a
// frame stays bounded by what the screen shows: a hostile scene of many such faces
// would otherwise spend seconds stepping through rows nobody sees. A polygon that
// starts within this many rows of the screen is stepped through every row from its
// top corner, so its pixels are those of the plain walk.
constexpr int32_t maxRowsSteppedAbove = 1 << 10;

// The rows a polygon of n corners (band.polygon) draws in the band: rows
// minY .. maxY - 1 of the screen, from its top corner to its bottom one.
struct PolygonRows {
    int32_t top, bottom;       // corner indices
    int32_t minY, maxY;        // the top and bottom corners' rows
    int32_t firstRow, endRow;  // the band's rows within the screen
};

// Rejection before any set-up, so that it costs no division: false when the
// polygon is off the screen, spans no row at all, or none of the band's.
inline bool polygonRows(const DrawBand& band, int32_t n, int32_t width, int32_t height, PolygonRows& rows)
{
    rows.firstRow = band.firstRow > 0 ? band.firstRow : 0;
    rows.endRow = band.endRow < height ? band.endRow : height;
    const WorkVertex* c = band.polygon;
    int32_t top = 0, bottom = 0;
    int32_t minX = c[0].screenXi, maxX = c[0].screenXi;
    for (int32_t i = 1; i < n; ++i) {
        if (c[i].screenYi < c[top].screenYi) top = i;
        if (c[i].screenYi > c[bottom].screenYi) bottom = i;
        if (c[i].screenXi < minX) minX = c[i].screenXi;
        if (c[i].screenXi > maxX) maxX = c[i].screenXi;
    }
    rows.top = top;
    rows.bottom = bottom;
    rows.minY = c[top].screenYi;
    rows.maxY = c[bottom].screenYi;
    if (minX > width || maxX < 0 || rows.minY > height || rows.maxY < 0) return false;
    if (rows.minY == rows.maxY || rows.minY >= height) return false;
    return rows.minY < rows.endRow && rows.maxY > rows.firstRow;
}

// polygonRows of a triangle, with the top and bottom corners chosen by
// selections instead of branches: a small triangle's corners come in any
// order, which branches on their rows keep mispredicting. The same corners
// as polygonRows: the first of the lowest row and the first of the highest.
inline bool triangleRows(const DrawBand& band, int32_t width, int32_t height, PolygonRows& rows)
{
    rows.firstRow = band.firstRow > 0 ? band.firstRow : 0;
    rows.endRow = band.endRow < height ? band.endRow : height;
    const WorkVertex* c = band.polygon;
    const int32_t y0 = c[0].screenYi, y1 = c[1].screenYi, y2 = c[2].screenYi;
    const int32_t low01 = y1 < y0 ? y1 : y0;
    const int32_t high01 = y1 > y0 ? y1 : y0;
    const int32_t top01 = static_cast<int32_t>(y1 < y0);
    const int32_t bottom01 = static_cast<int32_t>(y1 > y0);
    const bool topLast = y2<low01, bottomLast = y2> high01;
    rows.top = top01 + static_cast<int32_t>(topLast) * (2 - top01);
    rows.bottom = bottom01 + static_cast<int32_t>(bottomLast) * (2 - bottom01);
    rows.minY = topLast ? y2 : low01;
    rows.maxY = bottomLast ? y2 : high01;
    const int32_t x0 = c[0].screenXi, x1 = c[1].screenXi, x2 = c[2].screenXi;
    const int32_t minX01 = x1 < x0 ? x1 : x0, maxX01 = x1 > x0 ? x1 : x0;
    const int32_t minX = x2 < minX01 ? x2 : minX01, maxX = x2 > maxX01 ? x2 : maxX01;
    if (minX > width || maxX < 0 || rows.minY > height || rows.maxY < 0) return false;
    if (rows.minY == rows.maxY || rows.minY >= height) return false;
    return rows.minY < rows.endRow && rows.maxY > rows.firstRow;
}

// True when the fillers test and write DepthBuffer.
bool depthTesting();

// Walks band.polygon[0 .. n - 1] (prepared: 1/z and coordinates over z) for
// `leftKind`: finds top and bottom, starts both walkers and computes the x-gradients.
// False when the polygon draws nothing in the band: fewer than 3 or more than
// 4 corners, no frame buffer, off screen, no rows in the band, or collinear
// first three corners on a filler that interpolates. On true, walk.y is the
// first row, below endRow.
//
// A band's walk is the whole frame's walk with only the band's spans drawn:
// the walkers start at the polygon's top and step every row above the band
// as the single-threaded walk does (a jump into the band would round differently),
// so each pixel of the band gets exactly the value the single-threaded path
// gives it.
bool beginPolygon(PolygonWalk& walk, DrawBand& band, const FaceLook& face, int32_t n, int32_t leftKind);
// Advances one walker over edges that span no row until it has rows to draw;
// false when it reaches the bottom corner first.
bool findEdge(PolygonWalk& walk, bool leftSide);

// The row loop is inline and takes the number of attribute slots the filler
// carries (its left kind; the others stay 0), so that each filler gets it
// compiled for just those slots. What changes from row to row lives in a
// RowCursor, a local of the filler's loop that never leaves it, so that it
// stays in registers; the walk's own row fields are out of date meanwhile, and
// only the edge set-up, when an edge ends, goes through the walk.
struct RowCursor {
    int32_t y;                    // the row being drawn
    int64_t leftRows, rightRows;  // rows left on each walker's edge
    double leftX, rightX;         // each edge's x on the row
    double value[maxAttributes];  // the left walker's attributes on the row
};

inline RowCursor rowCursor(const PolygonWalk& walk, int32_t carried)
{
    RowCursor row;
    row.y = walk.y;
    row.leftRows = walk.left.rowsLeft;
    row.rightRows = walk.right.rowsLeft;
    row.leftX = walk.left.x;
    row.rightX = walk.right.x;
    for (int a = 0; a < carried; ++a) row.value[a] = walk.left.value[a];
    return row;
}

// The clipped span of the cursor's row; false when the row draws nothing.
inline bool rowSpan(const PolygonWalk& walk, const RowCursor& row, Span& span, int32_t carried)
{
    if (row.y < walk.firstRow) return false;
    int32_t xl = truncSaturate(row.leftX);
    int32_t xr = truncSaturate(row.rightX);
    if (xr < 0 || xl >= walk.width || xl == xr) return false;
    if (xr >= walk.width) xr = walk.width;  // the pixel at xr is never drawn
    if (xl < 0) xl = 0;
    if (xr - xl <= 0) return false;  // left end right of the right end: a back face
    span.y = row.y;
    span.x = xl;
    span.count = xr - xl;
    // Measured from the unclamped left x, so a span cut at 0 is extrapolated.
    // The coordinates go in pairs, as beginRuns reads them.
    const double f = 1.0 - (row.leftX - xl);
    if (carried > attrInvZ) span.start[attrInvZ] = row.value[attrInvZ] + f * walk.gradient[attrInvZ];
    const F64x2 scale = f64x2_splat(f);
    for (int a = attrU; a < carried; a += 2)
        f64x2_store(span.start + a,
                    f64x2_add(f64x2_load(row.value + a), f64x2_mul(scale, f64x2_load(walk.gradient + a))));
    return true;
}

// One row down: on along each edge, or on to the walker's next edge with rows
// (right walker first). False when the polygon is finished: at the bottom
// corner, so its bottom row is deliberately never drawn, or at the band's end.
inline bool nextRow(PolygonWalk& walk, RowCursor& row, int32_t carried)
{
    if (++row.y >= walk.endRow) return false;
    if (--row.rightRows > 0) {
        row.rightX += walk.right.dxdy;
    } else {
        if (!(carried == maxAttributes ? findEdge(walk, false) : findEdgeOf(walk, false, carried))) return false;
        row.rightRows = walk.right.rowsLeft;
        row.rightX = walk.right.x;
    }
    if (--row.leftRows > 0) {
        row.leftX += walk.left.dxdy;
        for (int a = 0; a < carried; ++a) row.value[a] += walk.left.step[a];
    } else {
        if (!(carried == maxAttributes ? findEdge(walk, true) : findEdgeOf(walk, true, carried))) return false;
        row.leftRows = walk.left.rowsLeft;
        row.leftX = walk.left.x;
        for (int a = 0; a < carried; ++a) row.value[a] = walk.left.value[a];
    }
    return true;
}

// The same on the walk itself, every slot: the cursor taken from the walk and
// put back.
inline bool rowSpan(const PolygonWalk& walk, Span& span)
{
    return rowSpan(walk, rowCursor(walk, maxAttributes), span, maxAttributes);
}
inline bool nextRow(PolygonWalk& walk)
{
    RowCursor row = rowCursor(walk, maxAttributes);
    const bool more = nextRow(walk, row, maxAttributes);
    walk.y = row.y;
    walk.left.rowsLeft = row.leftRows;
    walk.right.rowsLeft = row.rightRows;
    walk.left.x = row.leftX;
    walk.right.x = row.rightX;
    for (int a = 0; a < maxAttributes; ++a) walk.left.value[a] = row.value[a];
    return more;
}

// Frame and depth buffer rows of a span.
inline uint32_t* frameRow(const Span& span)
{
    return FrameBuffer + static_cast<size_t>(span.y) * static_cast<size_t>(frameSettings.screen.width);
}
inline uint32_t* depthRow(const Span& span)
{
    return DepthBuffer + static_cast<size_t>(span.y) * static_cast<size_t>(frameSettings.screen.width);
}

// The per-run stepping is inline and takes the filler's left kind as a
// constant, so that each filler gets it compiled for just the slots it carries.

// 65536 z from 1/z; a 1/z of 0 has no finite z and yields the out-of-range value.
inline double depthScale(double invZ)
{
    return invZ != 0.0 ? 65536.0 / invZ : std::numeric_limits<double>::infinity();
}

// The low 32-bit lane.
inline int32_t lane0(I32x4 v)
{
    return i32x4_first(v);
}

// depthScale of both lanes.
inline F64x2 depthScalePair(F64x2 invZ)
{
    const F64x2 zero = f64x2_cmpeq(invZ, f64x2_zero());  // 0 and -0
    const F64x2 z = f64x2_div(f64x2_splat(65536.0), invZ);
    return f64x2_or(f64x2_andnot(zero, z), f64x2_and(zero, f64x2_splat(std::numeric_limits<double>::infinity())));
}

// The fixed-point slots of one run end, from its 65536 z and its over-z
// coordinates (fixedFromDouble of each coordinate times z): slot 0 the z
// value given, then u, v, reflU in slots 1-3 and reflV in slot 4, as far as
// the left kind carries them; the slots above are 0.
inline void storeFixed(int32_t leftKind, int32_t* out, I32x4 zValue, const double* overZ, F64x2 z)
{
    if (leftKind == leftEdgeDepth) {
        out[attrInvZ] = lane0(zValue);  // one slot: no vector stores
        return;
    }
    I32x4 low = zValue;
    I32x4 high = i32x4_zero();
    if (leftKind >= leftEdgeTexture)
        low = i32x4_or(low, i32x4_moveUp<1>(fixedFromDoubles(f64x2_mul(f64x2_load(overZ + attrU), z))));
    if (leftKind == leftEdgeDual) {
        const I32x4 reflected = fixedFromDoubles(f64x2_mul(f64x2_load(overZ + attrReflU), z));
        low = i32x4_or(low, i32x4_moveUp<3>(reflected));
        high = i32x4_moveDown<1>(reflected);
    }
    i32x4_storeAligned(out, low);
    if (leftKind == leftEdgeDual) i32x4_storeAligned(out + 4, high);
}

// The over-z values at the end of the next run: `start` one run on, the
// coordinates a pair at a time.
inline void stepOverZ(int32_t leftKind, const double* gradient16, const double* start, double* overZ)
{
    for (int a = attrU; a < leftKind; a += 2)
        f64x2_store(overZ + a, f64x2_add(f64x2_load(start + a), f64x2_load(gradient16 + a)));
    overZ[attrInvZ] = start[attrInvZ] + gradient16[attrInvZ];
}

// The next run's end: over-z values one run on, and their fixed-point values.
inline void stepRunEnd(const PolygonWalk& walk, SpanRuns& runs, int32_t leftKind)
{
    stepOverZ(leftKind, walk.gradient16, runs.overZ, runs.overZ);
    const double z = depthScale(runs.overZ[attrInvZ]);
    const int32_t zValue = runs.depth ? depthFromScaled(z) : fixedFromDouble(z);
    storeFixed(leftKind, runs.next, i32x4_fromInt(zValue), runs.overZ, f64x2_splat(z));
}

// Starting fixed-point values at span.x; leftKind is walk.leftKind. The values
// at the span's start and those a run on are made side by side, the two
// divisions as one packed division; each lane gives the bits of depthScale,
// fixedFromDouble and depthFromScaled.
inline void beginRuns(const PolygonWalk& walk, const Span& span, SpanRuns& runs, int32_t leftKind)
{
    runs.depth = walk.writeMode >= writeDepth ? depthRow(span) : nullptr;
    stepOverZ(leftKind, walk.gradient16, span.start, runs.overZ);
    const F64x2 z = depthScalePair(f64x2_set(span.start[attrInvZ], runs.overZ[attrInvZ]));
    const I32x4 zValues = runs.depth ? depthFromScaledPair(z) : fixedFromDoubles(z);
    const I32x4 firstLane = i32x4_set(-1, 0, 0, 0);
    storeFixed(leftKind, runs.to, i32x4_and(zValues, firstLane), span.start, f64x2_splatLow(z));
    storeFixed(leftKind, runs.next, i32x4_and(i32x4_moveDown<1>(zValues), firstLane), runs.overZ, f64x2_splatHigh(z));
    runs.x = span.x;
    runs.length = 0;
    runs.remaining = span.count;
    runs.frame = frameRow(span);
}

// Per-pixel step of one slot: the two's-complement difference of the run's
// ends, shifted right arithmetically.
inline void runStep(SpanRuns& runs, int slot)
{
    runs.from[slot] = runs.to[slot];
    runs.to[slot] = runs.next[slot];
    const int32_t difference =
        static_cast<int32_t>(static_cast<uint32_t>(runs.to[slot]) - static_cast<uint32_t>(runs.from[slot]));
    runs.delta[slot] = difference >> spanShift;
}

// Behind the depth test the depth slot's per-pixel step is made again from its
// ends: they are unsigned and may lie more than 2^31 apart (one end near, the
// other far), so the difference is taken in 64 bits; within the 32-bit signed
// range it equals runStep's. Without the depth test the slot is not used, and
// runStep steps all the slots together.
inline void depthRunStep(SpanRuns& runs)
{
    const int64_t difference = static_cast<int64_t>(static_cast<uint32_t>(runs.to[attrInvZ])) -
                               static_cast<int64_t>(static_cast<uint32_t>(runs.from[attrInvZ]));
    runs.delta[attrInvZ] = static_cast<int32_t>(static_cast<uint32_t>(difference >> spanShift));
}

// Sets up the next run of the span; false when the span is done.
inline bool nextRun(const PolygonWalk& walk, SpanRuns& runs, int32_t leftKind)
{
    if (runs.remaining <= 0) return false;
    runs.x += runs.length;
    runs.length = runs.remaining < spanLength ? runs.remaining : spanLength;
    runs.remaining -= runs.length;
    for (int a = 0; a < leftKind; ++a) runStep(runs, a);
    if (runs.depth) [[unlikely]]
        depthRunStep(runs);
    // A shorter last run still takes its end values a full spanLength ahead.
    if (runs.remaining > 0) stepRunEnd(walk, runs, leftKind);
    return true;
}

// The runs of a span for a filler that carries u and v (leftEdgeTexture), with
// the bits beginRuns and nextRun give them, held in vector lanes instead of
// SpanRuns' slots so that they stay in registers: lane 0 the depth value (as
// runs.depth decides: the depth value of 65536 z behind the depth test, else
// its truncation), lanes 1 and 2 the 16.16 texel u and v, lane 3 0.
struct TexelRuns {
    double overInvZ;    // 1/z at the end of the next run
    F64x2 overUV;       // u/z and v/z there
    I32x4 to, next;     // fixed-point values at the run's end and at the next run's end
    I32x4 from, delta;  // at the run's first pixel, and the per-pixel steps
    int32_t x;          // the run's first pixel
    int32_t length;     // its pixel count, 1 .. spanLength
    int32_t remaining;  // pixels of the span after this run
};

inline TexelRuns beginTexelRuns(const PolygonWalk& walk, const Span& span, bool depth)
{
    TexelRuns runs;
    runs.overInvZ = span.start[attrInvZ] + walk.gradient16[attrInvZ];
    const F64x2 startUV = f64x2_load(span.start + attrU);
    runs.overUV = f64x2_add(startUV, f64x2_load(walk.gradient16 + attrU));
    const F64x2 z = depthScalePair(f64x2_set(span.start[attrInvZ], runs.overInvZ));
    const I32x4 zValues = depth ? depthFromScaledPair(z) : fixedFromDoubles(z);
    const I32x4 firstLane = i32x4_set(-1, 0, 0, 0);
    runs.to = i32x4_or(i32x4_and(zValues, firstLane),
                       i32x4_moveUp<1>(fixedFromDoubles(f64x2_mul(startUV, f64x2_splatLow(z)))));
    runs.next = i32x4_or(i32x4_and(i32x4_moveDown<1>(zValues), firstLane),
                         i32x4_moveUp<1>(fixedFromDoubles(f64x2_mul(runs.overUV, f64x2_splatHigh(z)))));
    runs.x = span.x;
    runs.length = 0;
    runs.remaining = span.count;
    return runs;
}

// Sets up the next run (as nextRun does); false when the span is done.
[[gnu::always_inline]] inline bool nextTexelRun(const PolygonWalk& walk, TexelRuns& runs, bool depth)
{
    if (runs.remaining <= 0) return false;
    runs.x += runs.length;
    runs.length = runs.remaining < spanLength ? runs.remaining : spanLength;
    runs.remaining -= runs.length;
    runs.from = runs.to;
    runs.to = runs.next;
    // The steps as runStep and depthRunStep make them: the difference shifted
    // arithmetically, and behind the depth test the depth lane's 64-bit
    // difference shifted, whose top four bits are those of the borrow.
    const I32x4 difference = i32x4_sub(runs.to, runs.from);
    runs.delta = i32x4_shiftRightArith<spanShift>(difference);
    if (depth) {
        const I32x4 sign = i32x4_splat(INT32_MIN);
        const I32x4 borrow = i32x4_cmpgt(i32x4_xor(runs.from, sign), i32x4_xor(runs.to, sign));
        const I32x4 wide = i32x4_or(i32x4_shiftRight<spanShift>(difference),
                                    i32x4_and(borrow, i32x4_splat(static_cast<int32_t>(0xF0000000u))));
        const I32x4 firstLane = i32x4_set(-1, 0, 0, 0);
        runs.delta = i32x4_or(i32x4_and(firstLane, wide), i32x4_andnot(firstLane, runs.delta));
    }
    // A shorter last run still takes its end values a full spanLength ahead.
    if (runs.remaining > 0) {
        runs.overUV = f64x2_add(runs.overUV, f64x2_load(walk.gradient16 + attrU));
        runs.overInvZ = runs.overInvZ + walk.gradient16[attrInvZ];
        const double z = depthScale(runs.overInvZ);
        const int32_t zValue = depth ? depthFromScaled(z) : fixedFromDouble(z);
        runs.next =
            i32x4_or(i32x4_fromInt(zValue), i32x4_moveUp<1>(fixedFromDoubles(f64x2_mul(runs.overUV, f64x2_splat(z)))));
    }
    return true;
}

// The values of a run's first four pixels, one pixel per lane, and their steps
// from one group of four to the next.
struct TexelGroups {
    I32x4 z, u, v;              // depth (or its truncation) and the 16.16 texel u and v
    I32x4 zStep, uStep, vStep;  // four pixels' steps
};

// The groups of the current run: the run's values at pixels 0 to 3 (lane a of
// value k is slot a at pixel k) turned into one vector per slot.
inline TexelGroups texelGroups(const TexelRuns& runs)
{
    const I32x4 p1 = i32x4_add(runs.from, runs.delta);
    const I32x4 p2 = i32x4_add(p1, runs.delta);
    const I32x4 p3 = i32x4_add(p2, runs.delta);
    const I32x4 low01 = i32x4_interleaveLow(runs.from, p1), low23 = i32x4_interleaveLow(p2, p3);
    const I32x4 high01 = i32x4_interleaveHigh(runs.from, p1), high23 = i32x4_interleaveHigh(p2, p3);
    const I32x4 step = i32x4_shiftLeft<2>(runs.delta);
    return TexelGroups{i64x2_interleaveLow(low01, low23),   i64x2_interleaveHigh(low01, low23),
                       i64x2_interleaveLow(high01, high23), i32x4_shuffle<0, 0, 0, 0>(step),
                       i32x4_shuffle<1, 1, 1, 1>(step),     i32x4_shuffle<2, 2, 2, 2>(step)};
}

// Pixel values of one run are made a full spanLength at a time (fixed-length
// loops the compiler vectorises), or for a shorter run its groups of four
// (values past the run's length are made and dropped), into the run's output:
// the frame buffer itself for a full opaque run without depth test, else a
// scratch run, which commitRun then puts into the frame buffer as it is,
// blended, or behind the depth test.
using ScratchRun = uint32_t[spanLength];

inline uint32_t* runOutput(const PolygonWalk& walk, const SpanRuns& runs, ScratchRun& scratch)
{
    if (walk.writeMode == writeOpaque && runs.length == spanLength) return runs.frame + runs.x;
    return scratch;
}
// A value stepped by `step` at four pixels from `start`, one per lane.
inline I32x4 fourSteps(uint32_t start, uint32_t step)
{
    return i32x4_set(static_cast<int32_t>(start), static_cast<int32_t>(start + step),
                     static_cast<int32_t>(start + 2 * step), static_cast<int32_t>(start + 3 * step));
}

// One group of four pixels behind the depth test: z their depths with the sign
// bit flipped (so that the signed compare orders them unsigned), `within` the
// lanes that may be drawn. With `choose` (a constant where it is inlined),
// colours() is asked only when a pixel passes, and when all four pass the
// frame is not read: for the runs of long spans, whose groups mostly pass or
// fail together. Without it the group is written without a branch, for short
// spans, whose varying lengths would have the branches guessed wrong.
template <typename Colours>
[[gnu::always_inline]] inline void depthTestGroup(uint32_t* frame, uint32_t* depth, I32x4 z, I32x4 within,
                                                  Colours colours, bool choose)
{
    const I32x4 sign = i32x4_splat(INT32_MIN);
    const I32x4 old = i32x4_load(depth);
    const I32x4 drawn = i32x4_and(within, i32x4_cmpgt(i32x4_xor(old, sign), z));
    if (!choose) {
        i32x4_store(frame, i32x4_or(i32x4_and(drawn, colours()), i32x4_andnot(drawn, i32x4_load(frame))));
        i32x4_store(depth, i32x4_or(i32x4_and(drawn, i32x4_xor(z, sign)), i32x4_andnot(drawn, old)));
        return;
    }
    const uint32_t passed = i32x4_signMask(drawn);
    if (passed == 0) return;
    const I32x4 colour = colours();
    if (passed == 0xFu) {
        i32x4_store(frame, colour);
        i32x4_store(depth, i32x4_xor(z, sign));
    } else {
        i32x4_store(frame, i32x4_or(i32x4_and(drawn, colour), i32x4_andnot(drawn, i32x4_load(frame))));
        i32x4_store(depth, i32x4_or(i32x4_and(drawn, i32x4_xor(z, sign)), i32x4_andnot(drawn, old)));
    }
}

// The depth test of a run of m pixels four at a time, as depthTestValues does
// one at a time: depth 65536 z stepped and tested unsigned, a pixel failing the
// test keeping its colour and depth. When m is not a multiple of four the last
// group reaches up to three pixels past the run; those lanes never pass the
// test, so their pixels are read and written back as they were. The caller
// makes sure those pixels lie within the run's row, which only the band drawing
// it touches. `at` is where the run's first group takes its values from (its
// texel coordinates, or a pointer to them); colours(at) gives the four values of
// a group and next(at) the place of the group after it. `choose` as
// depthTestGroup takes it.
template <typename Place, typename Colours, typename Next>
[[gnu::always_inline]] inline void depthTestGroupsOf(uint32_t* frame, uint32_t* depth, int32_t m, uint32_t d,
                                                     uint32_t dd, bool choose, Place at, Colours colours, Next next)
{
    const I32x4 sign = i32x4_splat(INT32_MIN);  // unsigned order through the signed compare
    I32x4 z = i32x4_xor(fourSteps(d, dd), sign);
    const I32x4 zStep = i32x4_splat(static_cast<int32_t>(4 * dd));
    I32x4 lane = i32x4_set(0, 1, 2, 3);
    const I32x4 count = i32x4_splat(m);
    for (int32_t k = 0; k < m; k += 4) {
        depthTestGroup(
            frame + k, depth + k, z, i32x4_cmplt(lane, count), [&] { return colours(at); }, choose);
        at = next(at);
        z = i32x4_add(z, zStep);
        lane = i32x4_add(lane, i32x4_splat(4));
    }
}

// The same with the values of the run's pixels in `values`, which holds at
// least the groups' pixels.
inline void depthTestGroups(uint32_t* frame, uint32_t* depth, const uint32_t* values, int32_t m, uint32_t d,
                            uint32_t dd)
{
    depthTestGroupsOf(
        frame, depth, m, d, dd, false, values, [](const uint32_t* at) { return i32x4_load(at); },
        [](const uint32_t* at) { return at + 4; });
}

// 50 % blend of four pixels, as blendPixel.
inline I32x4 blendPixels(I32x4 p, I32x4 f)
{
    const I32x4 even = i32x4_splat(0x00FEFEFE);
    return i32x4_add(i32x4_shiftRight<1>(i32x4_and(p, even)), i32x4_shiftRight<1>(i32x4_and(f, even)));
}

// A run without the depth test (walk.writeMode writeOpaque or writeBlend)
// written four pixels at a time, as writeRun writes a scratch run: colours(at)
// gives the values of a group, next(at) the place of the group after it (as
// depthTestGroupsOf takes them). The last group of a run whose length is not
// a multiple of four is made whole and only the run's pixels of it written.
template <typename Place, typename Colours, typename Next>
[[gnu::always_inline]] inline void writeGroupsOf(const PolygonWalk& walk, const SpanRuns& runs, Place at,
                                                 Colours colours, Next next)
{
    uint32_t* const frame = runs.frame + runs.x;
    const int32_t m = runs.length;
    const bool blend = walk.writeMode == writeBlend;
    int32_t k = 0;
    for (; k + 4 <= m; k += 4) {
        const I32x4 values = colours(at);
        i32x4_store(frame + k, blend ? blendPixels(values, i32x4_load(frame + k)) : values);
        at = next(at);
    }
    if (k == m) return;
    alignas(16) uint32_t values[4];
    i32x4_storeAligned(values, colours(at));
    for (int32_t j = 0; k + j < m; ++j) frame[k + j] = blend ? blendPixel(values[j], frame[k + j]) : values[j];
}

// True for an opaque run of m pixels from x behind the depth test whose groups
// of four end within the row, which the fillers then test and write a group at
// a time (depthTestGroupsOf) with values made as they go, without a scratch run.
inline bool groupedDepthRun(const PolygonWalk& walk, int32_t x, int32_t m)
{
    return walk.writeMode == writeDepth && x + ((m + 3) & ~3) <= walk.width;
}

// A span of at most spanLength pixels is a single run. For a filler that
// carries u and v (leftEdgeTexture) its fixed-point values at the first pixel
// and their per-pixel steps are made here straight from the span, with the
// bits beginRuns and nextRun give them (the run's end a full spanLength
// ahead), so that a short span needs no SpanRuns. `depth` as runs.depth: the
// depth value of 65536 z behind the depth test, else its truncation.
struct TexelRun {
    uint32_t d, dd;  // depth and its step
    uint32_t u, du;  // 16.16 texel column and its step
    uint32_t v, dv;  // 16.16 texel row and its step
};

// The values of a TexelRun as they are made: the texel coordinates and
// their steps in one vector (lanes u, v, du, dv), the depth and its step.
struct TexelSteps {
    I32x4 uv;
    uint32_t d, dd;
};

// The TexelSteps of a span whose first pixel has 1/z `startInvZ` and u/z,
// v/z `startUV`, the spanLength steps of the slots being `invZ16` and `uv16`.
inline TexelSteps texelStepsAt(double startInvZ, F64x2 startUV, double invZ16, F64x2 uv16, bool depth)
{
    const double endInvZ = startInvZ + invZ16;
    const F64x2 z = depthScalePair(f64x2_set(startInvZ, endInvZ));
    const I32x4 zValues = depth ? depthFromScaledPair(z) : fixedFromDoubles(z);
    const F64x2 endUV = f64x2_add(startUV, uv16);
    // Lanes: u and v at the first pixel, then a full run on.
    const I32x4 ends = i64x2_interleaveLow(fixedFromDoubles(f64x2_mul(startUV, f64x2_splatLow(z))),
                                           fixedFromDoubles(f64x2_mul(endUV, f64x2_splatHigh(z))));
    // The steps: the two's-complement differences, shifted right arithmetically.
    const I32x4 steps = i32x4_shiftRightArith<spanShift>(i32x4_sub(i32x4_moveDown<2>(ends), ends));
    TexelSteps run;
    run.uv = i64x2_interleaveLow(ends, steps);
    run.d = static_cast<uint32_t>(lane0(zValues));
    const uint32_t dEnd = static_cast<uint32_t>(lane0(i32x4_moveDown<1>(zValues)));
    // Behind the depth test the ends are unsigned and may lie more than 2^31
    // apart, so their difference is taken in 64 bits (as depthRunStep does).
    run.dd = depth ? static_cast<uint32_t>((static_cast<int64_t>(dEnd) - static_cast<int64_t>(run.d)) >> spanShift)
                   : static_cast<uint32_t>(static_cast<int32_t>(dEnd - run.d) >> spanShift);
    return run;
}

// The TexelRun of TexelSteps.
inline TexelRun texelRunOf(const TexelSteps& steps)
{
    alignas(16) uint32_t uv[4];
    i32x4_storeAligned(uv, steps.uv);
    return TexelRun{steps.d, steps.dd, uv[0], uv[2], uv[1], uv[3]};
}

inline TexelRun texelRun(const PolygonWalk& walk, const Span& span, bool depth)
{
    return texelRunOf(texelStepsAt(span.start[attrInvZ], f64x2_load(span.start + attrU), walk.gradient16[attrInvZ],
                                   f64x2_load(walk.gradient16 + attrU), depth));
}

// One edge of a textured triangle as setUpEdge prepares it: x one row below
// the start corner's integer row and its step per row; on the left side also
// 1/z, u/z and v/z and their steps, made with the reciprocal of the edge's
// height, as the left walker makes them.
struct TextureEdge {
    double x, dxdy;
    double invZ, invZStep;
    F64x2 uv, uvStep;
};

inline TextureEdge textureEdge(const WorkVertex& s, const WorkVertex& e, bool left)
{
    const double dy = static_cast<double>(e.screenY) - s.screenY;
    const double dx = static_cast<double>(e.screenX) - s.screenX;
    const double frac = 1.0 - (static_cast<double>(s.screenY) - s.screenYi);
    TextureEdge edge;
    if (!left) {
        edge.dxdy = dy != 0.0 ? dx / dy : 0.0;
        edge.x = s.screenX + frac * edge.dxdy;
        edge.invZ = edge.invZStep = 0.0;
        edge.uv = edge.uvStep = f64x2_zero();
        return edge;
    }
    const double r = reciprocal(dy);
    edge.dxdy = dx * r;
    edge.x = s.screenX + frac * edge.dxdy;
    edge.invZStep = (e.invZ - s.invZ) * r;
    edge.invZ = s.invZ + frac * edge.invZStep;
    const F64x2 startUV = f64x2_set(s.texU, s.texV);
    edge.uvStep = f64x2_mul(f64x2_sub(f64x2_set(e.texU, e.texV), startUV), f64x2_splat(r));
    edge.uv = f64x2_add(startUV, f64x2_mul(f64x2_splat(frac), edge.uvStep));
    return edge;
}

// A row of a textured triangle with pixels: its span, the values at its first
// pixel and, for a span of one run, that run's fixed-point values (depth
// values behind the depth test).
struct TextureRow {
    TexelSteps run;
    size_t first;  // the span's first pixel in the buffers
    int32_t y, x, count;
    double invZ;
    F64x2 uv;
};
constexpr int32_t textureRowBatch = 32;

// The span of a listed row.
inline Span rowSpanOf(const TextureRow& row)
{
    Span span;
    span.y = row.y;
    span.x = row.x;
    span.count = row.count;
    span.start[attrInvZ] = row.invZ;
    f64x2_store(span.start + attrU, row.uv);
    return span;
}

// A triangle of a filler that carries u and v (leftEdgeTexture), walked as
// beginPolygon, rowSpan and nextRow walk it, and so to the same pixels: the
// long edge on one side, the two through the middle corner on the other, each
// edge's values stepped from its own start, the bottom row never drawn. The
// edges are set up together and the rows run with them in registers. The rows
// are walked first, a batch at a time, and those with pixels listed with
// their spans and their short runs' values, so that the divisions and
// conversions of one row do not wait on the pixels of the row before; then
// drawRows(rows, count, walk) draws each batch (the walk holds the gradients,
// the write mode and the width). False, with nothing drawn, for a triangle
// reaching further above the screen than the walkers step row by row: the
// general walk takes it.
template <typename DrawRows>
[[gnu::always_inline]] inline bool walkTextureTriangle(const DrawBand& band, const FaceLook& face, DrawRows drawRows)
{
    const int32_t width = frameSettings.screen.width;
    const int32_t height = frameSettings.screen.height;
    if (FrameBuffer == nullptr || width <= 0 || height <= 0) return true;
    PolygonRows rows;
    if (!triangleRows(band, width, height, rows)) return true;
    const WorkVertex* c = band.polygon;
    const int32_t top = rows.top, bottom = rows.bottom;
    if (rows.minY < -maxRowsSteppedAbove) return false;

    // The x-gradients from the corners in their ring order, multiplied by
    // 1/D; collinear corners draw nothing.
    const double x0 = c[0].screenX, x1 = c[1].screenX, x2 = c[2].screenX;
    const double y0 = c[0].screenY, y1 = c[1].screenY, y2 = c[2].screenY;
    const double t1 = y1 - y2;
    const double t2 = y0 - y2;
    const double d = (x0 - x2) * t1 - (x1 - x2) * t2;
    if (d == 0.0) return true;
    const double inverse = 1.0 / d;
    PolygonWalk walk;
    walk.width = width;
    const auto gradient = [&](double a0, double a1, double a2) { return ((a0 - a2) * t1 - (a1 - a2) * t2) * inverse; };
    walk.gradient[attrInvZ] = gradient(c[0].invZ, c[1].invZ, c[2].invZ);
    walk.gradient[attrU] = gradient(c[0].texU, c[1].texU, c[2].texU);
    walk.gradient[attrV] = gradient(c[0].texV, c[1].texV, c[2].texV);
    walk.gradient[attrReflU] = walk.gradient[attrReflV] = 0.0;
    for (int a = 0; a < maxAttributes; ++a) walk.gradient16[a] = spanLengthF * walk.gradient[a];
    const bool depth = depthTesting();
    const bool blend = face.transparency != 0;
    walk.writeMode = depth ? (blend ? writeDepthBlend : writeDepth) : (blend ? writeBlend : writeOpaque);

    // The left walker moves forward through the ring, the right one backward:
    // the long edge is on the left when the corner after the top is the bottom.
    const int32_t middle = 3 - top - bottom;
    const bool longLeft = (top + 1) % 3 == bottom;
    const WorkVertex& t = c[top];
    const WorkVertex& m = c[middle];
    const WorkVertex& b = c[bottom];
    const TextureEdge longEdge = textureEdge(t, b, longLeft);
    const TextureEdge upper = textureEdge(t, m, !longLeft);
    const TextureEdge lower = textureEdge(m, b, !longLeft);
    TextureEdge left = longLeft ? longEdge : upper;
    TextureEdge right = longLeft ? upper : longEdge;

    const double invZ1 = walk.gradient[attrInvZ];
    const F64x2 uv1 = f64x2_load(walk.gradient + attrU);
    const double invZ16 = walk.gradient16[attrInvZ];
    const F64x2 uv16 = f64x2_load(walk.gradient16 + attrU);
    const bool depthValues = walk.writeMode >= writeDepth;
    const size_t stride = static_cast<size_t>(width);
    TextureRow listed[textureRowBatch];
    int32_t count = 0;
    const int32_t firstRow = rows.firstRow;
    const int32_t end = rows.maxY < rows.endRow ? rows.maxY : rows.endRow;
    int32_t split = m.screenYi < end ? m.screenYi : end;
    int32_t y = rows.minY;
    for (int32_t segmentEnd = split;; segmentEnd = end) {
        for (; y < segmentEnd; ++y) {
            if (y >= firstRow) [[likely]] {
                // As rowSpan: the span's ends clamped into the row (it has
                // pixels exactly when the unclamped ends are in the row's
                // reach, distinct and in order), the values measured from
                // the unclamped left x.
                const int32_t xr = truncSaturate(right.x);
                int32_t xl = truncSaturate(left.x);
                if (xl < 0) xl = 0;
                const int64_t pixels = static_cast<int64_t>(xr < width ? xr : width) - xl;
                const double f = 1.0 - (left.x - xl);
                TextureRow& row = listed[count];
                row.y = y;
                row.x = xl;
                row.count = static_cast<int32_t>(pixels);
                row.first = static_cast<size_t>(y) * stride + static_cast<size_t>(xl);
                row.invZ = left.invZ + f * invZ1;
                row.uv = f64x2_add(left.uv, f64x2_mul(f64x2_splat(f), uv1));
                row.run = texelStepsAt(row.invZ, row.uv, invZ16, uv16, depthValues);
                count += pixels > 0;
                if (count == textureRowBatch) {
                    drawRows(listed, count, walk);
                    count = 0;
                }
            }
            left.x += left.dxdy;
            right.x += right.dxdy;
            left.invZ += left.invZStep;
            left.uv = f64x2_add(left.uv, left.uvStep);
        }
        if (segmentEnd == end) break;
        if (longLeft)
            right = lower;
        else
            left = lower;
    }
    drawRows(listed, count, walk);
    return true;
}

// Puts a scratch run's values into the frame buffer (and depth buffer).
void writeRun(const PolygonWalk& walk, const SpanRuns& runs, const uint32_t* values);
// Puts the run's values into place unless runOutput had them made there.
inline void commitRun(const PolygonWalk& walk, const SpanRuns& runs, const uint32_t* values)
{
    if (values != runs.frame + runs.x) writeRun(walk, runs, values);
}
