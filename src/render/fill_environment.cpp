// The environment fillers: half of an environment texel (a reflection map or
// the light table) added with per-channel saturation to a base colour, the
// texel of a texture or the face's colour, optionally at bump-displaced
// environment coordinates. Per pixel both coordinate pairs advance packed.
#include "render/edge.h"
#include "render/fill.h"

namespace {

// A packed coordinate pair: two 8.8 values in one word, the row in the upper
// half and the column in the lower; each half is bits 8-23 of its 16.16 value.
// A step is added to a pair in one 32-bit addition, so a carry out of the
// column half passes into the row half; that carry is deliberate.
uint32_t packPair(int32_t row, int32_t column)
{
    return ((static_cast<uint32_t>(row) << 8) & 0xFFFF0000u) | ((static_cast<uint32_t>(column) >> 8) & 0xFFFFu);
}

// The texel a pair addresses: row = bits 24-31, column = bits 8-15.
inline uint32_t pairIndex(uint32_t pair)
{
    return ((pair >> 16) & 0xFF00u) | ((pair >> 8) & 0xFFu);
}

// Texture and environment texels of one run, both pairs advanced by their
// steps with one 32-bit addition per pixel.
[[gnu::always_inline]] inline void gatherPairs(ScratchRun& base, ScratchRun& reflected, const MapImage& texture,
                                               const MapImage& environment, uint32_t p, uint32_t ps, uint32_t q,
                                               uint32_t qs, int32_t count)
{
    for (int32_t k = 0; k < count; ++k) {
        base[k] = texture.pixels[pairIndex(p)];
        reflected[k] = environment.pixels[pairIndex(q)];
        p += ps;
        q += qs;
    }
}

// Environment texels of one run addressed by one pair.
[[gnu::always_inline]] inline void gatherPair(ScratchRun& reflected, const MapImage& environment, uint32_t p,
                                              uint32_t ps, int32_t count)
{
    for (int32_t k = 0; k < count; ++k) {
        reflected[k] = environment.pixels[pairIndex(p)];
        p += ps;
    }
}

// As gatherPairs, with the environment lookup displaced by the bump texel at
// the texture's index: its lowest byte holds the horizontal height difference
// and its second byte the vertical one; each is subtracted from the pair's
// column and row byte modulo 256 (so 255 moves one texel on).
[[gnu::always_inline]] inline void gatherBumpedPairs(ScratchRun& base, ScratchRun& reflected, const MapImage& texture,
                                                     const MapImage& environment, const MapImage& bump, uint32_t p,
                                                     uint32_t ps, uint32_t q, uint32_t qs, int32_t count)
{
    for (int32_t k = 0; k < count; ++k) {
        const uint32_t i = pairIndex(p);
        const uint32_t b = bump.pixels[i];
        const uint32_t column = ((q >> 8) - b) & 0xFFu;
        const uint32_t row = ((q >> 24) - (b >> 8)) & 0xFFu;
        base[k] = texture.pixels[i];
        reflected[k] = environment.pixels[(row << 8) | column];
        p += ps;
        q += qs;
    }
}

// A plus half of E, each colour byte the smaller of 255 and the sum; the top
// byte is A's. Halves are below 128, so the low seven bits of each byte of A
// add to them without a carry between bytes; the top bit of each byte of A
// then decides the overflow.
inline uint32_t addHalfSaturate(uint32_t a, uint32_t e)
{
    const uint32_t half = (e & 0x00FEFEFEu) >> 1;
    const uint32_t top = a & 0x00808080u;
    const uint32_t sum = (a & 0x007F7F7Fu) + half;
    const uint32_t over = sum & top;  // bit 7 of each byte whose sum passed 255
    return (a & 0xFF000000u) | (sum ^ top) | ((over << 1) - (over >> 7));
}

// __restrict: the output (frame buffer or scratch run) overlaps neither input.
[[gnu::always_inline]] inline void addHalves(uint32_t* __restrict out, const ScratchRun& base,
                                             const ScratchRun& environment, int32_t count)
{
    for (int32_t k = 0; k < count; ++k) out[k] = addHalfSaturate(base[k], environment[k]);
}

[[gnu::always_inline]] inline void addHalvesToColour(uint32_t* __restrict out, uint32_t colour,
                                                     const ScratchRun& environment, int32_t count)
{
    for (int32_t k = 0; k < count; ++k) out[k] = addHalfSaturate(colour, environment[k]);
}

// addHalfSaturate of four pixels, one per lane.
inline I32x4 addHalvesSaturate(I32x4 a, I32x4 e)
{
    const I32x4 half = i32x4_shiftRight<1>(i32x4_and(e, i32x4_splat(0x00FEFEFE)));
    const I32x4 top = i32x4_and(a, i32x4_splat(0x00808080));
    const I32x4 sum = i32x4_add(i32x4_and(a, i32x4_splat(0x007F7F7F)), half);
    const I32x4 over = i32x4_and(sum, top);
    const I32x4 saturated = i32x4_sub(i32x4_shiftLeft<1>(over), i32x4_shiftRight<7>(over));
    return i32x4_or(i32x4_or(i32x4_and(a, i32x4_splat(static_cast<int32_t>(0xFF000000u))), i32x4_xor(sum, top)),
                    saturated);
}

// The texels of four pixels addressed by a pair p stepped by ps, one per lane.
[[gnu::always_inline]] inline I32x4 pairTexels(const MapImage& map, uint32_t p, uint32_t ps)
{
    return i32x4_set(static_cast<int32_t>(map.pixels[pairIndex(p)]),
                     static_cast<int32_t>(map.pixels[pairIndex(p + ps)]),
                     static_cast<int32_t>(map.pixels[pairIndex(p + 2 * ps)]),
                     static_cast<int32_t>(map.pixels[pairIndex(p + 3 * ps)]));
}

// The texture and environment pairs of a group's first pixel.
struct PairPlace {
    uint32_t t, p;
};

// A run of m pixels of one colour plus half the environment behind the depth
// test (groupedDepthRun), its texels fetched as they are tested, four at a
// time: the pair p stepped by ps from the run's first pixel. `choose` as
// depthTestGroup takes it: for the runs of a longer span, not for a span of
// one run.
[[gnu::always_inline]] inline void depthTestColourEnvironment(uint32_t* frame, uint32_t* depth,
                                                              const MapImage& environment, uint32_t colour, int32_t m,
                                                              uint32_t d, uint32_t dd, uint32_t p, uint32_t ps,
                                                              bool choose)
{
    const I32x4 base = i32x4_splat(static_cast<int32_t>(colour));
    depthTestGroupsOf(
        frame, depth, m, d, dd, choose, p,
        [&](uint32_t at) { return addHalvesSaturate(base, pairTexels(environment, at, ps)); },
        [ps](uint32_t at) { return at + 4 * ps; });
}

// A texture's texel plus half the environment's at four pixels, the pairs at
// the group's first pixel stepped by ts and ps.
[[gnu::always_inline]] inline I32x4 textureEnvironmentGroup(const MapImage& texture, const MapImage& environment,
                                                            PairPlace at, uint32_t ts, uint32_t ps)
{
    return addHalvesSaturate(pairTexels(texture, at.t, ts), pairTexels(environment, at.p, ps));
}

// The same with the environment lookup displaced by the bump texel at the
// texture's index, as gatherBumpedPairs displaces it.
[[gnu::always_inline]] inline I32x4 bumpEnvironmentGroup(const MapImage& texture, const MapImage& environment,
                                                         const MapImage& bump, PairPlace at, uint32_t ts, uint32_t ps)
{
    // One pixel's texture texel and displaced environment texel, from its pairs.
    const auto texels = [&](uint32_t tk, uint32_t pk, int32_t& base, int32_t& reflected) {
        const uint32_t i = pairIndex(tk);
        const uint32_t b = bump.pixels[i];
        const uint32_t column = ((pk >> 8) - b) & 0xFFu;
        const uint32_t row = ((pk >> 24) - (b >> 8)) & 0xFFu;
        base = static_cast<int32_t>(texture.pixels[i]);
        reflected = static_cast<int32_t>(environment.pixels[(row << 8) | column]);
    };
    int32_t b0, b1, b2, b3, e0, e1, e2, e3;
    texels(at.t, at.p, b0, e0);
    texels(at.t + ts, at.p + ps, b1, e1);
    texels(at.t + 2 * ts, at.p + 2 * ps, b2, e2);
    texels(at.t + 3 * ts, at.p + 3 * ps, b3, e3);
    return addHalvesSaturate(i32x4_set(b0, b1, b2, b3), i32x4_set(e0, e1, e2, e3));
}

// The place of the group after `at`.
inline PairPlace nextPairs(PairPlace at, uint32_t ts, uint32_t ps)
{
    return PairPlace{at.t + 4 * ts, at.p + 4 * ps};
}

// The pixels a run's values are made for: a full run's spanLength (a constant,
// so that those loops are vectorised), or a shorter run's groups of four,
// every value that writeRun reads of it.
template <typename Make> [[gnu::always_inline]] inline void makeRunValues(const SpanRuns& runs, Make make)
{
    if (runs.length == spanLength)
        make(spanLength);
    else
        make((runs.length + 3) & ~3);
}

// Texture pair and its step: row from v, column from u.
uint32_t texturePair(const SpanRuns& runs)
{
    return packPair(runs.from[attrV], runs.from[attrU]);
}
uint32_t textureStep(const SpanRuns& runs)
{
    return packPair(runs.delta[attrV], runs.delta[attrU]);
}
// Environment pair and its step: row from reflU, column from reflV.
uint32_t environmentPair(const SpanRuns& runs)
{
    return packPair(runs.from[attrReflU], runs.from[attrReflV]);
}
uint32_t environmentStep(const SpanRuns& runs)
{
    return packPair(runs.delta[attrReflU], runs.delta[attrReflV]);
}

}  // namespace

void fillTextureEnvironment(DrawBand& band, const FaceLook& face, int32_t n, const MapImage* texture,
                            const MapImage* environment)
{
    if (texture == nullptr || environment == nullptr) return;
    PolygonWalk walk;
    if (!beginPolygon(walk, band, face, n, leftEdgeDual)) return;
    RowCursor row = rowCursor(walk, leftEdgeDual);
    ScratchRun base, reflected, scratch;
    do {
        Span span;
        if (!rowSpan(walk, row, span, leftEdgeDual)) continue;
        SpanRuns runs;
        beginRuns(walk, span, runs, leftEdgeDual);
        while (nextRun(walk, runs, leftEdgeDual)) {
            const uint32_t ts = textureStep(runs), ps = environmentStep(runs);
            const PairPlace first{texturePair(runs), environmentPair(runs)};
            const auto values = [&](PairPlace at) __attribute__((always_inline))
            {
                return textureEnvironmentGroup(*texture, *environment, at, ts, ps);
            };
            const auto next = [ts, ps](PairPlace at) { return nextPairs(at, ts, ps); };
            if (groupedDepthRun(walk, runs.x, runs.length)) {
                depthTestGroupsOf(runs.frame + runs.x, runs.depth + runs.x, runs.length,
                                  static_cast<uint32_t>(runs.from[attrInvZ]),
                                  static_cast<uint32_t>(runs.delta[attrInvZ]), true, first, values, next);
                continue;
            }
            if (walk.writeMode <= writeBlend) {
                writeGroupsOf(walk, runs, first, values, next);
                continue;
            }
            uint32_t* out = runOutput(walk, runs, scratch);
            makeRunValues(runs, [&](int32_t count) {
                gatherPairs(base, reflected, *texture, *environment, texturePair(runs), textureStep(runs),
                            environmentPair(runs), environmentStep(runs), count);
                addHalves(out, base, reflected, count);
            });
            commitRun(walk, runs, out);
        }
    } while (nextRow(walk, row, leftEdgeDual));
}

namespace {

// A span of the colour and environment filler: a span of one run behind the
// depth test whose groups end within the row from its TexelRun, four pixels at
// a time; any other run by run.
[[gnu::always_inline]] inline void drawColourEnvironmentSpan(const PolygonWalk& walk, const Span& span,
                                                             const TexelRun* shortRun, const MapImage& environment,
                                                             uint32_t colour)
{
    if (shortRun != nullptr) {
        const TexelRun& run = *shortRun;
        depthTestColourEnvironment(frameRow(span) + span.x, depthRow(span) + span.x, environment, colour, span.count,
                                   run.d, run.dd, packPair(static_cast<int32_t>(run.v), static_cast<int32_t>(run.u)),
                                   packPair(static_cast<int32_t>(run.dv), static_cast<int32_t>(run.du)), false);
        return;
    }
    ScratchRun reflected, scratch;
    SpanRuns runs;
    beginRuns(walk, span, runs, leftEdgeTexture);
    while (nextRun(walk, runs, leftEdgeTexture)) {
        if (groupedDepthRun(walk, runs.x, runs.length)) {
            depthTestColourEnvironment(runs.frame + runs.x, runs.depth + runs.x, environment, colour, runs.length,
                                       static_cast<uint32_t>(runs.from[attrInvZ]),
                                       static_cast<uint32_t>(runs.delta[attrInvZ]), texturePair(runs),
                                       textureStep(runs), true);
            continue;
        }
        if (walk.writeMode <= writeBlend) {
            const uint32_t ps = textureStep(runs);
            const I32x4 base = i32x4_splat(static_cast<int32_t>(colour));
            writeGroupsOf(
                walk, runs, texturePair(runs),
                [&](uint32_t at) { return addHalvesSaturate(base, pairTexels(environment, at, ps)); },
                [ps](uint32_t at) { return at + 4 * ps; });
            continue;
        }
        uint32_t* out = runOutput(walk, runs, scratch);
        makeRunValues(runs, [&](int32_t count) {
            gatherPair(reflected, environment, texturePair(runs), textureStep(runs), count);
            addHalvesToColour(out, colour, reflected, count);
        });
        commitRun(walk, runs, out);
    }
}

// A batch of a triangle's rows.
void drawColourEnvironmentRows(const TextureRow* rows, int32_t n, const PolygonWalk& walk, const MapImage& environment,
                               uint32_t colour)
{
    for (int32_t k = 0; k < n; ++k) {
        const TextureRow& row = rows[k];
        if (row.count <= spanLength && groupedDepthRun(walk, row.x, row.count)) {
            const TexelRun run = texelRunOf(row.run);
            drawColourEnvironmentSpan(walk, rowSpanOf(row), &run, environment, colour);
        } else {
            drawColourEnvironmentSpan(walk, rowSpanOf(row), nullptr, environment, colour);
        }
    }
}

}  // namespace

// The dispatcher has put the reflection coordinates into texU and texV, so the
// texture pair addresses the environment.
void fillColourEnvironment(DrawBand& band, const FaceLook& face, int32_t n, const MapImage* environment)
{
    if (environment == nullptr) return;
    const uint32_t colour = face.colour;
    if (n == 3 && walkTextureTriangle(band, face, [&](const TextureRow* rows, int32_t count, const PolygonWalk& walk) {
            drawColourEnvironmentRows(rows, count, walk, *environment, colour);
        }))
        return;
    PolygonWalk walk;
    if (!beginPolygon(walk, band, face, n, leftEdgeTexture)) return;
    RowCursor row = rowCursor(walk, leftEdgeTexture);
    do {
        Span span;
        if (!rowSpan(walk, row, span, leftEdgeTexture)) continue;
        if (span.count <= spanLength && groupedDepthRun(walk, span.x, span.count)) {
            // A span of one run: its values straight from the span, without the runs.
            const TexelRun run = texelRun(walk, span, true);
            drawColourEnvironmentSpan(walk, span, &run, *environment, colour);
        } else {
            drawColourEnvironmentSpan(walk, span, nullptr, *environment, colour);
        }
    } while (nextRow(walk, row, leftEdgeTexture));
}

void fillBumpEnvironment(DrawBand& band, const FaceLook& face, int32_t n, const MapImage* texture,
                         const MapImage* environment, const MapImage* bump)
{
    if (texture == nullptr || environment == nullptr || bump == nullptr) return;
    PolygonWalk walk;
    if (!beginPolygon(walk, band, face, n, leftEdgeDual)) return;
    RowCursor row = rowCursor(walk, leftEdgeDual);
    ScratchRun base, reflected, scratch;
    do {
        Span span;
        if (!rowSpan(walk, row, span, leftEdgeDual)) continue;
        SpanRuns runs;
        beginRuns(walk, span, runs, leftEdgeDual);
        while (nextRun(walk, runs, leftEdgeDual)) {
            const uint32_t ts = textureStep(runs), ps = environmentStep(runs);
            const PairPlace first{texturePair(runs), environmentPair(runs)};
            const auto values = [&](PairPlace at) __attribute__((always_inline))
            {
                return bumpEnvironmentGroup(*texture, *environment, *bump, at, ts, ps);
            };
            const auto next = [ts, ps](PairPlace at) { return nextPairs(at, ts, ps); };
            if (groupedDepthRun(walk, runs.x, runs.length)) {
                depthTestGroupsOf(runs.frame + runs.x, runs.depth + runs.x, runs.length,
                                  static_cast<uint32_t>(runs.from[attrInvZ]),
                                  static_cast<uint32_t>(runs.delta[attrInvZ]), true, first, values, next);
                continue;
            }
            // Opaque runs keep the scratch runs, which measured as fast here.
            if (walk.writeMode == writeBlend) {
                writeGroupsOf(walk, runs, first, values, next);
                continue;
            }
            uint32_t* out = runOutput(walk, runs, scratch);
            makeRunValues(runs, [&](int32_t count) {
                gatherBumpedPairs(base, reflected, *texture, *environment, *bump, texturePair(runs), textureStep(runs),
                                  environmentPair(runs), environmentStep(runs), count);
                addHalves(out, base, reflected, count);
            });
            commitRun(walk, runs, out);
        }
    } while (nextRow(walk, row, leftEdgeDual));
}
