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

struct RunColours {
    int32_t from[3], delta[3];
};

// The colours along one span, a run at a time: colour over z and 1/z at the current
// position (attributes sampled as the walker samples them, a pixel on from the pixel's
// own corner), stepped a full run at a time as the walker steps its over-z values.
struct SpanColours {
    double overZ[3], invZ;
    double step[3], invZStep;
    double scale;
};

SpanColours spanColours(const ColourPlane& plane, const PolygonWalk& walk, const Span& span, double scale)
{
    SpanColours s;
    const double px = double(span.x) + 1.0 - plane.x0, py = double(span.y) + 1.0 - plane.y0;
    for (int ch = 0; ch < 3; ++ch) {
        s.overZ[ch] = plane.at[ch] + px * plane.dx[ch] + py * plane.dy[ch];
        s.step[ch] = plane.dx[ch] * spanLengthF;
    }
    s.invZ = span.start[attrInvZ];
    s.invZStep = walk.gradient16[attrInvZ];
    s.scale = scale;
    return s;
}

// The fixed-point colours at the cursor, clamped to 0..255 before they are scaled.
inline void colourHere(const SpanColours& s, int32_t out[3])
{
    const double z = s.invZ != 0.0 ? s.scale / s.invZ : 0.0;
    for (int ch = 0; ch < 3; ++ch) {
        double c = s.overZ[ch] * z;
        const double top = 255.0 * s.scale;
        if (!(c > 0.0)) c = 0.0;
        if (c > top) c = top;
        out[ch] = int32_t(c);
    }
}

// The cursor a full run on.
inline void stepColours(SpanColours& s)
{
    for (int ch = 0; ch < 3; ++ch) s.overZ[ch] += s.step[ch];
    s.invZ += s.invZStep;
}

// The steps of one run from its first pixel's colours to those a full run on. The
// division truncates toward zero, so that every pixel of the run stays between the two
// ends and within 0..255.
void runColours(RunColours& run, const int32_t from[3], const int32_t to[3])
{
    for (int ch = 0; ch < 3; ++ch) {
        run.from[ch] = from[ch];
        run.delta[ch] = (to[ch] - from[ch]) / spanLength;
    }
}

// The factors of four pixels of a run, from `c` (blue, green, red in 16.16, stepped by
// `d` a pixel), as 16-bit lanes: blue, green, red, 0 of each pixel, two pixels a register.
inline void runFactors(I32x4& c, const I32x4 d, I32x4& f01, I32x4& f23)
{
    I32x4 f[4];
    for (I32x4& v : f) {
        v = i32x4_shiftRight<16>(c);
        c = i32x4_add(c, d);
    }
    f01 = i32x4_pack16(f[0], f[1]);
    f23 = i32x4_pack16(f[2], f[3]);
}

inline I32x4 runStart(const RunColours& run)
{
    return i32x4_set(run.from[2], run.from[1], run.from[0], 0);
}
inline I32x4 runStep(const RunColours& run)
{
    return i32x4_set(run.delta[2], run.delta[1], run.delta[0], 0);
}

// Four pixels times their factors, shifted right by 8: a product stays below 2^16, so
// the 16-bit multiply keeps it whole.
inline I32x4 modulate(I32x4 pixels, I32x4 f01, I32x4 f23)
{
    const I32x4 low = i16x8_shiftRight<8>(i16x8_mulLow(i8x16_widenLow(pixels), f01));
    const I32x4 high = i16x8_shiftRight<8>(i16x8_mulLow(i8x16_widenHigh(pixels), f23));
    return i16x8_packUnsigned8(low, high);
}

// A run's pixels of the colour itself: each channel's whole part.
void colourPixels(uint32_t* out, const RunColours& run)
{
    I32x4 c = runStart(run);
    const I32x4 d = runStep(run);
    for (int k = 0; k < spanLength; k += 4) {
        I32x4 f01, f23;
        runFactors(c, d, f01, f23);
        i32x4_store(out + k, i16x8_packUnsigned8(f01, f23));
    }
}

// A run's texels modulated by the factors (0..256). u and v are 16.16 texel
// coordinates; the map repeats, so only bits 16-23 of each count.
void mapPixels(uint32_t* out, const MapImage& map, const SpanRuns& runs, const RunColours& run)
{
    uint32_t index[spanLength];
    uint32_t u = uint32_t(runs.from[attrU]), v = uint32_t(runs.from[attrV]);
    const uint32_t du = uint32_t(runs.delta[attrU]), dv = uint32_t(runs.delta[attrV]);
    for (int k = 0; k < spanLength; ++k) {
        index[k] = ((v >> 8) & 0xFF00u) | ((u >> 16) & 0xFFu);
        u += du;
        v += dv;
    }
    I32x4 c = runStart(run);
    const I32x4 d = runStep(run);
    const uint32_t* texel = map.pixels;
    for (int k = 0; k < spanLength; k += 4) {
        I32x4 f01, f23;
        runFactors(c, d, f01, f23);
        const I32x4 t = i32x4_set(static_cast<int32_t>(texel[index[k]]), static_cast<int32_t>(texel[index[k + 1]]),
                                  static_cast<int32_t>(texel[index[k + 2]]), static_cast<int32_t>(texel[index[k + 3]]));
        i32x4_store(out + k, modulate(t, f01, f23));
    }
}

// The frame pixels of a run as the face's own filler left them, modulated by the
// factors, as a map's texels are; behind the depth test only the pixels whose depth is
// this polygon's own, which that filler drew. Only the run's own pixels are read.
void modulateFrame(const PolygonWalk& walk, const SpanRuns& runs, const RunColours& run)
{
    uint32_t* frame = runs.frame + runs.x;
    const int32_t m = runs.length;
    uint32_t pixels[spanLength] = {};
    for (int32_t k = 0; k < m; ++k) pixels[k] = frame[k];
    uint32_t lit[spanLength];
    I32x4 c = runStart(run);
    const I32x4 d = runStep(run);
    for (int k = 0; k < spanLength; k += 4) {
        I32x4 f01, f23;
        runFactors(c, d, f01, f23);
        i32x4_store(lit + k, modulate(i32x4_load(pixels + k), f01, f23));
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

// One walk for both forms: `leftKind` is a constant at each call below, so that each gets
// the row and run stepping compiled for its slots.
inline void fillLit(DrawBand& band, const FaceLook& face, int32_t n, const MapImage* map, const LitCorner* colours,
                    int32_t leftKind, bool modulate)
{
    PolygonWalk walk;
    if (!beginPolygon(walk, band, face, n, leftKind)) return;
    const ColourPlane plane = colourPlane(band.polygon, colours);
    const double scale = map || modulate ? factorScale : colourScale;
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
        int32_t end[3], ahead[3];
        colourHere(cursor, end);
        stepColours(cursor);
        colourHere(cursor, ahead);
        while (nextRun(walk, runs, leftKind)) {
            const int32_t from[3] = {end[0], end[1], end[2]};
            for (int ch = 0; ch < 3; ++ch) end[ch] = ahead[ch];
            const int32_t* next = end;
            if (runs.remaining > 0) {
                stepColours(cursor);
                colourHere(cursor, ahead);
            }
            RunColours run;
            runColours(run, from, next);
            if (modulate) {
                modulateFrame(walk, runs, run);
                continue;
            }
            uint32_t* out = runOutput(walk, runs, scratch);
            if (map)
                mapPixels(out, *map, runs, run);
            else
                colourPixels(out, run);
            commitRun(walk, runs, out);
        }
    } while (nextRow(walk, row, leftKind));
}

}  // namespace

void fillGouraud(DrawBand& band, const FaceLook& face, int32_t n, const MapImage* map, const LitCorner* colours)
{
    if (map)
        fillLit(band, face, n, map, colours, leftEdgeTexture, false);
    else
        fillLit(band, face, n, nullptr, colours, leftEdgeDepth, false);
}

// Walked as the fillers with maps walk (leftEdgeTexture and leftEdgeDual make the same
// depths), so that behind the depth test each pixel's depth matches what the first
// filler wrote.
void modulateGouraud(DrawBand& band, const FaceLook& face, int32_t n, const LitCorner* colours)
{
    fillLit(band, face, n, nullptr, colours, leftEdgeTexture, true);
}
