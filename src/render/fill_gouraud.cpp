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
    // Chosen without branches: near a colour of 0 the product's sign flips from run to
    // run, which a branch would guess wrong.
    const double z = s.invZ != 0.0 ? s.scale / s.invZ : 0.0;
    const double top = 255.0 * s.scale;
    for (int ch = 0; ch < 3; ++ch) {
        const double c = s.overZ[ch] * z;
        const double low = c > 0.0 ? c : 0.0;
        out[ch] = int32_t(low < top ? low : top);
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

// A run's colours four pixels at a time, one register a channel: lane k holds the
// 16.16 colour of pixel k of the group, and each step moves all four pixels on.
struct GroupColours {
    I32x4 blue, green, red;
    I32x4 blueStep, greenStep, redStep;
};

inline I32x4 channelLanes(int32_t from, int32_t delta)
{
    const uint32_t f = static_cast<uint32_t>(from), d = static_cast<uint32_t>(delta);
    return i32x4_set(static_cast<int32_t>(f), static_cast<int32_t>(f + d), static_cast<int32_t>(f + 2 * d),
                     static_cast<int32_t>(f + 3 * d));
}

inline GroupColours groupColours(const RunColours& run)
{
    GroupColours g;
    g.blue = channelLanes(run.from[2], run.delta[2]);
    g.green = channelLanes(run.from[1], run.delta[1]);
    g.red = channelLanes(run.from[0], run.delta[0]);
    g.blueStep = i32x4_splat(static_cast<int32_t>(4u * static_cast<uint32_t>(run.delta[2])));
    g.greenStep = i32x4_splat(static_cast<int32_t>(4u * static_cast<uint32_t>(run.delta[1])));
    g.redStep = i32x4_splat(static_cast<int32_t>(4u * static_cast<uint32_t>(run.delta[0])));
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
void colourPixels(uint32_t* out, const RunColours& run)
{
    GroupColours g = groupColours(run);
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
    GroupColours g = groupColours(run);
    const uint32_t* texel = map.pixels;
    for (int k = 0; k < spanLength; k += 4) {
        const I32x4 t = i32x4_set(static_cast<int32_t>(texel[index[k]]), static_cast<int32_t>(texel[index[k + 1]]),
                                  static_cast<int32_t>(texel[index[k + 2]]), static_cast<int32_t>(texel[index[k + 3]]));
        i32x4_store(out + k, modulate(t, g));
        stepGroup(g);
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
    GroupColours g = groupColours(run);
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
