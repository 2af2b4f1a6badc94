// The Lights mode's lighting: corners split by smoothing group and material, their
// normals, the lights at the current frame and the lit colour of every split corner.
#include "render/lighting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "math/elementary.h"
#include "math/tracks.h"
#include "math/vecmath.h"
#include "platform/platform.h"
#include "render/simd.h"
#include "render/view.h"
#include "scene/animate.h"
#include "scene/scene.h"

uint32_t* litFaceCorners;
float (*litColours)[3];

namespace {

// Per split corner: its vertex in its object and its normal in the object's local frame.
uint32_t* splitSource;
float (*splitNormal)[3];
int16_t* splitMaterial;
uint32_t splitTotal;

// Per object: its split corners, splitFirst[o] .. splitFirst[o + 1] - 1.
uint32_t* splitFirst;
int32_t litObjectCount;

// A morphing object's corners take their normals from its morphed mesh each frame, made
// as the preparation makes them from the mesh as read: per split corner the face that
// made it (splitFace), per morphing object the faces around each vertex (its run of
// morphAdjacency from morphFaceStart[o]: vertexCount + 1 offsets, then 3 faces a face), the
// frame's face normals (morphFaceNormal, room for the largest) and the corners' normals
// (morphNormal, per split corner; only those of morphing objects are written). All null
// in a scene without a morphing object.
uint32_t* splitFace;
size_t* morphFaceStart;
uint32_t* morphAdjacency;
double (*morphFaceNormal)[3];
float (*morphNormal)[3];

// The lights of this frame (the file's, or the one at the viewer) and each material's look
// (entry 0 for faces without a material, entry m + 1 for material m).
LightSource* frameLights;
int32_t frameLightCapacity;
// The lights of this frame that give any light (not off, not black), which the corners
// are lit by: a light of colour 0 adds exactly 0 to every corner.
LightSource* shiningLights;
SurfaceLook* looks;
int32_t lookCount;
bool fromTheViewer;
bool viewerLightTold;

float clampChannel(double v)
{
    if (!(v > 0.0)) return 0.0f;
    return v < 255.0 ? static_cast<float>(v) : 255.0f;
}

double dot3(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// a / |a| in place; false, and a left as it is, for a vector of no length.
bool normalise(double a[3])
{
    const double length = std::sqrt(dot3(a, a));
    if (!(length > 0.0)) return false;
    const double inverse = 1.0 / length;
    a[0] *= inverse;
    a[1] *= inverse;
    a[2] *= inverse;
    return true;
}

// x to a whole power of at least 1, by squaring.
double wholePower(double x, int32_t e)
{
    double result = 1.0;
    while (e > 0) {
        if (e & 1) result *= x;
        x *= x;
        e >>= 1;
    }
    return result;
}

// How much of a light reaches a point `distance` away along unit direction `toPoint`
// from it: the spotlight cone and the attenuation ranges.
inline double reach(const LightSource& light, const double toPoint[3], double distance)
{
    double k = 1.0;
    if (light.spot) {
        const double c = toPoint[0] * light.dirX + toPoint[1] * light.dirY + toPoint[2] * light.dirZ;
        if (c <= light.cosFalloff) return 0.0;
        if (c < light.cosHotspot) k = (c - light.cosFalloff) / (double(light.cosHotspot) - light.cosFalloff);
    }
    if (light.attenuate) {
        if (distance >= light.outerRange) return 0.0;
        if (distance > light.innerRange)
            k *= (light.outerRange - distance) / (double(light.outerRange) - light.innerRange);
    }
    return k;
}

}  // namespace

void lightPoint(const LightingFrame& frame, const SurfaceLook& look, const double p[3], const double n[3], float out[3])
{
    double colour[3];
    for (int c = 0; c < 3; ++c) colour[c] = double(frame.ambient[c]) * look.ambient[c];
    // No highlight without strength or without a specular colour; only a highlight needs
    // the direction to the eye.
    const bool highlights =
        look.strength > 0.0f && (look.specular[0] > 0.0f || look.specular[1] > 0.0f || look.specular[2] > 0.0f);
    double toEye[3] = {0.0, 0.0, 0.0};
    if (highlights) {
        toEye[0] = frame.eyeX - p[0];
        toEye[1] = frame.eyeY - p[1];
        toEye[2] = frame.eyeZ - p[2];
        normalise(toEye);
    }
    const double eyeSide = dot3(n, toEye);
    for (int32_t i = 0; i < frame.lightCount; ++i) {
        const LightSource& light = frame.lights[i];
        double toLight[3] = {light.x - p[0], light.y - p[1], light.z - p[2]};
        // A light behind the surface adds nothing; it is known before any square root.
        const double facing = dot3(n, toLight);
        if (!(facing > 0.0)) continue;
        const double distance = std::sqrt(dot3(toLight, toLight));
        const double inverse = 1.0 / distance;
        for (double& v : toLight) v *= inverse;
        const double diffuse = facing * inverse;
        const double fromLight[3] = {-toLight[0], -toLight[1], -toLight[2]};
        const double k = reach(light, fromLight, distance);
        if (k <= 0.0) continue;
        // The half vector's cosine with the normal: (n . l + n . v) / |l + v|.
        double highlight = 0.0;
        if (highlights) {
            const double half[3] = {toLight[0] + toEye[0], toLight[1] + toEye[1], toLight[2] + toEye[2]};
            const double length = std::sqrt(dot3(half, half));
            const double h = length > 0.0 ? (diffuse + eyeSide) / length : 0.0;
            if (h > 0.0) highlight = look.strength * wholePower(h, look.exponent);
        }
        const float lightColour[3] = {light.red, light.green, light.blue};
        for (int c = 0; c < 3; ++c)
            colour[c] += lightColour[c] * k * (diffuse * look.diffuse[c] + highlight * look.specular[c]);
    }
    const double s = look.selfIllumination;
    for (int c = 0; c < 3; ++c) out[c] = clampChannel(colour[c] * (1.0 - s) + look.diffuse[c] * s);
}

namespace {

// The lanes of `set` where `mask` is set, the lanes of `clear` elsewhere.
inline F64x2 select(F64x2 mask, F64x2 set, F64x2 clear)
{
    return f64x2_or(f64x2_and(mask, set), f64x2_andnot(mask, clear));
}

inline F64x2 dot3Pair(const F64x2 a[3], const F64x2 b[3])
{
    return f64x2_add(f64x2_add(f64x2_mul(a[0], b[0]), f64x2_mul(a[1], b[1])), f64x2_mul(a[2], b[2]));
}

inline F64x2 wholePowerPair(F64x2 x, int32_t e)
{
    F64x2 result = f64x2_splat(1.0);
    while (e > 0) {
        if (e & 1) result = f64x2_mul(result, x);
        x = f64x2_mul(x, x);
        e >>= 1;
    }
    return result;
}

// Two points of one look lit side by side: lane 0 is p0, n0 and lane 1 p1, n1, and each
// lane takes the operations of lightPoint in its order, what lightPoint skips masked out
// instead, so that both give lightPoint's colours to the bit.
void lightPair(const LightingFrame& frame, const SurfaceLook& look, const double* p0, const double* n0,
               const double* p1, const double* n1, float* out0, float* out1)
{
    const F64x2 zero = f64x2_zero(), one = f64x2_splat(1.0);
    F64x2 p[3], n[3], colour[3];
    for (int c = 0; c < 3; ++c) {
        p[c] = f64x2_set(p0[c], p1[c]);
        n[c] = f64x2_set(n0[c], n1[c]);
        colour[c] = f64x2_splat(double(frame.ambient[c]) * look.ambient[c]);
    }
    const bool highlights =
        look.strength > 0.0f && (look.specular[0] > 0.0f || look.specular[1] > 0.0f || look.specular[2] > 0.0f);
    F64x2 toEye[3] = {zero, zero, zero};
    if (highlights) {
        toEye[0] = f64x2_sub(f64x2_splat(frame.eyeX), p[0]);
        toEye[1] = f64x2_sub(f64x2_splat(frame.eyeY), p[1]);
        toEye[2] = f64x2_sub(f64x2_splat(frame.eyeZ), p[2]);
        const F64x2 length = f64x2_sqrt(dot3Pair(toEye, toEye));
        const F64x2 some = f64x2_cmpgt(length, zero);
        const F64x2 inverse = f64x2_div(one, length);
        for (F64x2& v : toEye) v = select(some, f64x2_mul(v, inverse), v);
    }
    const F64x2 eyeSide = dot3Pair(n, toEye);
    const F64x2 strength = f64x2_splat(double(look.strength));
    const F64x2 lookDiffuse[3] = {f64x2_splat(look.diffuse[0]), f64x2_splat(look.diffuse[1]),
                                  f64x2_splat(look.diffuse[2])};
    const F64x2 lookSpecular[3] = {f64x2_splat(look.specular[0]), f64x2_splat(look.specular[1]),
                                   f64x2_splat(look.specular[2])};
    for (int32_t i = 0; i < frame.lightCount; ++i) {
        const LightSource& light = frame.lights[i];
        F64x2 toLight[3] = {f64x2_sub(f64x2_splat(light.x), p[0]), f64x2_sub(f64x2_splat(light.y), p[1]),
                            f64x2_sub(f64x2_splat(light.z), p[2])};
        const F64x2 facing = dot3Pair(n, toLight);
        F64x2 lit = f64x2_cmpgt(facing, zero);
        if (i32x4_signMask(f64x2_bits(lit)) == 0) continue;
        const F64x2 distance = f64x2_sqrt(dot3Pair(toLight, toLight));
        const F64x2 inverse = f64x2_div(one, distance);
        for (F64x2& v : toLight) v = f64x2_mul(v, inverse);
        const F64x2 diffuse = f64x2_mul(facing, inverse);
        // The reach: the spotlight cone, then the attenuation ranges.
        F64x2 k = one;
        F64x2 none = zero;
        if (light.spot) {
            const F64x2 minus = f64x2_splat(-1.0);
            const F64x2 c = f64x2_add(f64x2_add(f64x2_mul(f64x2_mul(toLight[0], minus), f64x2_splat(light.dirX)),
                                                f64x2_mul(f64x2_mul(toLight[1], minus), f64x2_splat(light.dirY))),
                                      f64x2_mul(f64x2_mul(toLight[2], minus), f64x2_splat(light.dirZ)));
            const F64x2 cosFalloff = f64x2_splat(light.cosFalloff), cosHotspot = f64x2_splat(light.cosHotspot);
            none = f64x2_cmpge(cosFalloff, c);
            const F64x2 fade = f64x2_div(f64x2_sub(c, cosFalloff), f64x2_sub(cosHotspot, cosFalloff));
            k = select(f64x2_cmpgt(cosHotspot, c), fade, k);
        }
        if (light.attenuate) {
            const F64x2 outer = f64x2_splat(light.outerRange), inner = f64x2_splat(light.innerRange);
            none = f64x2_or(none, f64x2_cmpge(distance, outer));
            const F64x2 fade = f64x2_mul(k, f64x2_div(f64x2_sub(outer, distance), f64x2_sub(outer, inner)));
            k = select(f64x2_cmpgt(distance, inner), fade, k);
        }
        k = f64x2_andnot(none, k);
        lit = f64x2_andnot(f64x2_cmpge(zero, k), lit);
        if (i32x4_signMask(f64x2_bits(lit)) == 0) continue;
        F64x2 highlight = zero;
        if (highlights) {
            const F64x2 half[3] = {f64x2_add(toLight[0], toEye[0]), f64x2_add(toLight[1], toEye[1]),
                                   f64x2_add(toLight[2], toEye[2])};
            const F64x2 length = f64x2_sqrt(dot3Pair(half, half));
            const F64x2 h = f64x2_and(f64x2_cmpgt(length, zero), f64x2_div(f64x2_add(diffuse, eyeSide), length));
            highlight = f64x2_and(f64x2_cmpgt(h, zero), f64x2_mul(strength, wholePowerPair(h, look.exponent)));
        }
        // A lane the light does not reach adds +0 (its term, whatever it holds, masked
        // away): the same colour as skipping the light, but for a -0 that becomes +0,
        // which the clamp below makes 0 either way.
        const float lightColour[3] = {light.red, light.green, light.blue};
        for (int c = 0; c < 3; ++c) {
            const F64x2 term =
                f64x2_mul(f64x2_mul(f64x2_splat(lightColour[c]), k),
                          f64x2_add(f64x2_mul(diffuse, lookDiffuse[c]), f64x2_mul(highlight, lookSpecular[c])));
            colour[c] = f64x2_add(colour[c], f64x2_and(lit, term));
        }
    }
    const double s = look.selfIllumination;
    for (int c = 0; c < 3; ++c) {
        out0[c] = clampChannel(f64x2_low(colour[c]) * (1.0 - s) + look.diffuse[c] * s);
        out1[c] = clampChannel(f64x2_high(colour[c]) * (1.0 - s) + look.diffuse[c] * s);
    }
}

}  // namespace

void lightPoints(const LightingFrame& frame, const SurfaceLook& look, const double* p, const double* n, float* out,
                 int32_t count)
{
    int32_t i = 0;
    for (; i + 1 < count; i += 2)
        lightPair(frame, look, p + 3 * i, n + 3 * i, p + 3 * i + 3, n + 3 * i + 3, out + 3 * i, out + 3 * i + 3);
    if (i < count) lightPoint(frame, look, p + 3 * i, n + 3 * i, out + 3 * i);
}

SurfaceLook surfaceLook(int32_t m)
{
    SurfaceLook look{};
    look.exponent = 1;
    const bool known = m >= 0 && m < tableCount(materialCount, materialCapacity);
    // A face without a material shows a map: it is lit as white.
    if (!known) {
        for (int c = 0; c < 3; ++c) look.ambient[c] = look.diffuse[c] = 255.0f;
        return look;
    }
    const Material& mat = materials[m];
    const bool textured = mat.hasTexture && mat.textureMap;
    const int32_t diffuse[3] = {mat.diffuseR, mat.diffuseG, mat.diffuseB};
    const int32_t ambient[3] = {mat.ambientR, mat.ambientG, mat.ambientB};
    const int32_t specular[3] = {mat.specularR, mat.specularG, mat.specularB};
    for (int c = 0; c < 3; ++c) {
        look.diffuse[c] = textured ? 255.0f : float(diffuse[c]);
        look.ambient[c] = textured ? 255.0f : float(ambient[c]);
        look.specular[c] = float(specular[c]);
    }
    const int32_t shininess = mat.shininess < 100 ? mat.shininess : 100;
    look.exponent = 1 + shininess * 127 / 100;
    look.strength = float(mat.shininessStrength < 100 ? mat.shininessStrength : 100) / 100.0f;
    look.selfIllumination = float(mat.selfIllumination < 100 ? mat.selfIllumination : 100) / 100.0f;
    return look;
}

// ---- The per-scene preparation ----------------------------------------------------

namespace {

// The unit normal (c - a) x (b - a) of a face with corners a, b, c, from the
// differences u = c - a and v = b - a; zero for a face of no area.
void unitCross(const double u[3], const double v[3], double out[3])
{
    out[0] = u[1] * v[2] - u[2] * v[1];
    out[1] = u[2] * v[0] - u[0] * v[2];
    out[2] = u[0] * v[1] - u[1] * v[0];
    if (!normalise(out)) out[0] = out[1] = out[2] = 0.0;
}

// The unit normal of face f in the object's local frame, (c - a) x (b - a): outward for
// the file's winding once y and z are exchanged. Zero for a face of no area.
void localFaceNormal(const MeshObject& obj, uint32_t f, double out[3])
{
    const MeshFace& face = obj.faces[f];
    const MeshVertex& a = obj.vertices[face.vertA];
    const MeshVertex& b = obj.vertices[face.vertB];
    const MeshVertex& c = obj.vertices[face.vertC];
    const double u[3] = {c.localX - a.localX, c.localY - a.localY, c.localZ - a.localZ};
    const double v[3] = {b.localX - a.localX, b.localY - a.localY, b.localZ - a.localZ};
    unitCross(u, v, out);
}

// A morphing object: its corners are lit with its morphed mesh's normals (once its
// morphed vertices are bound, which happens after the preparation).
bool morphedMesh(const MeshObject& obj)
{
    return obj.role == roleMorphing && obj.faceCount > 0;
}

// localFaceNormal of face f of the morphed mesh.
void morphedFaceNormal(const MeshObject& obj, uint32_t f, double out[3])
{
    const MeshFace& face = obj.faces[f];
    const MorphVertex& a = obj.morph[face.vertA];
    const MorphVertex& b = obj.morph[face.vertB];
    const MorphVertex& c = obj.morph[face.vertC];
    const double u[3] = {c.morphX - a.morphX, c.morphY - a.morphY, c.morphZ - a.morphZ};
    const double v[3] = {b.morphX - a.morphX, b.morphY - a.morphY, b.morphZ - a.morphZ};
    unitCross(u, v, out);
}

uint32_t smoothingOf(const MeshObject& obj, uint32_t f)
{
    if (!obj.smoothing) return 0;
    const int16_t m = obj.faceMaterials ? obj.faceMaterials[f] : int16_t(-1);
    if (m >= 0 && m < tableCount(materialCount, materialCapacity) && materials[m].shading == shadingFlat) return 0;
    return obj.smoothing[f];
}

// The scratch of one object's preparation, sized for the largest object.
struct Scratch {
    double (*faceNormal)[3];
    uint32_t* vertexFaceStart;  // vertexCount + 1 entries
    uint32_t* vertexFaces;      // 3 per face
    uint32_t* splitHead;        // per vertex: its latest split, or noSplit
    uint32_t* splitNext;        // per split: the vertex's split made before it
};
constexpr uint32_t noSplit = 0xFFFFFFFFu;

// Splits the corners of one object, appending to the split tables from splitTotal on;
// writes each face's three split indices to corners (3 per face).
void splitObject(const MeshObject& obj, const Scratch& s, uint32_t* corners)
{
    const uint32_t faces = obj.faceCount;
    const uint32_t vertices = obj.vertexCount;
    for (uint32_t f = 0; f < faces; ++f) localFaceNormal(obj, f, s.faceNormal[f]);
    // The faces around every vertex.
    std::memset(s.vertexFaceStart, 0, (vertices + 1) * sizeof(uint32_t));
    for (uint32_t f = 0; f < faces; ++f) {
        const MeshFace& face = obj.faces[f];
        for (const uint32_t v : {face.vertA, face.vertB, face.vertC}) ++s.vertexFaceStart[v + 1];
    }
    for (uint32_t v = 0; v < vertices; ++v) s.vertexFaceStart[v + 1] += s.vertexFaceStart[v];
    for (uint32_t v = 0; v < vertices; ++v) s.splitHead[v] = s.vertexFaceStart[v];  // fill positions for now
    for (uint32_t f = 0; f < faces; ++f) {
        const MeshFace& face = obj.faces[f];
        for (const uint32_t v : {face.vertA, face.vertB, face.vertC}) s.vertexFaces[s.splitHead[v]++] = f;
    }
    for (uint32_t v = 0; v < vertices; ++v) s.splitHead[v] = noSplit;

    const uint32_t first = splitTotal;
    for (uint32_t f = 0; f < faces; ++f) {
        const MeshFace& face = obj.faces[f];
        const uint32_t mask = smoothingOf(obj, f);
        const int16_t material = obj.faceMaterials ? obj.faceMaterials[f] : int16_t(-1);
        const uint32_t cornerVertices[3] = {face.vertA, face.vertB, face.vertC};
        for (int k = 0; k < 3; ++k) {
            const uint32_t v = cornerVertices[k];
            double n[3] = {s.faceNormal[f][0], s.faceNormal[f][1], s.faceNormal[f][2]};
            if (mask != 0) {
                n[0] = n[1] = n[2] = 0.0;
                for (uint32_t i = s.vertexFaceStart[v]; i < s.vertexFaceStart[v + 1]; ++i) {
                    const uint32_t g = s.vertexFaces[i];
                    // A face met twice around one vertex (a repeated corner) counts once.
                    if (i > s.vertexFaceStart[v] && s.vertexFaces[i - 1] == g) continue;
                    if (!(smoothingOf(obj, g) & mask)) continue;
                    for (int c = 0; c < 3; ++c) n[c] += s.faceNormal[g][c];
                }
                if (!normalise(n)) n[0] = n[1] = n[2] = 0.0;
            }
            const float kept[3] = {float(n[0]), float(n[1]), float(n[2])};
            // Corners of the vertex with the same normal and material share a split.
            uint32_t found = noSplit;
            for (uint32_t t = s.splitHead[v]; t != noSplit; t = s.splitNext[t - first])
                if (splitMaterial[t] == material && splitNormal[t][0] == kept[0] && splitNormal[t][1] == kept[1] &&
                    splitNormal[t][2] == kept[2]) {
                    found = t;
                    break;
                }
            if (found == noSplit) {
                found = splitTotal++;
                splitSource[found] = v;
                if (splitFace) splitFace[found] = f;
                std::memcpy(splitNormal[found], kept, sizeof kept);
                splitMaterial[found] = material;
                s.splitNext[found - first] = s.splitHead[v];
                s.splitHead[v] = found;
            }
            corners[3 * f + uint32_t(k)] = found;
        }
    }
}

// The normals of object o's split corners from its morphed mesh, each made as splitObject
// made it from the mesh as read: the face's own, or the average of the faces around the
// corner's vertex that share a smoothing bit with the face that made the corner.
void morphCornerNormals(int32_t o)
{
    const MeshObject& obj = *objects[o];
    for (uint32_t f = 0; f < obj.faceCount; ++f) morphedFaceNormal(obj, f, morphFaceNormal[f]);
    const uint32_t* faceStart = morphAdjacency + morphFaceStart[o];
    const uint32_t* aroundVertex = faceStart + obj.vertexCount + 1;
    for (uint32_t s = splitFirst[o]; s < splitFirst[o + 1]; ++s) {
        const uint32_t f = splitFace[s], v = splitSource[s];
        const uint32_t mask = smoothingOf(obj, f);
        double n[3] = {morphFaceNormal[f][0], morphFaceNormal[f][1], morphFaceNormal[f][2]};
        if (mask != 0) {
            n[0] = n[1] = n[2] = 0.0;
            for (uint32_t i = faceStart[v]; i < faceStart[v + 1]; ++i) {
                const uint32_t g = aroundVertex[i];
                if (i > faceStart[v] && aroundVertex[i - 1] == g) continue;
                if (!(smoothingOf(obj, g) & mask)) continue;
                for (int c = 0; c < 3; ++c) n[c] += morphFaceNormal[g][c];
            }
            if (!normalise(n)) n[0] = n[1] = n[2] = 0.0;
        }
        for (int c = 0; c < 3; ++c) morphNormal[s][c] = float(n[c]);
    }
}

template <typename T> T* allocateArray(size_t count)
{
    return static_cast<T*>(allocateOrExit((count ? count : 1) * sizeof(T)));
}

}  // namespace

void releaseLighting()
{
    std::free(litFaceCorners);
    std::free(litColours);
    std::free(splitSource);
    std::free(splitNormal);
    std::free(splitMaterial);
    std::free(splitFirst);
    std::free(splitFace);
    std::free(morphFaceStart);
    std::free(morphAdjacency);
    std::free(morphFaceNormal);
    std::free(morphNormal);
    std::free(frameLights);
    std::free(shiningLights);
    std::free(looks);
    litFaceCorners = nullptr;
    litColours = nullptr;
    splitSource = nullptr;
    splitNormal = nullptr;
    splitMaterial = nullptr;
    splitFirst = nullptr;
    splitFace = nullptr;
    morphFaceStart = nullptr;
    morphAdjacency = nullptr;
    morphFaceNormal = nullptr;
    morphNormal = nullptr;
    frameLights = nullptr;
    shiningLights = nullptr;
    looks = nullptr;
    splitTotal = 0;
    litObjectCount = 0;
    frameLightCapacity = 0;
    lookCount = 0;
}

void prepareLighting()
{
    releaseLighting();
    const int32_t count = tableCount(objectCount, objectCapacity);
    size_t corners = 0, morphVertices = 0, morphCorners = 0;
    uint32_t largestFaces = 0, largestVertices = 0, largestMorphFaces = 0;
    for (int32_t o = 0; o < count; ++o) {
        const MeshObject* obj = objects[o];
        if (!obj) continue;
        corners += size_t(obj->faceCount) * 3;
        if (obj->faceCount > largestFaces) largestFaces = obj->faceCount;
        if (obj->vertexCount > largestVertices) largestVertices = obj->vertexCount;
        if (!morphedMesh(*obj)) continue;
        morphVertices += size_t(obj->vertexCount) + 1;
        morphCorners += size_t(obj->faceCount) * 3;
        if (obj->faceCount > largestMorphFaces) largestMorphFaces = obj->faceCount;
    }
    if (morphVertices) {
        morphFaceStart = allocateArray<size_t>(size_t(count));
        morphAdjacency = allocateArray<uint32_t>(morphVertices + morphCorners);
        morphFaceNormal = static_cast<double(*)[3]>(allocateOrExit((largestMorphFaces + 1) * sizeof(double[3])));
    }
    size_t morphUsed = 0;
    litFaceCorners = allocateArray<uint32_t>(corners);
    splitFirst = allocateArray<uint32_t>(size_t(count) + 1);
    litObjectCount = count;

    // The split tables grow object by object and end at the split count: a mesh
    // shares most corners (a vertex of a smooth grid is one split for its six
    // faces), so three entries a face would hold several times what is used.
    size_t splitCapacity = 0;
    const auto holdSplits = [&](size_t capacity) {
        splitSource = static_cast<uint32_t*>(resizeOrExit(splitSource, capacity * sizeof(uint32_t)));
        splitNormal = static_cast<float(*)[3]>(resizeOrExit(splitNormal, capacity * sizeof(float[3])));
        splitMaterial = static_cast<int16_t*>(resizeOrExit(splitMaterial, capacity * sizeof(int16_t)));
        if (morphVertices) splitFace = static_cast<uint32_t*>(resizeOrExit(splitFace, capacity * sizeof(uint32_t)));
        splitCapacity = capacity;
    };

    Scratch s;
    s.faceNormal = static_cast<double(*)[3]>(allocateOrExit((largestFaces + 1) * sizeof(double[3])));
    s.vertexFaceStart = allocateArray<uint32_t>(size_t(largestVertices) + 1);
    s.vertexFaces = allocateArray<uint32_t>(size_t(largestFaces) * 3);
    s.splitHead = allocateArray<uint32_t>(largestVertices);
    s.splitNext = allocateArray<uint32_t>(size_t(largestFaces) * 3);
    // The face corners go in renderFaces' order: object by object, face by face.
    size_t face = 0;
    for (int32_t o = 0; o < count; ++o) {
        splitFirst[o] = splitTotal;
        const MeshObject* obj = objects[o];
        if (!obj || obj->faceCount == 0) continue;
        // An object adds at most one split a corner.
        const size_t needed = size_t(splitTotal) + size_t(obj->faceCount) * 3;
        if (needed > splitCapacity) holdSplits(std::max(needed, splitCapacity + splitCapacity / 2));
        splitObject(*obj, s, litFaceCorners + 3 * face);
        face += obj->faceCount;
        if (!morphFaceStart || !morphedMesh(*obj)) continue;
        // The faces around each vertex, kept: offsets, then the faces.
        morphFaceStart[o] = morphUsed;
        std::memcpy(morphAdjacency + morphUsed, s.vertexFaceStart, (size_t(obj->vertexCount) + 1) * sizeof(uint32_t));
        morphUsed += size_t(obj->vertexCount) + 1;
        std::memcpy(morphAdjacency + morphUsed, s.vertexFaces, size_t(obj->faceCount) * 3 * sizeof(uint32_t));
        morphUsed += size_t(obj->faceCount) * 3;
    }
    splitFirst[count] = splitTotal;
    holdSplits(splitTotal);
    litColours = static_cast<float(*)[3]>(allocateZeroedOrExit(size_t(splitTotal ? splitTotal : 1) * sizeof(float[3])));
    if (morphVertices)
        morphNormal = static_cast<float(*)[3]>(allocateOrExit(size_t(splitTotal ? splitTotal : 1) * sizeof(float[3])));
    std::free(s.faceNormal);
    std::free(s.vertexFaceStart);
    std::free(s.vertexFaces);
    std::free(s.splitHead);
    std::free(s.splitNext);

    fromTheViewer = tableCount(lightCount, lightCapacity) == 0;
    viewerLightTold = false;
    frameLightCapacity = fromTheViewer ? 1 : tableCount(lightCount, lightCapacity);
    frameLights = allocateArray<LightSource>(size_t(frameLightCapacity));
    shiningLights = allocateArray<LightSource>(size_t(frameLightCapacity));
    lookCount = tableCount(materialCount, materialCapacity) + 1;
    looks = allocateArray<SurfaceLook>(size_t(lookCount));
}

const uint32_t* objectSplitCorners(int32_t o)
{
    if (!litFaceCorners || o < 0 || o >= litObjectCount || !objects[o] || objects[o]->faceCount == 0) return nullptr;
    size_t face = 0;
    for (int32_t i = 0; i < o; ++i)
        if (objects[i]) face += objects[i]->faceCount;
    return litFaceCorners + 3 * face;
}

const float* splitCornerNormal(uint32_t split)
{
    return splitNormal[split];
}

bool lightingFromTheViewer()
{
    return fromTheViewer;
}

// ---- Every frame -------------------------------------------------------------------

namespace {

bool hasKeys(const KeyTrack& track)
{
    return track.keyCount > 0 && track.first;
}

LightSource sourceOf(const LightRecord& light, const double position[3], const double target[3], const float colour[3],
                     float hotspot, float falloff)
{
    LightSource s{};
    s.x = position[0];
    s.y = position[1];
    s.z = position[2];
    s.red = colour[0] * light.multiplier;
    s.green = colour[1] * light.multiplier;
    s.blue = colour[2] * light.multiplier;
    s.attenuate = light.attenuate;
    s.innerRange = light.innerRange;
    s.outerRange = light.outerRange;
    if (light.spot) {
        double d[3] = {target[0] - position[0], target[1] - position[1], target[2] - position[2]};
        if (normalise(d)) {
            s.spot = 1;
            s.dirX = d[0];
            s.dirY = d[1];
            s.dirZ = d[2];
            // The angles are whole cones: half of each bounds the light.
            const double toRadians = kPi / 360.0;
            s.cosHotspot = float(num_cos(double(hotspot) * toRadians));
            s.cosFalloff = float(num_cos(double(falloff) * toRadians));
            if (s.cosFalloff > s.cosHotspot) s.cosFalloff = s.cosHotspot;
        }
    }
    return s;
}

}  // namespace

// The lights at `frame`: each light's record, moved and coloured by the tracks of the
// nodes that drive it. Returns how many; sets the frame's ambient light.
namespace {

// A light node's point moved by its parent, as a child object is: the evaluation leaves
// a light node the transform of its parent (its own starts from the identity), so it
// is that transform. A node without a parent in the table keeps the point as it is.
void underParent(const KeyframeNode& node, int32_t nodesRead, double point[3])
{
    if (node.parent < 0 || node.parent >= nodesRead) return;
    Vec3d world;
    mat_transform_point(node.transform, Vec3d{point[0], point[1], point[2]}, world);
    point[0] = world.x;
    point[1] = world.y;
    point[2] = world.z;
}

}  // namespace

int32_t evaluateLights(float frame, float ambient[3], const double eye[3])
{
    ambient[0] = surroundings.ambientR;
    ambient[1] = surroundings.ambientG;
    ambient[2] = surroundings.ambientB;
    const int32_t nodesRead = tableCount(nodeCount, nodeCapacity);
    if (fromTheViewer) {
        LightRecord white{};
        white.red = white.green = white.blue = 1.0f;
        white.multiplier = 1.0f;
        const float colour[3] = {1.0f, 1.0f, 1.0f};
        frameLights[0] = sourceOf(white, eye, eye, colour, 0.0f, 0.0f);
    }
    const int32_t count = fromTheViewer ? 0 : frameLightCapacity;
    for (int32_t i = 0; i < count; ++i) {
        const LightRecord& light = lights[i];
        double position[3] = {light.posX, light.posY, light.posZ};
        double target[3] = {light.targetX, light.targetY, light.targetZ};
        float colour[3] = {light.red, light.green, light.blue};
        float hotspot = light.hotspot, falloff = light.falloff;
        for (int32_t n = 0; n < nodesRead; ++n) {
            const KeyframeNode& node = nodes[n];
            if (node.light != i) continue;
            Vec3d v;
            if (node.kind == nodePointLightTarget) {
                if (hasKeys(targetTracks[n])) {
                    track_eval_vector(&targetTracks[n], frame, v);
                    target[0] = v.x;
                    target[1] = v.y;
                    target[2] = v.z;
                }
                underParent(node, nodesRead, target);
                continue;
            }
            if (hasKeys(positionTracks[n])) {
                track_eval_vector(&positionTracks[n], frame, v);
                position[0] = v.x;
                position[1] = v.y;
                position[2] = v.z;
            }
            underParent(node, nodesRead, position);
            if (hasKeys(colourTracks[n])) {
                track_eval_vector(&colourTracks[n], frame, v);
                colour[0] = float(v.x);
                colour[1] = float(v.y);
                colour[2] = float(v.z);
            }
            track_eval_scalar(&hotspotTracks[n], frame, hotspot);
            track_eval_scalar(&falloffTracks[n], frame, falloff);
        }
        frameLights[i] = light.off ? LightSource{} : sourceOf(light, position, target, colour, hotspot, falloff);
    }
    for (int32_t n = 0; n < nodesRead; ++n) {
        if (nodes[n].kind != nodeAmbient || !hasKeys(colourTracks[n])) continue;
        Vec3d v;
        track_eval_vector(&colourTracks[n], frame, v);
        ambient[0] = float(v.x);
        ambient[1] = float(v.y);
        ambient[2] = float(v.z);
    }
    return fromTheViewer ? 1 : count;
}

const LightSource* evaluatedLights()
{
    return frameLights;
}

namespace {

// The eye of viewMatrix (world to camera, a rotation and a move) in world axes.
void viewerPosition(double eye[3])
{
    const Matrix34& v = viewMatrix;
    for (int c = 0; c < 3; ++c)
        eye[c] = -(double(v.m[0][c]) * v.m[0][3] + double(v.m[1][c]) * v.m[1][3] + double(v.m[2][c]) * v.m[2][3]);
}

// The cofactors of the transform's linear part: they take a local normal (a cross
// product of two local edges) to the normal of the same edges in world space, mirrored
// objects included.
void normalMatrix(const Matrix34& t, double out[3][3])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            out[r][c] = double(t.m[r1][c1]) * t.m[r2][c2] - double(t.m[r1][c2]) * t.m[r2][c1];
        }
}

// Whether object o's corners are lit this frame: drawn, and not hidden or out of view.
bool litThisFrame(int32_t o)
{
    const MeshObject* obj = objects[o];
    return obj && obj->role != roleMorphTarget && !obj->hidden && obj->visible;
}

void lightCorners(const MeshObject& obj, uint32_t first, uint32_t end, const LightingFrame& frame)
{
    double nm[3][3];
    normalMatrix(obj.transform, nm);
    const MorphVertex* morph = obj.role == roleMorphing ? obj.morph : nullptr;
    // Corners are lit two at a time when they share a look: one waits for the next.
    double heldP[3], heldN[3];
    int32_t heldLook = -1;
    uint32_t held = 0;
    for (uint32_t s = first; s < end; ++s) {
        const uint32_t v = splitSource[s];
        const MeshVertex& mv = obj.vertices[v];
        const Vec3d local =
            morph ? Vec3d{morph[v].morphX, morph[v].morphY, morph[v].morphZ} : Vec3d{mv.localX, mv.localY, mv.localZ};
        Vec3d world;
        mat_transform_point(obj.transform, local, world);
        const float* ln = morph && morphNormal ? morphNormal[s] : splitNormal[s];
        double n[3];
        for (int r = 0; r < 3; ++r) n[r] = nm[r][0] * ln[0] + nm[r][1] * ln[1] + nm[r][2] * ln[2];
        if (!normalise(n)) n[0] = n[1] = n[2] = 0.0;
        const double p[3] = {world.x, world.y, world.z};
        const int32_t m = splitMaterial[s];
        const int32_t look = m + 1 < lookCount ? m + 1 : 0;
        if (look == heldLook) {
            lightPair(frame, looks[look], heldP, heldN, p, n, litColours[held], litColours[s]);
            heldLook = -1;
            continue;
        }
        if (heldLook >= 0) lightPoint(frame, looks[heldLook], heldP, heldN, litColours[held]);
        std::memcpy(heldP, p, sizeof heldP);
        std::memcpy(heldN, n, sizeof heldN);
        heldLook = look;
        held = s;
    }
    if (heldLook >= 0) lightPoint(frame, looks[heldLook], heldP, heldN, litColours[held]);
}

// The frame the workers light by: set before the job, only read by it.
LightingFrame jobFrame;
int32_t jobObjects;
int32_t jobSlices;

// Slice `item` of all split corners: every corner depends only on its own vertex, its
// object and the lights, so any cut gives the same colours.
void lightSliceJob(int32_t item)
{
    const uint32_t first = uint32_t(uint64_t(splitTotal) * uint32_t(item) / uint32_t(jobSlices));
    const uint32_t end = uint32_t(uint64_t(splitTotal) * uint32_t(item + 1) / uint32_t(jobSlices));
    // The object holding the slice's first corner: the last whose first corner is not
    // past it.
    int32_t o = int32_t(std::upper_bound(splitFirst, splitFirst + jobObjects + 1, first) - splitFirst) - 1;
    for (; o < jobObjects && splitFirst[o] < end; ++o) {
        const uint32_t a = splitFirst[o] > first ? splitFirst[o] : first;
        const uint32_t b = splitFirst[o + 1] < end ? splitFirst[o + 1] : end;
        if (a < b && litThisFrame(o)) lightCorners(*objects[o], a, b, jobFrame);
    }
}

}  // namespace

void lightScene()
{
    if (!splitFirst) return;
    if (fromTheViewer && !viewerLightTold) {
        std::fputs("The scene has no light: it is lit from the viewer\n", stdout);
        viewerLightTold = true;
    }
    double eye[3];
    viewerPosition(eye);
    LightingFrame frame{};
    const int32_t evaluated = evaluateLights(animatedFrame, frame.ambient, eye);
    frame.lights = shiningLights;
    for (int32_t i = 0; i < evaluated; ++i) {
        const LightSource& light = frameLights[i];
        if (light.red != 0.0f || light.green != 0.0f || light.blue != 0.0f) shiningLights[frame.lightCount++] = light;
    }
    frame.eyeX = eye[0];
    frame.eyeY = eye[1];
    frame.eyeZ = eye[2];
    for (int32_t m = 0; m < lookCount; ++m) looks[m] = surfaceLook(m - 1);
    const int32_t count = tableCount(objectCount, objectCapacity);
    jobFrame = frame;
    jobObjects = litObjectCount < count ? litObjectCount : count;
    if (morphNormal)
        for (int32_t o = 0; o < jobObjects; ++o)
            if (litThisFrame(o) && morphedMesh(*objects[o]) && objects[o]->morph) morphCornerNormals(o);
    // Small scenes are lit on this thread; larger ones in slices on the workers.
    constexpr uint32_t cornersPerSlice = 2048;
    const int32_t workers = platformWorkerCount();
    jobSlices = 1;
    if (workers > 1 && splitTotal > cornersPerSlice) {
        const uint32_t wanted = splitTotal / cornersPerSlice;
        const uint32_t most = uint32_t(4 * workers);
        jobSlices = int32_t(wanted < most ? wanted : most);
        platformRunItems(lightSliceJob, jobSlices);
        return;
    }
    lightSliceJob(0);
}
