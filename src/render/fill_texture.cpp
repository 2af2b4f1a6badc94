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

// Out of line, so that the row loop keeps its registers; each write mode gets
// its own copy of the runs.
[[gnu::noinline]] void drawLongSpan(const PolygonWalk& walk, const Span& span, const MapImage& map)
{
    switch (walk.writeMode) {
    case writeOpaque: drawRuns(walk, span, map, writeOpaque); break;
    case writeBlend: drawRuns(walk, span, map, writeBlend); break;
    case writeDepth: drawRuns(walk, span, map, writeDepth); break;
    default: drawRuns(walk, span, map, writeDepthBlend); break;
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
        if (!rowSpan(walk, row, span, leftEdgeTexture) || drawShortSpan(walk, span, *texture)) continue;
        drawLongSpan(walk, span, *texture);
    } while (nextRow(walk, row, leftEdgeTexture));
}
