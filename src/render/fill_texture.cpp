// The perspective texture filler: copies texels of one map onto the polygon,
// exact every 16 pixels and linear in between. Draws kind 1 (the texture) and
// kind 2 (the dispatcher has put the reflection coordinates into texU, texV).
#include "render/edge.h"
#include "render/fill.h"

using RunIndices = uint32_t[spanLength];  // map indices, row x 256 + column

namespace {

// The map index of 16.16 texel coordinates: row x 256 + column.
inline uint32_t texelIndex(uint32_t u, uint32_t v)
{
    return ((v >> 8) & 0xFF00u) | ((u >> 16) & 0xFFu);
}

// Texel indices of one run. u and v are 16.16 texel coordinates stepped in
// 32-bit wrapping arithmetic; the map repeats, so only bits 16-23 of each count.
void textureIndices(RunIndices& index, uint32_t u, uint32_t du, uint32_t v, uint32_t dv)
{
    for (int k = 0; k < spanLength; ++k) {
        index[k] = texelIndex(u, v);
        u += du;
        v += dv;
    }
}

// Map texels at the run's first m indices, four per step (so up to three more;
// out has room for spanLength).
void gatherTexels(uint32_t* out, const MapImage& map, const RunIndices& index, int32_t m)
{
    for (int k = 0; k < m; k += 4) {
        out[k] = map.pixels[index[k]];
        out[k + 1] = map.pixels[index[k + 1]];
        out[k + 2] = map.pixels[index[k + 2]];
        out[k + 3] = map.pixels[index[k + 3]];
    }
}

// An opaque run of m pixels behind the depth test, its texels fetched as they
// are tested, four at a time: without a scratch run, whose single stores a
// vector load would have to wait for. Only for a run whose groups end within
// the row (groupedDepthRun), as depthTestGroupsOf reads and writes whole groups.
[[gnu::always_inline]] inline void depthTestTexels(uint32_t* frame, uint32_t* depth, const MapImage& map, int32_t m,
                                                   const TexelRun& run)
{
    uint32_t u = run.u, v = run.v;
    depthTestGroupsOf(frame, depth, m, run.d, run.dd, [&](int32_t) {
        const uint32_t t0 = map.pixels[texelIndex(u, v)];
        const uint32_t t1 = map.pixels[texelIndex(u + run.du, v + run.dv)];
        const uint32_t t2 = map.pixels[texelIndex(u + 2 * run.du, v + 2 * run.dv)];
        const uint32_t t3 = map.pixels[texelIndex(u + 3 * run.du, v + 3 * run.dv)];
        u += 4 * run.du;
        v += 4 * run.dv;
        return i32x4_set(static_cast<int32_t>(t0), static_cast<int32_t>(t1), static_cast<int32_t>(t2),
                         static_cast<int32_t>(t3));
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

// The runs of a longer span behind the depth test. Out of line, so that the
// other spans' loop keeps its registers: a run whose groups end within the
// row goes to depthTestTexels, the others through a scratch run.
[[gnu::noinline]] void drawDepthSpan(const PolygonWalk& walk, const Span& span, const MapImage& map)
{
    SpanRuns runs;
    beginRuns(walk, span, runs, leftEdgeTexture);
    while (nextRun(walk, runs, leftEdgeTexture)) {
        const TexelRun run{static_cast<uint32_t>(runs.from[attrInvZ]), static_cast<uint32_t>(runs.delta[attrInvZ]),
                           static_cast<uint32_t>(runs.from[attrU]),    static_cast<uint32_t>(runs.delta[attrU]),
                           static_cast<uint32_t>(runs.from[attrV]),    static_cast<uint32_t>(runs.delta[attrV])};
        if (groupedDepthRun(walk, runs.x, runs.length)) {
            depthTestTexels(runs.frame + runs.x, runs.depth + runs.x, map, runs.length, run);
            continue;
        }
        RunIndices index;
        ScratchRun scratch;
        textureIndices(index, run.u, run.du, run.v, run.dv);
        gatherTexels(scratch, map, index, runs.length);
        writeRun(walk, runs, scratch);
    }
}

// A span that drawShortSpan does not draw: behind the depth test by
// drawDepthSpan, else run by run through the scratch runs (or straight into
// the frame).
[[gnu::always_inline]] inline void drawTextureRuns(const PolygonWalk& walk, const Span& span, const MapImage& map)
{
    if (walk.writeMode == writeDepth) {
        drawDepthSpan(walk, span, map);
        return;
    }
    RunIndices index;
    ScratchRun scratch;
    SpanRuns runs;
    beginRuns(walk, span, runs, leftEdgeTexture);
    while (nextRun(walk, runs, leftEdgeTexture)) {
        textureIndices(index, static_cast<uint32_t>(runs.from[attrU]), static_cast<uint32_t>(runs.delta[attrU]),
                       static_cast<uint32_t>(runs.from[attrV]), static_cast<uint32_t>(runs.delta[attrV]));
        uint32_t* out = runOutput(walk, runs, scratch);
        gatherTexels(out, map, index, runs.length);
        commitRun(walk, runs, out);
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
        drawTextureRuns(walk, rowSpanOf(row), map);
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
