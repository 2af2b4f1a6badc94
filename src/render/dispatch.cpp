// The working polygon of each visible face, clipped at z = nearLimit where the
// face crosses it, and the dispatch to the span filler of the face's kind.
#include "render/dispatch.h"

#include <cstddef>
#include <cstring>

#include "render/evaluate.h"
#include "render/fill.h"
#include "render/sampled.h"
#include "render/target.h"

namespace {

// A WorkVertex is the leading fields of a MeshVertex, laid out alike, so a
// corner is copied as one block.
static_assert(offsetof(MeshVertex, camX) == offsetof(WorkVertex, camX) &&
                  offsetof(MeshVertex, screenX) == offsetof(WorkVertex, screenX) &&
                  offsetof(MeshVertex, screenXi) == offsetof(WorkVertex, screenXi) &&
                  offsetof(MeshVertex, texU) == offsetof(WorkVertex, texU) &&
                  offsetof(MeshVertex, reflU) == offsetof(WorkVertex, reflU) &&
                  offsetof(MeshVertex, depth) == offsetof(WorkVertex, depth),
              "WorkVertex mirrors the head of MeshVertex");
constexpr size_t workVertexBytes = offsetof(WorkVertex, depth) + sizeof(int32_t);

void copyCorner(const MeshVertex& v, WorkVertex& w)
{
    std::memcpy(&w, &v, workVertexBytes);
}

// The point of edge a-b on the plane z = nearLimit, measured from a, projected
// as the vertex projection would project it there.
void intersectNear(const MeshVertex& a, const MeshVertex& b, WorkVertex& w)
{
    const double t = (nearLimit - a.camZ) / (b.camZ - a.camZ);
    const double s = 1 - t;
    const double k = projDistance / nearLimit;  // integer division: 60
    w.camX = a.camX * s + b.camX * t;
    w.camY = a.camY * s + b.camY * t;
    w.camZ = nearLimit;
    w.screenX = static_cast<float>(w.camX * k * projScaleX + screenCentreX);
    w.screenY = static_cast<float>(w.camY * k * projScaleY + screenCentreY);
    w.screenXi = truncateToInt(w.screenX);
    w.screenYi = truncateToInt(w.screenY);
    w.texU = static_cast<float>(a.texU * s + b.texU * t);
    w.texV = static_cast<float>(a.texV * s + b.texV * t);
    w.reflU = static_cast<float>(a.reflU * s + b.reflU * t);
    w.reflV = static_cast<float>(a.reflV * s + b.reflV * t);
    w.depth = nearLimit;
}

// Sutherland-Hodgman against the near plane over the ring corner0, corner1,
// corner2: a triangle keeps 3 corners with one in front and 4 with two.
int32_t clipNear(const RenderFace& face)
{
    const MeshVertex* ring[4] = {face.corner0, face.corner1, face.corner2, face.corner0};
    int32_t n = 0;
    for (int k = 0; k < 3; ++k) {
        const MeshVertex& a = *ring[k];
        const MeshVertex& b = *ring[k + 1];
        if (!a.behindNear) {
            copyCorner(a, workPolygon[n++]);
            if (b.behindNear) intersectNear(a, b, workPolygon[n++]);
        } else if (!b.behindNear) {
            intersectNear(a, b, workPolygon[n++]);
        }
    }
    return n;
}

// The winding measure of the first three working corners, in 32-bit integer
// arithmetic that wraps (as the processor's does) instead of overflowing.
int32_t winding()
{
    const uint32_t x0 = static_cast<uint32_t>(workPolygon[0].screenXi), y0 = static_cast<uint32_t>(workPolygon[0].screenYi);
    const uint32_t x1 = static_cast<uint32_t>(workPolygon[1].screenXi), y1 = static_cast<uint32_t>(workPolygon[1].screenYi);
    const uint32_t x2 = static_cast<uint32_t>(workPolygon[2].screenXi), y2 = static_cast<uint32_t>(workPolygon[2].screenYi);
    return static_cast<int32_t>((x2 - x0) * (y1 - y0) - (x1 - x0) * (y2 - y0));
}

void reverseCorners(int32_t n)
{
    for (int32_t k = 0; k < n / 2; ++k) {
        const WorkVertex t = workPolygon[k];
        workPolygon[k] = workPolygon[n - 1 - k];
        workPolygon[n - 1 - k] = t;
    }
}

// Kinds 2 and 4 look their map up by the reflection coordinates: the column
// (reflV) becomes texU and the row (reflU) texV.
void reflectionAsTexture(int32_t n)
{
    for (int32_t k = 0; k < n; ++k) {
        workPolygon[k].texU = workPolygon[k].reflV;
        workPolygon[k].texV = workPolygon[k].reflU;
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
void fillFace(const RenderFace& face, int32_t n)
{
    switch (face.shading) {
    case shadeFlatColour:
        fillFlat(face, n);
        break;
    case shadeTexture:
        if (face.primaryMap) fillTexture(face, n, face.primaryMap);
        break;
    case shadeEnvironment: {
        const MapImage* env = environmentFor(face, engineReflectionMap);
        if (!env) break;
        reflectionAsTexture(n);
        fillTexture(face, n, env);
        break;
    }
    case shadeTextureEnvironment: {
        const MapImage* env = environmentFor(face, LightTable);
        if (face.primaryMap && env) fillTextureEnvironment(face, n, face.primaryMap, env);
        break;
    }
    case shadeColourEnvironment: {
        const MapImage* env = environmentFor(face, LightTable);
        if (!env) break;
        reflectionAsTexture(n);
        fillColourEnvironment(face, n, env);
        break;
    }
    case shadeTextureBumpReflection:
        if (face.primaryMap && face.reflectionMap && face.bumpMap)
            fillBumpEnvironment(face, n, face.primaryMap, face.reflectionMap, face.bumpMap);
        break;
    case shadeTextureBumpLight:
        if (face.primaryMap && LightTable && face.bumpMap)
            fillBumpEnvironment(face, n, face.primaryMap, LightTable, face.bumpMap);
        break;
    default:
        break;
    }
}

// Sorted far to near, the faces and their corners are visited in no memory
// order: fetch the face record a few entries ahead, and the corners of one
// whose record has already arrived, so the copies below do not wait for them.
constexpr uint32_t faceLookahead = 8;
constexpr uint32_t cornerLookahead = 4;

void prefetchAhead(uint32_t e)
{
    if (e + faceLookahead < visibleFaceCount) __builtin_prefetch(depthList[e + faceLookahead].face);
    if (e + cornerLookahead < visibleFaceCount) {
        const RenderFace& ahead = *depthList[e + cornerLookahead].face;
        __builtin_prefetch(ahead.corner0);
        __builtin_prefetch(ahead.corner1);
        __builtin_prefetch(ahead.corner2);
    }
}

}  // namespace

int32_t prepareWorkPolygon(const RenderFace& face)
{
    int32_t n = 3;
    if (!face.crossesNear) {
        copyCorner(*face.corner0, workPolygon[0]);
        copyCorner(*face.corner1, workPolygon[1]);
        copyCorner(*face.corner2, workPolygon[2]);
    } else {
        n = clipNear(face);
    }
    // Transparent faces, and every face with two-sided drawing on, are turned to
    // the viewer; collinear first corners (V = 0) keep their order.
    if (n >= 3 && (face.transparency || twoSided) && winding() < 0) reverseCorners(n);
    workVertexCount = n;
    return n;
}

void drawVisibleFaces()
{
    for (uint32_t e = 0; e < visibleFaceCount; ++e) {
        prefetchAhead(e);
        const RenderFace& face = *depthList[e].face;
        const int32_t n = prepareWorkPolygon(face);
        if (n < 3) continue;
        fillFace(face, n);
    }
}
