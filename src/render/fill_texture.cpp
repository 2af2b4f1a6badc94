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

}  // namespace

void fillTexture(DrawBand& band, const FaceLook& face, int32_t n, const MapImage* texture)
{
    if (texture == nullptr) return;
    PolygonWalk walk;
    if (!beginPolygon(walk, band, face, n, leftEdgeTexture)) return;
    RowCursor row = rowCursor(walk, leftEdgeTexture);
    do {
        Span span;
        if (rowSpan(walk, row, span, leftEdgeTexture) && !drawShortSpan(walk, span, *texture))
            drawTextureRuns(walk, span, *texture);
    } while (nextRow(walk, row, leftEdgeTexture));
}
