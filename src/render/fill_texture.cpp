// The perspective texture filler: copies texels of one map onto the polygon,
// exact every 16 pixels and linear in between. Draws kind 1 (the texture) and
// kind 2 (the dispatcher has put the reflection coordinates into texU, texV).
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

// The 16.16 texel coordinates of a group's first pixel.
struct TexelPlace {
    uint32_t u, v;
};

// An opaque run of m pixels behind the depth test, its texels fetched as they
// are tested, four at a time: without a scratch run, whose single stores a
// vector load would have to wait for. Only for a run whose groups end within
// the row (groupedDepthRun), as depthTestGroupsOf reads and writes whole
// groups. Used for spans of one run, whose few groups take their indices in
// general registers sooner than through the vector lanes.
[[gnu::always_inline]] inline void depthTestTexels(uint32_t* frame, uint32_t* depth, const MapImage& map, int32_t m,
                                                   const TexelRun& run)
{
    depthTestGroupsOf(
        frame, depth, m, run.d, run.dd, false, TexelPlace{run.u, run.v},
        [&](TexelPlace at) {
            const uint32_t t0 = map.pixels[texelIndex(at.u, at.v)];
            const uint32_t t1 = map.pixels[texelIndex(at.u + run.du, at.v + run.dv)];
            const uint32_t t2 = map.pixels[texelIndex(at.u + 2 * run.du, at.v + 2 * run.dv)];
            const uint32_t t3 = map.pixels[texelIndex(at.u + 3 * run.du, at.v + 3 * run.dv)];
            return i32x4_set(static_cast<int32_t>(t0), static_cast<int32_t>(t1), static_cast<int32_t>(t2),
                             static_cast<int32_t>(t3));
        },
        [&](TexelPlace at) {
            return TexelPlace{at.u + 4 * run.du, at.v + 4 * run.dv};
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
        // Unrolled, so that the four groups of a full run are scheduled together.
#pragma GCC unroll 4
        for (; k + 4 <= m; k += 4) {
            if (depth)
                depthTestGroup(
                    frame + k, depthValues + k, g.z, i32x4_splat(-1), [&] { return values(k); }, true);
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
            depthTestGroup(
                frame + k, depthValues + k, g.z, within, [&] { return values(k); }, true);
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

// A listed span of one run (1 to spanLength pixels) whose groups of four end
// within the row, a group at a time: opaque, or behind the depth test as
// depthTestGroupsOf tests it. Lanes past the span keep their pixels. The
// groups follow each other, each behind a test of its own instead of one loop's:
// the spans of a small triangle widen and narrow row by row, which those tests
// follow better than a loop's end.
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
    const auto group = [&](int32_t k) {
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
    };
    group(0);
    if (row.count <= 4) return;
    group(4);
    if (row.count <= 8) return;
    group(8);
    if (row.count <= 12) return;
    group(12);
}

// The rows of a batch in write mode `mode` (a constant where it is inlined):
// a span of one run with its groups of four within the row, opaque or behind
// the depth test, a group at a time; any other through the runs of the
// general walk.
template <uint8_t mode>
[[gnu::always_inline]] inline void drawModeRows(const TextureRow* rows, int32_t n, const PolygonWalk& walk,
                                                const MapImage& map)
{
    const int32_t width = walk.width;
    for (int32_t k = 0; k < n; ++k) {
        const TextureRow& row = rows[k];
        if (row.count <= spanLength && row.x + ((row.count + 3) & ~3) <= width)
            drawTexelGroups<mode == writeDepth>(row, map);
        else
            drawTextureRuns(walk, rowSpanOf(row), map);
    }
}

// The spans of rows[0 .. n - 1]: the write mode is the polygon's, so it is
// chosen once for the batch.
void drawTextureRows(const TextureRow* rows, int32_t n, const PolygonWalk& walk, const MapImage& map)
{
    if (walk.writeMode == writeDepth) {
        drawModeRows<writeDepth>(rows, n, walk, map);
    } else if (walk.writeMode == writeOpaque) {
        drawModeRows<writeOpaque>(rows, n, walk, map);
    } else {
        for (int32_t k = 0; k < n; ++k) drawTextureRuns(walk, rowSpanOf(rows[k]), map);
    }
}

}  // namespace

void fillTexture(DrawBand& band, const FaceLook& face, int32_t n, const MapImage* texture)
{
    if (texture == nullptr) return;
    if (n == 3 &&
        walkTextureTriangle(band, face, [texture](const TextureRow* rows, int32_t count, const PolygonWalk& walk) {
            drawTextureRows(rows, count, walk, *texture);
        }))
        return;
    PolygonWalk walk;
    if (!beginPolygon(walk, band, face, n, leftEdgeTexture)) return;
    RowCursor row = rowCursor(walk, leftEdgeTexture);
    do {
        Span span;
        if (rowSpan(walk, row, span, leftEdgeTexture) && !drawShortSpan(walk, span, *texture))
            drawTextureRuns(walk, span, *texture);
    } while (nextRow(walk, row, leftEdgeTexture));
}
