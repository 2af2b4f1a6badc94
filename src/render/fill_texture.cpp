// The perspective texture filler: copies texels of one map onto the polygon,
// exact every 16 pixels and linear in between. Draws kind 1 (the texture) and
// kind 2 (the dispatcher has put the reflection coordinates into texU, texV).
#include "render/edge.h"
#include "render/fill.h"

using RunIndices = uint32_t[spanLength];  // map indices, row x 256 + column

namespace {

// Texel indices of one run. u and v are 16.16 texel coordinates stepped in
// 32-bit wrapping arithmetic; the map repeats, so only bits 16-23 of each count.
void textureIndices(RunIndices& index, uint32_t u, uint32_t du, uint32_t v, uint32_t dv)
{
    for (int k = 0; k < spanLength; ++k) {
        index[k] = ((v >> 8) & 0xFF00u) | ((u >> 16) & 0xFFu);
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

}  // namespace

void fillTexture(DrawBand& band, const FaceLook& face, int32_t n, const MapImage* texture)
{
    if (texture == nullptr) return;
    PolygonWalk walk;
    if (!beginPolygon(walk, band, face, n, leftEdgeTexture)) return;
    RowCursor row = rowCursor(walk, leftEdgeTexture);
    RunIndices index;
    ScratchRun scratch;
    do {
        Span span;
        if (!rowSpan(walk, row, span, leftEdgeTexture)) continue;
        SpanRuns runs;
        beginRuns(walk, span, runs, leftEdgeTexture);
        while (nextRun(walk, runs, leftEdgeTexture)) {
            textureIndices(index, static_cast<uint32_t>(runs.from[attrU]), static_cast<uint32_t>(runs.delta[attrU]),
                           static_cast<uint32_t>(runs.from[attrV]), static_cast<uint32_t>(runs.delta[attrV]));
            uint32_t* out = runOutput(walk, runs, scratch);
            gatherTexels(out, *texture, index, runs.length);
            commitRun(walk, runs, out);
        }
    } while (nextRow(walk, row, leftEdgeTexture));
}
