// The working polygon of a visible face: its prepared corners copied, or the
// face clipped at z = nearLimit where it crosses it, and turned towards the
// viewer where it is drawn from either side.
#include "render/clip.h"

#include <cstddef>
#include <cstring>

#include "render/lighting.h"
#include "render/local.h"
#include "render/project.h"
#include "render/state.h"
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
    return n >= 3 && (face.transparency || frameSettings.twoSided) && winding(polygon) < 0;
}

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

}  // namespace

int32_t prepareWorkPolygon(DrawBand& band, const RenderFace& face)
{
    WorkVertex* polygon = band.polygon;
    const int32_t n = placeCorners(polygon, face);
    if (turnsToViewer(polygon, n, face)) reverseCorners(polygon, n);
    band.cornerCount = n;
    return n;
}

int32_t prepareLitPolygon(DrawBand& band, const RenderFace& face, uint32_t faceIndex, LitCorner* colours)
{
    WorkVertex* polygon = band.polygon;
    const int32_t n = placeCorners(polygon, face);
    band.cornerCount = 0;
    if (n < 3 || litCornerColours(face, faceIndex, colours) != n) return 0;
    if (turnsToViewer(polygon, n, face)) {
        reverseCorners(polygon, n);
        for (int32_t k = 0; k < n / 2; ++k) {
            const LitCorner t = colours[k];
            colours[k] = colours[n - 1 - k];
            colours[n - 1 - k] = t;
        }
    }
    band.cornerCount = n;
    return n;
}
