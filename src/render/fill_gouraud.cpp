// The perspective-correct Gouraud filler of the Lights mode: each corner's lit colour
// over z is a plane across the polygon, divided by 1/z once per 16-pixel run and stepped
// linearly in between, as the texture coordinates are. Draws the colour itself, or a map
// (texture, or the reflection coordinates the dispatcher put into texU, texV) modulated
// by it. The walk, the runs, the depth test and the blend are the edge walker's.
#include "render/edge.h"
#include "render/fill.h"
#include "render/lighting.h"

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

// The colours of pixel x of the span (attributes sampled as the walker samples them,
// a pixel on from the span's start), clamped to 0..255 before they are scaled.
void colourAt(const ColourPlane& plane, const PolygonWalk& walk, const Span& span, int32_t x, double scale,
              int32_t out[3])
{
    const double invZ = span.start[attrInvZ] + double(x - span.x) * walk.gradient[attrInvZ];
    const double z = invZ != 0.0 ? 1.0 / invZ : 0.0;
    const double px = double(x) + 1.0 - plane.x0, py = double(span.y) + 1.0 - plane.y0;
    for (int ch = 0; ch < 3; ++ch) {
        double c = (plane.at[ch] + px * plane.dx[ch] + py * plane.dy[ch]) * z;
        if (!(c > 0.0)) c = 0.0;
        if (c > 255.0) c = 255.0;
        out[ch] = int32_t(c * scale);
    }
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

// A run's pixels of the colour itself.
void colourPixels(uint32_t* out, const RunColours& run)
{
    uint32_t r = uint32_t(run.from[0]), g = uint32_t(run.from[1]), b = uint32_t(run.from[2]);
    const uint32_t dr = uint32_t(run.delta[0]), dg = uint32_t(run.delta[1]), db = uint32_t(run.delta[2]);
    for (int k = 0; k < spanLength; ++k) {
        out[k] = ((r >> 16) << 16) | ((g >> 16) << 8) | (b >> 16);
        r += dr;
        g += dg;
        b += db;
    }
}

// A run's texels modulated by the factors. u and v are 16.16 texel coordinates; the map
// repeats, so only bits 16-23 of each count.
void mapPixels(uint32_t* out, const MapImage& map, const SpanRuns& runs, const RunColours& run)
{
    uint32_t u = uint32_t(runs.from[attrU]), v = uint32_t(runs.from[attrV]);
    const uint32_t du = uint32_t(runs.delta[attrU]), dv = uint32_t(runs.delta[attrV]);
    uint32_t r = uint32_t(run.from[0]), g = uint32_t(run.from[1]), b = uint32_t(run.from[2]);
    const uint32_t dr = uint32_t(run.delta[0]), dg = uint32_t(run.delta[1]), db = uint32_t(run.delta[2]);
    for (int k = 0; k < spanLength; ++k) {
        const uint32_t t = map.pixels[((v >> 8) & 0xFF00u) | ((u >> 16) & 0xFFu)];
        const uint32_t red = (((t >> 16) & 0xFFu) * (r >> 16)) >> 8;
        const uint32_t green = (((t >> 8) & 0xFFu) * (g >> 16)) >> 8;
        const uint32_t blue = ((t & 0xFFu) * (b >> 16)) >> 8;
        out[k] = (red << 16) | (green << 8) | blue;
        u += du;
        v += dv;
        r += dr;
        g += dg;
        b += db;
    }
}

// One walk for both forms: `leftKind` is a constant at each call below, so that each gets
// the row and run stepping compiled for its slots.
inline void fillLit(DrawBand& band, const RenderFace& face, int32_t n, const MapImage* map, const LitCorner* colours,
                    int32_t leftKind)
{
    PolygonWalk walk;
    if (!beginPolygon(walk, band, face, n, leftKind)) return;
    const ColourPlane plane = colourPlane(band.polygon, colours);
    const double scale = map ? factorScale : colourScale;
    RowCursor row = rowCursor(walk, leftKind);
    ScratchRun scratch;
    do {
        Span span;
        if (!rowSpan(walk, row, span, leftKind)) continue;
        SpanRuns runs;
        beginRuns(walk, span, runs, leftKind);
        int32_t next[3];
        colourAt(plane, walk, span, span.x, scale, next);
        while (nextRun(walk, runs, leftKind)) {
            int32_t from[3] = {next[0], next[1], next[2]};
            colourAt(plane, walk, span, runs.x + spanLength, scale, next);
            RunColours run;
            runColours(run, from, next);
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

void fillGouraud(DrawBand& band, const RenderFace& face, int32_t n, const MapImage* map, const LitCorner* colours)
{
    if (map)
        fillLit(band, face, n, map, colours, leftEdgeTexture);
    else
        fillLit(band, face, n, nullptr, colours, leftEdgeDepth);
}
