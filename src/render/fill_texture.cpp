// The perspective texture filler: copies texels of one map onto the polygon,
// exact every 16 pixels and linear in between. Draws kind 1 (the texture) and
// kind 2 (the dispatcher has put the reflection coordinates into texU, texV).
#include <algorithm>

#include "render/edge.h"
#include "render/fill.h"

namespace {

// The map index of 16.16 texel coordinates: row x 256 + column. u and v are
// stepped in 32-bit wrapping arithmetic; the map repeats, so only bits 16-23
// of each count.
inline uint32_t texelIndex(uint32_t u, uint32_t v)
{
    return ((v >> 8) & 0xFF00u) | ((u >> 16) & 0xFFu);
}

// texelIndex of four pixels, one per lane.
inline I32x4 texelIndices(I32x4 u, I32x4 v)
{
    return i32x4_or(i32x4_and(i32x4_shiftRight<8>(v), i32x4_splat(0xFF00)),
                    i32x4_shiftRight<24>(i32x4_shiftLeft<8>(u)));
}

// The 16.16 texel coordinates of a group of four pixels.
struct TexelPlace {
    I32x4 u, v;
};

// An opaque run of m pixels behind the depth test, its texels fetched as they
// are tested, four at a time: without a scratch run, whose single stores a
// vector load would have to wait for. Only for a run whose groups end within
// the row (groupedDepthRun), as depthTestGroupsOf reads and writes whole groups.
[[gnu::always_inline]] inline void depthTestTexels(uint32_t* frame, uint32_t* depth, const MapImage& map, int32_t m,
                                                   const TexelRun& run)
{
    const I32x4 uStep = i32x4_splat(static_cast<int32_t>(4 * run.du));
    const I32x4 vStep = i32x4_splat(static_cast<int32_t>(4 * run.dv));
    depthTestGroupsOf(
        frame, depth, m, run.d, run.dd, TexelPlace{fourSteps(run.u, run.du), fourSteps(run.v, run.dv)},
        [&map](TexelPlace at) { return i32x4_gather(map.pixels, texelIndices(at.u, at.v)); },
        [uStep, vStep](TexelPlace at) {
            return TexelPlace{i32x4_add(at.u, uStep), i32x4_add(at.v, vStep)};
        });
}

// A span of at most spanLength pixels is one run, drawn here without the
// scratch runs: its texels fetched as they are written. Opaque without the
// depth test they go straight into the frame; behind it they are tested four
// at a time, when those groups end within the row. False, with nothing drawn,
// for any other span.
[[gnu::always_inline]] inline bool drawShortSpan(const PolygonWalk& walk, const Span& span, const MapImage& map)
{
    if (span.count > spanLength) return false;
    uint32_t* const frame = frameRow(span) + span.x;
    const int32_t m = span.count;
    if (walk.writeMode == writeOpaque) {
        const TexelRun run = texelRun(walk, span, false);
        uint32_t u = run.u, v = run.v;
        for (int32_t k = 0; k < m; ++k, u += run.du, v += run.dv) frame[k] = map.pixels[texelIndex(u, v)];
        return true;
    }
    if (!groupedDepthRun(walk, span.x, m)) return false;
    depthTestTexels(frame, depthRow(span) + span.x, map, m, texelRun(walk, span, true));
    return true;
}

// 50 % blend of four pixels, as blendPixel.
inline I32x4 blendPixels(I32x4 p, I32x4 f)
{
    const I32x4 even = i32x4_splat(0x00FEFEFE);
    return i32x4_add(i32x4_shiftRight<1>(i32x4_and(p, even)), i32x4_shiftRight<1>(i32x4_and(f, even)));
}

// The texels of a run's current group of four pixels.
inline I32x4 groupTexels(const MapImage& map, const TexelGroups& g)
{
    return i32x4_gather(map.pixels, texelIndices(g.u, g.v));
}

// The runs of a span in write mode `mode` (a constant where it is inlined),
// four pixels at a time with their values made in vector lanes: straight into
// the frame, blended with it, or behind the depth test (depthTestGroup), a
// blended face's values blended before the test. The last group of a run whose
// length is not a multiple of four is made whole and only the run's pixels of
// it written: behind the depth test, when the group ends within the row, it is
// tested whole with its lanes past the run never drawn.
[[gnu::always_inline]] inline void drawRuns(const PolygonWalk& walk, const Span& span, const MapImage& map,
                                            uint8_t mode)
{
    const bool depth = mode >= writeDepth;
    const bool blend = mode == writeBlend || mode == writeDepthBlend;
    const I32x4 sign = i32x4_splat(INT32_MIN);
    uint32_t* const frameRowStart = frameRow(span);
    uint32_t* const depthRowStart = depth ? depthRow(span) : nullptr;
    TexelRuns runs = beginTexelRuns(walk, span, depth);
    while (nextTexelRun(walk, runs, depth)) {
        TexelGroups g = texelGroups(runs);
        g.z = i32x4_xor(g.z, sign);  // as depthTestGroup takes it
        uint32_t* const frame = frameRowStart + runs.x;
        uint32_t* const depthValues = depth ? depthRowStart + runs.x : nullptr;
        const int32_t m = runs.length;
        // The values of the group at k, blended with the frame for a blended face.
        const auto values = [&](int32_t k) {
            const I32x4 texels = groupTexels(map, g);
            return blend ? blendPixels(texels, i32x4_load(frame + k)) : texels;
        };
        int32_t k = 0;
        for (; k + 4 <= m; k += 4) {
            if (depth)
                depthTestGroup(frame + k, depthValues + k, g.z, i32x4_splat(-1), [&] { return values(k); });
            else
                i32x4_store(frame + k, values(k));
            g.z = i32x4_add(g.z, g.zStep);
            g.u = i32x4_add(g.u, g.uStep);
            g.v = i32x4_add(g.v, g.vStep);
        }
        if (k == m) continue;
        const int32_t left = m - k;
        if (depth && runs.x + k + 4 <= walk.width) {
            const I32x4 within = i32x4_cmplt(i32x4_set(0, 1, 2, 3), i32x4_splat(left));
            depthTestGroup(frame + k, depthValues + k, g.z, within, [&] { return values(k); });
            continue;
        }
        alignas(16) uint32_t texels[4], z[4];
        i32x4_storeAligned(texels, groupTexels(map, g));
        i32x4_storeAligned(z, i32x4_xor(g.z, sign));
        for (int32_t j = 0; j < left; ++j) {
            const uint32_t value = blend ? blendPixel(texels[j], frame[k + j]) : texels[j];
            if (!depth) {
                frame[k + j] = value;
            } else if (z[j] < depthValues[k + j]) {
                frame[k + j] = value;
                depthValues[k + j] = z[j];
            }
        }
    }
}

// A span that drawShortSpan does not draw. Out of line, so that the row loops
// keep their registers; each write mode gets its own copy of the runs.
[[gnu::noinline]] void drawTextureRuns(const PolygonWalk& walk, const Span& span, const MapImage& map)
{
    switch (walk.writeMode) {
    case writeOpaque: drawRuns(walk, span, map, writeOpaque); break;
    case writeBlend: drawRuns(walk, span, map, writeBlend); break;
    case writeDepth: drawRuns(walk, span, map, writeDepth); break;
    default: drawRuns(walk, span, map, writeDepthBlend); break;
    }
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
// pixel and, for a span of one run, that run's fixed-point values.
struct TextureRow {
    TexelSteps run;
    size_t first;  // the span's first pixel in the buffers
    int32_t y, x, count;
    double invZ;
    F64x2 uv;
};
constexpr int32_t textureRowBatch = 32;

// Four lanes of `value` stepped by `step` from lane to lane: value, value +
// step, value + 2 step, value + 3 step (wrapping 32-bit sums).
inline I32x4 laneSteps(I32x4 value, I32x4 step)
{
    const I32x4 odd = i32x4_and(step, i32x4_set(0, -1, 0, -1));
    const I32x4 high = i32x4_and(i32x4_shiftLeft<1>(step), i32x4_set(0, 0, -1, -1));
    return i32x4_add(value, i32x4_add(odd, high));
}

// A run's values at its first four pixels (one per lane) and their steps
// over four pixels. Made where the run is drawn: made with the rows, they
// lengthen the walk of the rows by more than they save.
struct RunLanes {
    I32x4 u, v;   // 16.16 texel column and row
    I32x4 z;      // depth, with its top bit flipped (unsigned order through the signed compare)
    I32x4 steps;  // lanes: the steps of u, v and z over four pixels
};
inline RunLanes runLanes(const TexelSteps& run)
{
    RunLanes lanes;
    lanes.u = laneSteps(i32x4_shuffle<0, 0, 0, 0>(run.uv), i32x4_shuffle<2, 2, 2, 2>(run.uv));
    lanes.v = laneSteps(i32x4_shuffle<1, 1, 1, 1>(run.uv), i32x4_shuffle<3, 3, 3, 3>(run.uv));
    const I32x4 dd = i32x4_splat(static_cast<int32_t>(run.dd));
    lanes.z = i32x4_xor(laneSteps(i32x4_splat(static_cast<int32_t>(run.d)), dd), i32x4_splat(INT32_MIN));
    lanes.steps = i32x4_shiftLeft<2>(i32x4_or(i32x4_moveDown<2>(run.uv), i32x4_moveUp<2>(i32x4_moveDown<3>(dd))));
    return lanes;
}

// The texels of four pixels at 16.16 coordinates u and v, one per lane.
[[gnu::always_inline]] inline I32x4 texelsAt(const MapImage& map, I32x4 u, I32x4 v)
{
    alignas(16) uint32_t index[4];
    i32x4_storeAligned(index, i32x4_or(i32x4_and(i32x4_shiftRight<8>(v), i32x4_splat(0xFF00)),
                                       i32x4_and(i32x4_shiftRight<16>(u), i32x4_splat(0xFF))));
    return i32x4_set(static_cast<int32_t>(map.pixels[index[0]]), static_cast<int32_t>(map.pixels[index[1]]),
                     static_cast<int32_t>(map.pixels[index[2]]), static_cast<int32_t>(map.pixels[index[3]]));
}

// A listed span of one run whose groups of four end within the row, a group
// at a time: opaque, or behind the depth test as depthTestGroupsOf tests it.
// Lanes past the span keep their pixels.
template <bool depth> [[gnu::always_inline]] inline void drawTexelGroups(const TextureRow& row, const MapImage& map)
{
    uint32_t* const frame = FrameBuffer + row.first;
    uint32_t* const depthRow = depth ? DepthBuffer + row.first : nullptr;
    const RunLanes lanes = runLanes(row.run);
    const I32x4 sign = i32x4_splat(INT32_MIN);
    const I32x4 uStep = i32x4_shuffle<0, 0, 0, 0>(lanes.steps);
    const I32x4 vStep = i32x4_shuffle<1, 1, 1, 1>(lanes.steps);
    const I32x4 zStep = i32x4_shuffle<2, 2, 2, 2>(lanes.steps);
    const I32x4 count = i32x4_splat(row.count);
    I32x4 u = lanes.u, v = lanes.v, z = lanes.z;
    I32x4 lane = i32x4_set(0, 1, 2, 3);
    for (int32_t k = 0; k < row.count; k += 4) {
        const I32x4 colour = texelsAt(map, u, v);
        I32x4 drawn = i32x4_cmplt(lane, count);
        if (depth) {
            const I32x4 old = i32x4_load(depthRow + k);
            drawn = i32x4_and(drawn, i32x4_cmpgt(i32x4_xor(old, sign), z));
            i32x4_store(depthRow + k, i32x4_or(i32x4_and(drawn, i32x4_xor(z, sign)), i32x4_andnot(drawn, old)));
            z = i32x4_add(z, zStep);
        }
        i32x4_store(frame + k, i32x4_or(i32x4_and(drawn, colour), i32x4_andnot(drawn, i32x4_load(frame + k))));
        u = i32x4_add(u, uStep);
        v = i32x4_add(v, vStep);
        lane = i32x4_add(lane, i32x4_splat(4));
    }
}

// The spans of rows[0 .. n - 1]: a span of one run, opaque or behind the depth
// test, with its groups of four within the row, a group at a time; any other
// through the runs of the general walk.
void drawTextureRows(const TextureRow* rows, int32_t n, const PolygonWalk& walk, const MapImage& map)
{
    const int32_t width = walk.width;
    for (int32_t k = 0; k < n; ++k) {
        const TextureRow& row = rows[k];
        if (row.count <= spanLength && row.x + ((row.count + 3) & ~3) <= width) {
            if (walk.writeMode == writeDepth) {
                drawTexelGroups<true>(row, map);
                continue;
            }
            if (walk.writeMode == writeOpaque) {
                drawTexelGroups<false>(row, map);
                continue;
            }
        }
        Span span;
        span.y = row.y;
        span.x = row.x;
        span.count = row.count;
        span.start[attrInvZ] = row.invZ;
        f64x2_store(span.start + attrU, row.uv);
        drawTextureRuns(walk, span, map);
    }
}

// A triangle walked as beginPolygon, rowSpan and nextRow walk it with the
// texture's left kind, and so to the same pixels (see fillFlat's triangles):
// the long edge on one side, the two through the middle corner on the other,
// each edge's values stepped from its own start, the bottom row never drawn.
// The rows are walked first, a batch at a time, and those with pixels listed
// with their runs' values, so that the divisions and conversions of one row
// do not wait on the pixels of the row before; then they are drawn. False,
// with nothing drawn, for a triangle reaching further above the screen than
// the walkers step row by row: the general walk takes it.
bool fillTextureTriangle(const DrawBand& band, const FaceLook& face, const MapImage& map)
{
    const int32_t width = frameSettings.screen.width;
    const int32_t height = frameSettings.screen.height;
    if (FrameBuffer == nullptr || width <= 0 || height <= 0) return true;
    PolygonRows rows;
    if (!polygonRows(band, 3, width, height, rows)) return true;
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
                const int32_t xl = std::max(truncSaturate(left.x), 0);
                const int64_t pixels = static_cast<int64_t>(std::min(truncSaturate(right.x), width)) - xl;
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
                    drawTextureRows(listed, count, walk, map);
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
    drawTextureRows(listed, count, walk, map);
    return true;
}

}  // namespace

void fillTexture(DrawBand& band, const FaceLook& face, int32_t n, const MapImage* texture)
{
    if (texture == nullptr) return;
    if (n == 3 && fillTextureTriangle(band, face, *texture)) return;
    PolygonWalk walk;
    if (!beginPolygon(walk, band, face, n, leftEdgeTexture)) return;
    RowCursor row = rowCursor(walk, leftEdgeTexture);
    do {
        Span span;
        if (rowSpan(walk, row, span, leftEdgeTexture) && !drawShortSpan(walk, span, *texture))
            drawTextureRuns(walk, span, *texture);
    } while (nextRow(walk, row, leftEdgeTexture));
}
