// The perspective texture filler: copies texels of one map onto the polygon,
// exact every 16 pixels and linear in between. Draws kind 1 (the texture) and
// kind 2 (the dispatcher has put the reflection coordinates into texU, texV).
#include "render/edge.h"
#include "render/fill.h"

// One run of texels. u and v are 16.16 texel coordinates, stepped in 32-bit
// wrapping arithmetic; the map repeats, so only bits 16-23 of each matter.
static void textureRun(uint32_t* out, const uint32_t* map, uint32_t u, uint32_t du, uint32_t v,
                       uint32_t dv, int32_t m)
{
    for (int32_t k = 0; k < m; ++k) {
        out[k] = map[((v >> 8) & 0xFF00u) | ((u >> 16) & 0xFFu)];
        u += du;
        v += dv;
    }
}

void fillTexture(const RenderFace& face, int32_t n, const MapImage* texture)
{
    if (texture == nullptr) return;
    PolygonWalk walk;
    if (!beginPolygon(walk, face, n, leftEdgeTexture)) return;
    uint32_t scratch[spanLength];
    do {
        Span span;
        if (!rowSpan(walk, span)) continue;
        SpanRuns runs;
        beginRuns(walk, span, runs);
        while (nextRun(walk, runs)) {
            textureRun(runOutput(walk, runs, scratch), texture->pixels, static_cast<uint32_t>(runs.from[attrU]),
                       static_cast<uint32_t>(runs.delta[attrU]), static_cast<uint32_t>(runs.from[attrV]),
                       static_cast<uint32_t>(runs.delta[attrV]), runs.length);
            commitRun(walk, runs, scratch);
        }
    } while (nextRow(walk));
}
