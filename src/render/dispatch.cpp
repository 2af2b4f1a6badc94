// The working polygon of each visible face, clipped at z = nearLimit where the
// face crosses it, and the dispatch to the span filler of the face's kind.
#include "render/dispatch.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "platform/platform.h"
#include "render/bands.h"
#include "render/evaluate.h"
#include "render/fill.h"
#include "render/lighting.h"
#include "render/sampled.h"
#include "render/screen.h"
#include "render/target.h"

namespace {

// A WorkVertex is the leading fields of a FrameVertex, laid out alike, so a
// corner is copied as one block.
static_assert(offsetof(FrameVertex, screenX) == offsetof(WorkVertex, screenX) &&
                  offsetof(FrameVertex, screenXi) == offsetof(WorkVertex, screenXi) &&
                  offsetof(FrameVertex, invZ) == offsetof(WorkVertex, invZ) &&
                  offsetof(FrameVertex, texUOverZ) == offsetof(WorkVertex, texU) &&
                  offsetof(FrameVertex, reflUOverZ) == offsetof(WorkVertex, reflU) &&
                  offsetof(FrameVertex, reflVOverZ) == offsetof(WorkVertex, reflV),
              "WorkVertex mirrors the head of FrameVertex");
static_assert(sizeof(WorkVertex) == offsetof(FrameVertex, reflVOverZ) + sizeof(float), "no padding to copy");

void copyCorner(const FrameVertex& v, WorkVertex& w)
{
    std::memcpy(&w, &v, sizeof(WorkVertex));
}

// The point of edge a-b on the plane z = nearLimit, measured from a, projected
// as the vertex projection would project it there, with 1/z and its coordinates
// over z.
void intersectNear(const FrameVertex& a, const FrameVertex& b, WorkVertex& w)
{
    const double t = (nearLimit - a.camZ) / (b.camZ - a.camZ);
    const double s = 1 - t;
    const double k = projDistance / nearLimit;  // integer division: 60
    const double camX = a.camX * s + b.camX * t;
    const double camY = a.camY * s + b.camY * t;
    w.screenX = static_cast<float>(camX * k * projScaleX + screenCentreX);
    w.screenY = static_cast<float>(camY * k * projScaleY + screenCentreY);
    w.screenXi = truncateToInt(w.screenX);
    w.screenYi = truncateToInt(w.screenY);
    w.invZ = nearLimit != 0 ? 1.0 / nearLimit : 0.0;
    w.texU = overZ(static_cast<float>(a.texU * s + b.texU * t), w.invZ);
    w.texV = overZ(static_cast<float>(a.texV * s + b.texV * t), w.invZ);
    w.reflU = overZ(static_cast<float>(a.reflU * s + b.reflU * t), w.invZ);
    w.reflV = overZ(static_cast<float>(a.reflV * s + b.reflV * t), w.invZ);
}

// Sutherland-Hodgman against the near plane over the ring corner0, corner1,
// corner2: a triangle keeps 3 corners with one in front and 4 with two.
int32_t clipNear(WorkVertex* polygon, const RenderFace& face)
{
    const FrameVertex* ring[4] = {face.corner0, face.corner1, face.corner2, face.corner0};
    int32_t n = 0;
    for (int k = 0; k < 3; ++k) {
        const FrameVertex& a = *ring[k];
        const FrameVertex& b = *ring[k + 1];
        if (!a.behindNear) {
            copyCorner(a, polygon[n++]);
            if (b.behindNear) intersectNear(a, b, polygon[n++]);
        } else if (!b.behindNear) {
            intersectNear(a, b, polygon[n++]);
        }
    }
    return n;
}

// The winding measure of the first three working corners, in 32-bit integer
// arithmetic that wraps (as the processor's does) instead of overflowing.
int32_t winding(const WorkVertex* polygon)
{
    const uint32_t x0 = static_cast<uint32_t>(polygon[0].screenXi), y0 = static_cast<uint32_t>(polygon[0].screenYi);
    const uint32_t x1 = static_cast<uint32_t>(polygon[1].screenXi), y1 = static_cast<uint32_t>(polygon[1].screenYi);
    const uint32_t x2 = static_cast<uint32_t>(polygon[2].screenXi), y2 = static_cast<uint32_t>(polygon[2].screenYi);
    return static_cast<int32_t>((x2 - x0) * (y1 - y0) - (x1 - x0) * (y2 - y0));
}

void reverseCorners(WorkVertex* polygon, int32_t n)
{
    for (int32_t k = 0; k < n / 2; ++k) {
        const WorkVertex t = polygon[k];
        polygon[k] = polygon[n - 1 - k];
        polygon[n - 1 - k] = t;
    }
}

// Kinds 2 and 4 look their map up by the reflection coordinates: the column
// (reflV) becomes texU and the row (reflU) texV.
void reflectionAsTexture(WorkVertex* polygon, int32_t n)
{
    for (int32_t k = 0; k < n; ++k) {
        polygon[k].texU = polygon[k].reflV;
        polygon[k].texV = polygon[k].reflU;
    }
}

// The environment of kinds 2 to 4: the material's reflection map in Materials
// mode; otherwise the engine's map (kind 2) or the light table (kinds 3, 4).
const MapImage* environmentFor(const RenderFace& face, const MapImage* otherwise)
{
    return RenderMode == renderModeMaterials ? face.reflectionMap : otherwise;
}

// Hands the working polygon to the face's filler. A face whose map is missing
// draws nothing rather than reading through a null map.
void fillFace(DrawBand& band, const RenderFace& face, int32_t n)
{
    switch (face.shading) {
    case shadeFlatColour: fillFlat(band, face, n); break;
    case shadeTexture:
        if (face.primaryMap) fillTexture(band, face, n, face.primaryMap);
        break;
    case shadeEnvironment: {
        const MapImage* env = environmentFor(face, engineReflectionMap);
        if (!env) break;
        reflectionAsTexture(band.polygon, n);
        fillTexture(band, face, n, env);
        break;
    }
    case shadeTextureEnvironment: {
        const MapImage* env = environmentFor(face, LightTable);
        if (face.primaryMap && env) fillTextureEnvironment(band, face, n, face.primaryMap, env);
        break;
    }
    case shadeColourEnvironment: {
        const MapImage* env = environmentFor(face, LightTable);
        if (!env) break;
        reflectionAsTexture(band.polygon, n);
        fillColourEnvironment(band, face, n, env);
        break;
    }
    case shadeTextureBumpReflection:
        if (face.primaryMap && face.reflectionMap && face.bumpMap)
            fillBumpEnvironment(band, face, n, face.primaryMap, face.reflectionMap, face.bumpMap);
        break;
    case shadeTextureBumpLight:
        if (face.primaryMap && LightTable && face.bumpMap)
            fillBumpEnvironment(band, face, n, face.primaryMap, LightTable, face.bumpMap);
        break;
    default: break;
    }
}

// Sorted far to near, the faces and their corners are visited in no memory
// order, so they are fetched ahead of the copies below. The bands fetch the
// face record a few entries ahead, and the corners of one whose record has
// already arrived.
constexpr uint32_t faceLookahead = 8;
constexpr uint32_t cornerLookahead = 4;

// On one thread the entries are drawn in runs, and the lines of a whole run
// (both of a face record that straddles two, and its corners' first) are
// fetched together just before the run is drawn: fetched in one burst their
// misses overlap, where fetches spread one face apart among the fills were
// measured to save nothing there.
constexpr uint32_t fetchRun = 32;

// A prefetch the compiler keeps: it drops a loop of nothing but
// __builtin_prefetch as a loop without effects.
void fetchLine(const void* p)
{
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
}

void prefetchRun(uint32_t first, uint32_t end)
{
    for (uint32_t e = first; e < end; ++e) {
        const RenderFace& face = renderFaces[depthList[e].face];
        fetchLine(&face.crossesNear);
        fetchLine(face.corner0);
        fetchLine(face.corner1);
        fetchLine(face.corner2);
    }
}

}  // namespace

namespace {

// The face's corners as the working polygon, clipped at the near plane when the face
// crosses it; returns the corner count.
int32_t placeCorners(WorkVertex* polygon, const RenderFace& face)
{
    if (face.crossesNear) return clipNear(polygon, face);
    copyCorner(*face.corner0, polygon[0]);
    copyCorner(*face.corner1, polygon[1]);
    copyCorner(*face.corner2, polygon[2]);
    return 3;
}

// Transparent faces, and every face with two-sided drawing on, are turned to the
// viewer; collinear first corners (V = 0) keep their order.
bool turnsToViewer(const WorkVertex* polygon, int32_t n, const RenderFace& face)
{
    return n >= 3 && (face.transparency || twoSided) && winding(polygon) < 0;
}

}  // namespace

int32_t prepareWorkPolygon(DrawBand& band, const RenderFace& face)
{
    WorkVertex* polygon = band.polygon;
    const int32_t n = placeCorners(polygon, face);
    if (turnsToViewer(polygon, n, face)) reverseCorners(polygon, n);
    band.cornerCount = n;
    return n;
}

namespace {

// The Lights mode's corner colours of face `f`, over z, for the corners placeCorners
// makes: clipped as clipNear clips them (a colour on the near plane interpolated along
// its edge as the position is).
int32_t litCornerColours(const RenderFace& face, uint32_t f, LitCorner* out)
{
    const FrameVertex* ring[4] = {face.corner0, face.corner1, face.corner2, face.corner0};
    const float* colour[4];
    for (int k = 0; k < 3; ++k) colour[k] = litColours[litFaceCorners[3 * f + static_cast<uint32_t>(k)]];
    colour[3] = colour[0];
    const auto keep = [](const float* c, double invZ) { return LitCorner{c[0] * invZ, c[1] * invZ, c[2] * invZ}; };
    if (!face.crossesNear) {
        for (int k = 0; k < 3; ++k) out[k] = keep(colour[k], ring[k]->invZ);
        return 3;
    }
    const double nearInvZ = nearLimit != 0 ? 1.0 / nearLimit : 0.0;
    int32_t n = 0;
    for (int k = 0; k < 3; ++k) {
        const FrameVertex& a = *ring[k];
        const FrameVertex& b = *ring[k + 1];
        if (!a.behindNear) out[n++] = keep(colour[k], a.invZ);
        if (a.behindNear == b.behindNear) continue;
        const double t = (nearLimit - a.camZ) / (b.camZ - a.camZ);
        const double s = 1 - t;
        const float c[3] = {static_cast<float>(colour[k][0] * s + colour[k + 1][0] * t),
                            static_cast<float>(colour[k][1] * s + colour[k + 1][1] * t),
                            static_cast<float>(colour[k][2] * s + colour[k + 1][2] * t)};
        out[n++] = keep(c, nearInvZ);
    }
    return n;
}

// A Lights-mode face: the working polygon and its corner colours, turned together, to
// the Gouraud filler with the map its kind draws in Materials mode (the texture, or the
// reflection map by the reflection coordinates), or with none.
void drawLitEntry(DrawBand& band, const DepthEntry& entry)
{
    const RenderFace& face = renderFaces[entry.face];
    WorkVertex* polygon = band.polygon;
    LitCorner colours[4];
    const int32_t n = placeCorners(polygon, face);
    if (litCornerColours(face, entry.face, colours) != n || n < 3) return;
    if (turnsToViewer(polygon, n, face)) {
        reverseCorners(polygon, n);
        for (int32_t k = 0; k < n / 2; ++k) {
            const LitCorner t = colours[k];
            colours[k] = colours[n - 1 - k];
            colours[n - 1 - k] = t;
        }
    }
    band.cornerCount = n;
    const MapImage* map = nullptr;
    switch (face.shading) {
    case shadeTexture:
    case shadeTextureEnvironment:
    case shadeTextureBumpReflection:
    case shadeTextureBumpLight: map = face.primaryMap; break;
    case shadeEnvironment:
        map = face.reflectionMap;
        if (map) reflectionAsTexture(polygon, n);
        break;
    default: break;
    }
    fillGouraud(band, face, n, map, colours);
}

void drawEntry(DrawBand& band, const DepthEntry& entry)
{
    if (RenderMode == renderModeLights && litFaceCorners) [[unlikely]] {
        drawLitEntry(band, entry);
        return;
    }
    const RenderFace& face = renderFaces[entry.face];
    const int32_t n = prepareWorkPolygon(band, face);
    if (n >= 3) fillFace(band, face, n);
}

// The bands of the sorted entries, made in slices on the workers: each entry's
// face's first and last band. A face without rows meets no band (it draws
// nothing): its first band is past every band.
uint32_t markSlices;

uint32_t markStart(int32_t slice)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(visibleFaceCount) * static_cast<uint32_t>(slice) / markSlices);
}

void markBandsJob(int32_t slice)
{
    const uint32_t end = markStart(slice + 1);
    for (uint32_t e = markStart(slice); e < end; ++e) {
        const FaceRows rows = faceRows[depthList[e].face];
        if (rows.first < rows.end) {
            depthFirstBand[e] = rowBand[rows.first];
            depthLastBand[e] = rowBand[rows.end - 1];
        } else {
            depthFirstBand[e] = maxBands - 1;
            depthLastBand[e] = 0;
        }
    }
}

// The entries that meet one band, in the sorted order: sixteen entries' bands
// are compared at a time, and the ones that meet come out one by one.
struct BandScan {
    __m128i band;    // the band's index in every byte
    int32_t index;   // and as a number
    uint32_t base;   // the first entry of the sixteen in `meets`
    uint32_t meets;  // one bit per entry of those sixteen that meets the band
};

uint32_t meetingBits(const BandScan& scan, uint32_t base)
{
    if (base + 16 <= visibleFaceCount) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depthFirstBand + base));
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depthLastBand + base));
        // Band indices stay below 128, so the signed byte compares order them.
        const __m128i outside = _mm_or_si128(_mm_cmpgt_epi8(first, scan.band), _mm_cmpgt_epi8(scan.band, last));
        return ~static_cast<uint32_t>(_mm_movemask_epi8(outside)) & 0xFFFFu;
    }
    uint32_t bits = 0;
    for (uint32_t e = base; e < visibleFaceCount; ++e)
        if (depthFirstBand[e] <= scan.index && depthLastBand[e] >= scan.index) bits |= 1u << (e - base);
    return bits;
}

// The next entry that meets the band, or visibleFaceCount when none is left.
uint32_t nextMeeting(BandScan& scan)
{
    while (scan.meets == 0) {
        scan.base += 16;
        if (scan.base >= visibleFaceCount) return visibleFaceCount;
        scan.meets = meetingBits(scan, scan.base);
    }
    const uint32_t e = scan.base + static_cast<uint32_t>(__builtin_ctz(scan.meets));
    scan.meets &= scan.meets - 1;
    return e;
}

// The faces that meet band `index`, in the sorted order. The scan runs a few
// faces ahead of the drawing, so that their records and corners are fetched
// while earlier faces are drawn.
void drawBandFaces(DrawBand& band, int32_t index)
{
    constexpr uint32_t ringSize = 8;  // a power of two, at least faceLookahead
    uint32_t ring[ringSize];
    uint32_t head = 0, tail = 0;
    BandScan scan{_mm_set1_epi8(static_cast<char>(index)), index, 0, 0};
    scan.meets = visibleFaceCount > 0 ? meetingBits(scan, 0) : 0;
    bool scanning = true;
    for (;;) {
        while (scanning && tail - head < faceLookahead) {
            const uint32_t e = nextMeeting(scan);
            if (e >= visibleFaceCount) {
                scanning = false;
                break;
            }
            __builtin_prefetch(&renderFaces[depthList[e].face]);
            ring[tail++ % ringSize] = e;
        }
        if (head == tail) return;
        if (tail - head > cornerLookahead) {
            const RenderFace& ahead = renderFaces[depthList[ring[(head + cornerLookahead) % ringSize]].face];
            __builtin_prefetch(ahead.corner0);
            __builtin_prefetch(ahead.corner1);
            __builtin_prefetch(ahead.corner2);
        }
        drawEntry(band, depthList[ring[head++ % ringSize]]);
    }
}

DrawBand bands[maxBands];

// Item k draws the k-th band that culling cut.
void drawBandJob(int32_t item)
{
    DrawBand& band = bands[item];
    band.firstRow = bandRows[item];
    band.endRow = bandRows[item + 1];
    if (band.firstRow < band.endRow) drawBandFaces(band, item);
}

}  // namespace

bool drawingInBands()
{
    return platformWorkerCount() > 1 && screenMode.height > 0 && screenMode.height <= maxBandedHeight &&
           faceRows != nullptr && depthFirstBand != nullptr && depthLastBand != nullptr;
}

void drawVisibleFaces()
{
    if (drawingInBands()) {
        markSlices = static_cast<uint32_t>(slicesFor(platformWorkerCount()));
        platformRunItems(markBandsJob, static_cast<int32_t>(markSlices));
        platformRunItems(drawBandJob, bandCount);
        return;
    }
    for (uint32_t first = 0; first < visibleFaceCount; first += fetchRun) {
        const uint32_t end = visibleFaceCount - first > fetchRun ? first + fetchRun : visibleFaceCount;
        prefetchRun(first, end);
        for (uint32_t e = first; e < end; ++e) drawEntry(wholeFrame, depthList[e]);
    }
}
