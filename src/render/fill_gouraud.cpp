// The perspective-correct Gouraud filler of the Lights mode: each corner's lit colour
// over z is a plane across the polygon, divided by 1/z once per 16-pixel run and stepped
// linearly in between, as the texture coordinates are. Draws the colour itself, or a map
// (texture, or the reflection coordinates the dispatcher put into texU, texV) modulated
// by it. The walk, the runs, the depth test and the blend are the edge walker's.
#include "render/edge.h"
#include "render/fill.h"
#include "render/lighting.h"
#include "render/simd.h"

namespace {

// Colour over z at a screen point, per channel: at (x0, y0) and its steps along x and y.
struct ColourPlane {
    double x0, y0;
    double at[3], dx[3], dy[3];
};

// The plane through the first three corners. Collinear corners give no plane: the first
// corner's colour then holds across (beginPolygon rejects them for every filler that
// interpolates, so it is only a guard).
ColourPlane colourPlane(const WorkVertex* c, const LitCorner* colour)
{
    ColourPlane plane;
    plane.x0 = c[0].screenX;
    plane.y0 = c[0].screenY;
    const double x1 = double(c[1].screenX) - c[0].screenX, y1 = double(c[1].screenY) - c[0].screenY;
    const double x2 = double(c[2].screenX) - c[0].screenX, y2 = double(c[2].screenY) - c[0].screenY;
    const double det = x1 * y2 - x2 * y1;
    const double v0[3] = {colour[0].red, colour[0].green, colour[0].blue};
    const double v1[3] = {colour[1].red, colour[1].green, colour[1].blue};
    const double v2[3] = {colour[2].red, colour[2].green, colour[2].blue};
    for (int ch = 0; ch < 3; ++ch) {
        plane.at[ch] = v0[ch];
        const double d1 = v1[ch] - v0[ch], d2 = v2[ch] - v0[ch];
        plane.dx[ch] = det != 0.0 ? (d1 * y2 - d2 * y1) / det : 0.0;
        plane.dy[ch] = det != 0.0 ? (d2 * x1 - d1 * x2) / det : 0.0;
    }
    return plane;
}

// Fixed-point colours: 0..255 a channel times 65536 for the colour itself; for a map's
// factor 0..256 times 65536, so that a texel times the factor's whole part, shifted
// right by 8, gives the texel back at full light.
constexpr double colourScale = 65536.0;
constexpr double factorScale = 65536.0 * 256.0 / 255.0;

// The colours along one span, a run at a time: colour over z and 1/z at the current
// position (attributes sampled as the walker samples them, a pixel on from the pixel's
// own corner), stepped a full run at a time as the walker steps its over-z values. The
// channels go in pairs, blue and green, then red beside a 0 that stays 0.
struct SpanColours {
    F64x2 blueGreen, red;
    F64x2 blueGreenStep, redStep;
    double invZ, invZStep;
    double scale;
};

SpanColours spanColours(const ColourPlane& plane, const PolygonWalk& walk, const Span& span, double scale)
{
    const double px = double(span.x) + 1.0 - plane.x0, py = double(span.y) + 1.0 - plane.y0;
    double overZ[3], step[3];
    for (int ch = 0; ch < 3; ++ch) {
        overZ[ch] = plane.at[ch] + px * plane.dx[ch] + py * plane.dy[ch];
        step[ch] = plane.dx[ch] * spanLengthF;
    }
    SpanColours s;
    s.blueGreen = f64x2_set(overZ[2], overZ[1]);
    s.red = f64x2_set(overZ[0], 0.0);
    s.blueGreenStep = f64x2_set(step[2], step[1]);
    s.redStep = f64x2_set(step[0], 0.0);
    s.invZ = span.start[attrInvZ];
    s.invZStep = walk.gradient16[attrInvZ];
    s.scale = scale;
    return s;
}

// Each lane of c clamped to 0..top (not-a-number to 0) before it is truncated; chosen
// without branches, as near a colour of 0 the product's sign flips from run to run.
inline I32x4 clampedFixed(F64x2 c, F64x2 top)
{
    return f64x2_truncToI32(f64x2_min(f64x2_max(c, f64x2_zero()), top));
}

// The fixed-point colours at the cursor, clamped to 0..255 before they are scaled:
// blue, green, red and 0 in the four lanes.
inline I32x4 colourHere(const SpanColours& s)
{
    const double z = s.invZ != 0.0 ? s.scale / s.invZ : 0.0;
    const F64x2 zz = f64x2_splat(z), top = f64x2_splat(255.0 * s.scale);
    return i64x2_interleaveLow(clampedFixed(f64x2_mul(s.blueGreen, zz), top), clampedFixed(f64x2_mul(s.red, zz), top));
}

// The cursor a full run on.
inline void stepColours(SpanColours& s)
{
    s.blueGreen = f64x2_add(s.blueGreen, s.blueGreenStep);
    s.red = f64x2_add(s.red, s.redStep);
    s.invZ += s.invZStep;
}

// A run's colours four pixels at a time, one register a channel: lane k holds the
// 16.16 colour of pixel k of the group, and each step moves all four pixels on.
struct GroupColours {
    I32x4 blue, green, red;
    I32x4 blueStep, greenStep, redStep;
};

// The groups of one run from its first pixel's colours to those a full run on (blue,
// green, red, 0 in each). The per-pixel step is the difference divided by the run's
// length, truncated toward zero, so that every pixel of the run stays between the two
// ends and within 0..255.
inline GroupColours groupColours(I32x4 from, I32x4 to)
{
    const I32x4 difference = i32x4_sub(to, from);
    const I32x4 bias = i32x4_and(i32x4_shiftRightArith<31>(difference), i32x4_splat(spanLength - 1));
    const I32x4 delta = i32x4_shiftRightArith<spanShift>(i32x4_add(difference, bias));
    // The first four pixels' colours, turned from a register a pixel into a register a
    // channel.
    const I32x4 c1 = i32x4_add(from, delta), c2 = i32x4_add(c1, delta), c3 = i32x4_add(c2, delta);
    const I32x4 low01 = i32x4_interleaveLow(from, c1), low23 = i32x4_interleaveLow(c2, c3);
    const I32x4 high01 = i32x4_interleaveHigh(from, c1), high23 = i32x4_interleaveHigh(c2, c3);
    GroupColours g;
    g.blue = i64x2_interleaveLow(low01, low23);
    g.green = i64x2_interleaveHigh(low01, low23);
    g.red = i64x2_interleaveLow(high01, high23);
    const I32x4 step = i32x4_shiftLeft<2>(delta);
    g.blueStep = i32x4_shuffle<0, 0, 0, 0>(step);
    g.greenStep = i32x4_shuffle<1, 1, 1, 1>(step);
    g.redStep = i32x4_shuffle<2, 2, 2, 2>(step);
    return g;
}

inline void stepGroup(GroupColours& g)
{
    g.blue = i32x4_add(g.blue, g.blueStep);
    g.green = i32x4_add(g.green, g.greenStep);
    g.red = i32x4_add(g.red, g.redStep);
}

// Four pixels times the group's factors (0..256, each channel's whole part), each
// product shifted right by 8. Taken as 16-bit lanes, a pixel 0x00RRGGBB is blue and red
// in the low bytes of its two halves and green above blue: blue and red are multiplied
// by one register of factors and shifted down, green by another and kept in place. A
// product stays below 2^16, so the 16-bit multiply keeps it whole.
inline I32x4 modulate(I32x4 pixels, const GroupColours& g)
{
    const I32x4 lowHalves = i32x4_splat(0x0000FFFF);
    const I32x4 blueRedFactors = i32x4_or(i32x4_shiftRight<16>(g.blue), i32x4_andnot(lowHalves, g.red));
    const I32x4 greenFactors = i32x4_shiftRight<16>(g.green);
    const I32x4 blueRed = i32x4_and(pixels, i32x4_splat(0x00FF00FF));
    const I32x4 green = i16x8_shiftRight<8>(pixels);
    return i32x4_or(i16x8_shiftRight<8>(i16x8_mulLow(blueRed, blueRedFactors)),
                    i32x4_and(i16x8_mulLow(green, greenFactors), i32x4_splat(0x0000FF00)));
}

// A run's pixels of the colour itself: each channel's whole part (0..255).
void colourPixels(uint32_t* out, GroupColours g)
{
    for (int k = 0; k < spanLength; k += 4) {
        const I32x4 blue = i32x4_shiftRight<16>(g.blue);
        const I32x4 green = i32x4_and(i32x4_shiftRight<8>(g.green), i32x4_splat(0x0000FF00));
        const I32x4 red = i32x4_and(g.red, i32x4_splat(0x00FF0000));
        i32x4_store(out + k, i32x4_or(blue, i32x4_or(green, red)));
        stepGroup(g);
    }
}

// A run's texels modulated by the factors (0..256). u and v are 16.16 texel
// coordinates; the map repeats, so only bits 16-23 of each count.
void mapPixels(uint32_t* out, const MapImage& map, const SpanRuns& runs, GroupColours g)
{
    uint32_t u = uint32_t(runs.from[attrU]), v = uint32_t(runs.from[attrV]);
    const uint32_t du = uint32_t(runs.delta[attrU]), dv = uint32_t(runs.delta[attrV]);
    const uint32_t* texel = map.pixels;
    // The texel indices are made on the integer side, beside the vector work of the
    // modulation.
    auto next = [&]() {
        const uint32_t index = ((v >> 8) & 0xFF00u) | ((u >> 16) & 0xFFu);
        u += du;
        v += dv;
        return i32x4_fromInt(static_cast<int32_t>(texel[index]));
    };
    for (int k = 0; k < spanLength; k += 4) {
        const I32x4 t0 = next(), t1 = next(), t2 = next(), t3 = next();
        const I32x4 t = i64x2_interleaveLow(i32x4_interleaveLow(t0, t1), i32x4_interleaveLow(t2, t3));
        i32x4_store(out + k, modulate(t, g));
        stepGroup(g);
    }
}

// The frame pixels of a run as the face's own filler left them, modulated by the
// factors, as a map's texels are; behind the depth test only the pixels whose depth is
// this polygon's own, which that filler drew. Only the run's own pixels are read.
void modulateFrame(const PolygonWalk& walk, const SpanRuns& runs, GroupColours g)
{
    uint32_t* frame = runs.frame + runs.x;
    const int32_t m = runs.length;
    uint32_t pixels[spanLength] = {};
    for (int32_t k = 0; k < m; ++k) pixels[k] = frame[k];
    uint32_t lit[spanLength];
    for (int k = 0; k < spanLength; k += 4) {
        i32x4_store(lit + k, modulate(i32x4_load(pixels + k), g));
        stepGroup(g);
    }
    if (walk.writeMode < writeDepth) {
        for (int32_t k = 0; k < m; ++k) frame[k] = lit[k];
        return;
    }
    const uint32_t* depth = runs.depth + runs.x;
    uint32_t z = static_cast<uint32_t>(runs.from[attrInvZ]);
    const uint32_t dz = static_cast<uint32_t>(runs.delta[attrInvZ]);
    for (int32_t k = 0; k < m; ++k, z += dz)
        if (depth[k] == z) frame[k] = lit[k];
}

// One walk for every form: the slots, the map and the second pass are constants of each
// form, so that each gets the row and run stepping compiled for just what it carries.
template <int32_t leftKind, bool withMap, bool modulate>
void fillLit(DrawBand& band, const RenderFace& face, int32_t n, const MapImage* map, const LitCorner* colours)
{
    PolygonWalk walk;
    if (!beginPolygon(walk, band, face, n, leftKind)) return;
    const ColourPlane plane = colourPlane(band.polygon, colours);
    const double scale = withMap || modulate ? factorScale : colourScale;
    RowCursor row = rowCursor(walk, leftKind);
    ScratchRun scratch;
    do {
        Span span;
        if (!rowSpan(walk, row, span, leftKind)) continue;
        SpanRuns runs;
        beginRuns(walk, span, runs, leftKind);
        // The colours of each run's end are made a run early, as the walker makes its
        // own, so that the division overlaps the pixels of the run before.
        SpanColours cursor = spanColours(plane, walk, span, scale);
        I32x4 end = colourHere(cursor);
        stepColours(cursor);
        I32x4 ahead = colourHere(cursor);
        while (nextRun(walk, runs, leftKind)) {
            const I32x4 from = end;
            end = ahead;
            if (runs.remaining > 0) {
                stepColours(cursor);
                ahead = colourHere(cursor);
            }
            const GroupColours run = groupColours(from, end);
            if constexpr (modulate) {
                modulateFrame(walk, runs, run);
                continue;
            }
            uint32_t* out = runOutput(walk, runs, scratch);
            if constexpr (withMap)
                mapPixels(out, *map, runs, run);
            else
                colourPixels(out, run);
            commitRun(walk, runs, out);
        }
    } while (nextRow(walk, row, leftKind));
}

}  // namespace

void fillGouraud(DrawBand& band, const RenderFace& face, int32_t n, const MapImage* map, const LitCorner* colours)
{
    if (map)
        fillLit<leftEdgeTexture, true, false>(band, face, n, map, colours);
    else
        fillLit<leftEdgeDepth, false, false>(band, face, n, nullptr, colours);
}

// Walked as the fillers with maps walk (leftEdgeTexture and leftEdgeDual make the same
// depths), so that behind the depth test each pixel's depth matches what the first
// filler wrote.
void modulateGouraud(DrawBand& band, const RenderFace& face, int32_t n, const LitCorner* colours)
{
    fillLit<leftEdgeTexture, false, true>(band, face, n, nullptr, colours);
}
