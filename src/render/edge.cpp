// The scan conversion every span filler shares (see edge.h).
#include "render/edge.h"
#include "render/state.h"

#include <cstring>

bool depthTesting()
{
    return frameSettings.zBuffer != 0 && DepthBuffer != nullptr;
}

void advanceRightEdge(PolygonWalk& walk)
{
    setUpEdge(walk, walk.right, -1, 0, false);
}

void advanceLeftEdge(PolygonWalk& walk)
{
    setUpEdge(walk, walk.left, 1, 0, false);
}

void advanceLeftEdgeDepth(PolygonWalk& walk)
{
    setUpEdge(walk, walk.left, 1, leftEdgeDepth, true);
}

void advanceLeftEdgeTexture(PolygonWalk& walk)
{
    setUpEdge(walk, walk.left, 1, leftEdgeTexture, true);
}

void advanceLeftEdgeDual(PolygonWalk& walk)
{
    setUpEdge(walk, walk.left, 1, leftEdgeDual, true);
}

namespace {

void advanceEdge(PolygonWalk& walk, bool leftSide)
{
    if (!leftSide) {
        advanceRightEdge(walk);
        return;
    }
    switch (walk.leftKind) {
    case leftEdgePlain: advanceLeftEdge(walk); break;
    case leftEdgeDepth: advanceLeftEdgeDepth(walk); break;
    case leftEdgeTexture: advanceLeftEdgeTexture(walk); break;
    default: advanceLeftEdgeDual(walk); break;
    }
}

}  // namespace

// Every step moves one corner round the ring, so the bottom is reached within
// cornerCount steps.
bool findEdge(PolygonWalk& walk, bool leftSide)
{
    EdgeWalker& edge = leftSide ? walk.left : walk.right;
    do {
        if (edge.corner == walk.bottom) return false;
        advanceEdge(walk, leftSide);
    } while (edge.rowsLeft <= 0);
    return true;
}

namespace {

// The x-gradients of the first `carried` slots from the first three corners.
// False when they are collinear on the screen (D = 0): such a polygon has no
// defined gradient and is skipped. Inline, so each left kind gets its own copy.
inline bool computeGradients(PolygonWalk& walk, int32_t carried)
{
    const WorkVertex* p = walk.corners;
    const double x0 = p[0].screenX, x1 = p[1].screenX, x2 = p[2].screenX;
    const double y0 = p[0].screenY, y1 = p[1].screenY, y2 = p[2].screenY;
    const double t1 = y1 - y2;
    const double t2 = y0 - y2;
    const double d = (x0 - x2) * t1 - (x1 - x2) * t2;
    if (d == 0.0) return false;
    // The flat filler divides by D; the fillers with maps multiply by 1/D.
    const double inverse = carried == leftEdgeDepth ? 0.0 : 1.0 / d;
    for (int a = 0; a < carried; ++a) {
        const double a0 = cornerValue(p[0], a), a1 = cornerValue(p[1], a), a2 = cornerValue(p[2], a);
        const double numerator = (a0 - a2) * t1 - (a1 - a2) * t2;
        walk.gradient[a] = carried == leftEdgeDepth ? numerator / d : numerator * inverse;
        walk.gradient16[a] = spanLengthF * walk.gradient[a];
    }
    return true;
}

// Moves one walker down `rows` rows at once (over whole edges, then along the
// edge reached); false when the polygon ends on the way.
bool skipEdgeRows(PolygonWalk& walk, bool leftSide, int64_t rows)
{
    EdgeWalker& edge = leftSide ? walk.left : walk.right;
    while (rows >= edge.rowsLeft) {
        rows -= edge.rowsLeft;
        if (!findEdge(walk, leftSide)) return false;
    }
    edge.rowsLeft -= rows;
    edge.x += static_cast<double>(rows) * edge.dxdy;
    if (leftSide)
        for (int a = 0; a < walk.leftKind; ++a) edge.value[a] += static_cast<double>(rows) * edge.step[a];
    return true;
}

}  // namespace

bool beginPolygon(PolygonWalk& walk, DrawBand& band, const RenderFace& face, int32_t n, int32_t leftKind)
{
    const int32_t width = frameSettings.screen.width;
    const int32_t height = frameSettings.screen.height;
    if (n < 3 || n > 4 || FrameBuffer == nullptr || width <= 0 || height <= 0) return false;
    PolygonRows rows;
    if (!polygonRows(band, n, width, height, rows)) return false;
    const int32_t top = rows.top, bottom = rows.bottom;
    const int32_t minY = rows.minY;
    const int32_t firstRow = rows.firstRow, endRow = rows.endRow;

    // The fields the walk reads are set here; the attribute slots start at 0,
    // and those the filler does not carry stay 0. (Field by field: zeroing the
    // whole record at once costs more than the set-up of a small polygon.)
    for (int a = 0; a < maxAttributes; ++a) {
        walk.left.value[a] = walk.left.step[a] = 0.0;
        walk.gradient[a] = walk.gradient16[a] = 0.0;
    }
    walk.left.rowsLeft = walk.right.rowsLeft = 0;
    walk.left.x = walk.left.dxdy = walk.right.x = walk.right.dxdy = 0.0;
    walk.y = 0;
    walk.corners = band.polygon;
    walk.cornerCount = n;
    walk.leftKind = leftKind;
    walk.top = top;
    walk.bottom = bottom;
    walk.width = width;
    walk.firstRow = firstRow;
    walk.endRow = endRow;
    walk.left.corner = top;
    walk.right.corner = top;
    if (!findEdgeOf(walk, false, leftEdgePlain)) return false;
    bool leftFound = false;
    switch (leftKind) {
    case leftEdgePlain: leftFound = findEdgeOf(walk, true, leftEdgePlain); break;
    case leftEdgeDepth: leftFound = findEdgeOf(walk, true, leftEdgeDepth); break;
    case leftEdgeTexture: leftFound = findEdgeOf(walk, true, leftEdgeTexture); break;
    default: leftFound = findEdgeOf(walk, true, leftEdgeDual); break;
    }
    if (!leftFound) return false;
    switch (leftKind) {
    case leftEdgePlain: break;
    case leftEdgeDepth:
        if (!computeGradients(walk, leftEdgeDepth)) return false;
        break;
    case leftEdgeTexture:
        if (!computeGradients(walk, leftEdgeTexture)) return false;
        break;
    default:
        if (!computeGradients(walk, leftEdgeDual)) return false;
        break;
    }

    const bool depth = depthTesting();
    const bool blend = face.transparency != 0;
    walk.writeMode = depth ? (blend ? writeDepthBlend : writeDepth) : (blend ? writeBlend : writeOpaque);
    walk.y = minY;
    if (walk.y < -maxRowsSteppedAbove) {
        const int64_t rowsAbove = static_cast<int64_t>(-maxRowsSteppedAbove) - walk.y;
        if (!skipEdgeRows(walk, false, rowsAbove) || !skipEdgeRows(walk, true, rowsAbove)) return false;
        walk.y = -maxRowsSteppedAbove;
    }
    return true;
}

namespace {

// The blended and depth-tested writes of `m` values, as plain loops so that a
// full run (m a constant spanLength) is vectorised; __restrict tells the
// compiler the buffers do not overlap.
inline void blendValues(uint32_t* __restrict out, const uint32_t* __restrict values, const uint32_t* __restrict frame,
                        int32_t m)
{
    for (int32_t k = 0; k < m; ++k) out[k] = blendPixel(values[k], frame[k]);
}

// Depth 65536 z per pixel, stepped as an unsigned 32-bit value and tested
// unsigned; a pixel failing the test keeps its colour and depth.
inline void depthTestValues(uint32_t* __restrict frame, uint32_t* __restrict depth, const uint32_t* __restrict values,
                            int32_t m, uint32_t d, uint32_t dd)
{
    for (int32_t k = 0; k < m; ++k, d += dd) {
        const uint32_t nearer = 0u - static_cast<uint32_t>(d < depth[k]);  // all ones when drawn
        frame[k] = (values[k] & nearer) | (frame[k] & ~nearer);
        depth[k] = (d & nearer) | (depth[k] & ~nearer);
    }
}

// A run shorter than spanLength copied with four-pixel stores, the last one
// ending at the run's end (stores may overlap: each writes a pixel's own value
// again); a run of 1 to 3 pixels takes three single stores.
inline void copyShortRun(uint32_t* frame, const uint32_t* values, int32_t m)
{
    if (m < 4) {
        frame[0] = values[0];
        frame[m >> 1] = values[m >> 1];
        frame[m - 1] = values[m - 1];
        return;
    }
    for (int32_t k = 0; k + 4 < m; k += 4) i32x4_store(frame + k, i32x4_load(values + k));
    i32x4_store(frame + m - 4, i32x4_load(values + m - 4));
}

}  // namespace

void writeRun(const PolygonWalk& walk, const SpanRuns& runs, const uint32_t* values)
{
    uint32_t* frame = runs.frame + runs.x;
    const int32_t m = runs.length;
    if (walk.writeMode == writeOpaque) {
        copyShortRun(frame, values, m);
        return;
    }
    // A short run behind the depth test whose groups of four end within the row
    // is tested a group at a time (depthTestGroups).
    const int32_t wide = (m + 3) & ~3;
    const bool grouped = walk.writeMode != writeBlend && m < spanLength && runs.x + wide <= walk.width;
    // Blended values are made from the frame as it is, before any depth test.
    ScratchRun blended;
    if (walk.writeMode == writeBlend || walk.writeMode == writeDepthBlend) {
        if (m == spanLength)
            blendValues(blended, values, frame, spanLength);
        else
            blendValues(blended, values, frame, grouped ? wide : m);
        values = blended;
    }
    if (walk.writeMode == writeBlend) {
        std::memcpy(frame, values, static_cast<size_t>(m) * sizeof(uint32_t));
        return;
    }
    uint32_t* depth = runs.depth + runs.x;
    const uint32_t d = static_cast<uint32_t>(runs.from[attrInvZ]);
    const uint32_t dd = static_cast<uint32_t>(runs.delta[attrInvZ]);
    if (m == spanLength)
        depthTestValues(frame, depth, values, spanLength, d, dd);
    else if (grouped)
        depthTestGroups(frame, depth, values, m, d, dd);
    else
        depthTestValues(frame, depth, values, m, d, dd);
}
