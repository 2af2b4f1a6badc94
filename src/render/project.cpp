// The transform, near test and projection of every drawable vertex, on the
// workers in slices of the vertices, and the scene's evaluation of a frame.
#include "render/project.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "math/tracks.h"
#include "platform/platform.h"
#include "render/local.h"
#include "render/render.h"
#include "render/screen.h"
#include "render/simd.h"
#include "render/state.h"
#include "render/view.h"
#include "scene/animate.h"
#include "scene/scene.h"

namespace {

// What the projection of one object's vertices reads: the transform from the
// object's space to the camera's, its vertices' positions this frame, and the
// projection scale (kx and ky fold the projection distance into it).
struct ProjectionInput {
    Matrix34 c;
    F64x2 pairs[3][4];  // each of c's values in both lanes
    const MeshVertex* vertices;
    const MorphVertex* morph;  // a morphing object's shape this frame, else null
    float kx, ky;
    // The state's projection values, read once: the frame records' stores
    // could otherwise point at them.
    double centreX, centreY;
    int32_t nearLimit;
    bool textured;  // only the texture fillers read the texture coordinates over z
};

// A vertex's camera-space position (y negated), each coordinate the sum of its
// row's products from left to right, then the offset.
void cameraPosition(const ProjectionInput& in, uint32_t i, double& camX, double& camY, double& camZ)
{
    const MeshVertex& m = in.vertices[i];
    const double x = in.morph ? in.morph[i].morphX : m.localX;
    const double y = in.morph ? in.morph[i].morphY : m.localY;
    const double z = in.morph ? in.morph[i].morphZ : m.localZ;
    const Matrix34& c = in.c;
    camX = c.m[0][0] * x + c.m[0][1] * y + c.m[0][2] * z + c.m[0][3];
    camY = -(c.m[1][0] * x + c.m[1][1] * y + c.m[1][2] * z + c.m[1][3]);
    camZ = c.m[2][0] * x + c.m[2][1] * y + c.m[2][2] * z + c.m[2][3];
}

// The frame record of a vertex at this camera-space position. One in front of
// the near limit also gets its screen position, 1/z and (for a textured
// object) the texture coordinates over z its corners carry. True when it is
// in front.
bool projectPosition(const ProjectionInput& in, FrameVertex& v, const MeshVertex& m, double camX, double camY,
                     double camZ)
{
    v.depth = truncateToInt(camZ);
    v.behindNear = 1;
    v.needsNormal = 0;
    if (v.depth < in.nearLimit) return false;
    const double inverse = 1.0 / camZ;
    const float w = static_cast<float>(inverse);
    v.screenX = static_cast<float>(in.kx * camX * w + in.centreX);
    v.screenY = static_cast<float>(in.ky * camY * w + in.centreY);
    v.screenXi = truncateToInt(v.screenX);
    v.screenYi = truncateToInt(v.screenY);
    // As the fillers take it: 0 for a corner at z = 0 (a near limit of
    // 0 or below would let one through).
    v.invZ = camZ != 0.0 ? inverse : 0.0;
    if (in.textured) {
        v.texUOverZ = overZ(m.texU, v.invZ);
        v.texVOverZ = overZ(m.texV, v.invZ);
    }
    v.behindNear = 0;
    return true;
}

// truncateToInt of both lanes, in lanes 0 and 1: the conversion's 0x80000000
// for a lane at or above 2^31 turned into INT32_MAX.
I32x4 truncatePair(F64x2 v)
{
    const I32x4 above = i32x4_shuffle<0, 2, 0, 2>(f64x2_bits(f64x2_cmpge(v, f64x2_splat(2147483648.0))));
    return i32x4_xor(f64x2_truncToI32(v), above);
}

// overZ of a vertex's two texture coordinates, stored as its two floats.
void storeOverZ(float* out, const float* tex, double inverseZ)
{
    const double limit = std::numeric_limits<float>::max();
    const F64x2 v = f64x2_mul(f64x2_fromFloats(tex), f64x2_splat(inverseZ));
    // Not-a-number passes both, as overZ's two tests let it through.
    const F64x2 clamped = f64x2_max(f64x2_splat(-limit), f64x2_min(f64x2_splat(limit), v));
    i32x4_storeLow(out, f64x2_toFloats(clamped));
}

// Vertices i and i + 1 as projectPosition makes them, the two side by side in
// the lanes of each step, every lane the same operations on the same operands
// in the same order as one vertex alone. A pair not both in front of the near
// limit is finished one vertex at a time from its positions. True when either
// is in front.
bool projectPair(const ProjectionInput& in, FramePosition* positions, FrameVertex* frame, uint32_t i)
{
    double ax, ay, az, bx, by, bz;
    const MeshVertex& ma = in.vertices[i];
    const MeshVertex& mb = in.vertices[i + 1];
    if (in.morph) {
        ax = in.morph[i].morphX, ay = in.morph[i].morphY, az = in.morph[i].morphZ;
        bx = in.morph[i + 1].morphX, by = in.morph[i + 1].morphY, bz = in.morph[i + 1].morphZ;
    } else {
        ax = ma.localX, ay = ma.localY, az = ma.localZ;
        bx = mb.localX, by = mb.localY, bz = mb.localZ;
    }
    const F64x2 x = f64x2_set(ax, bx), y = f64x2_set(ay, by), z = f64x2_set(az, bz);
    const auto row = [&](int r) {
        const F64x2* c = in.pairs[r];
        return f64x2_add(f64x2_add(f64x2_add(f64x2_mul(c[0], x), f64x2_mul(c[1], y)), f64x2_mul(c[2], z)), c[3]);
    };
    const F64x2 camX = row(0), camY = f64x2_negate(row(1)), camZ = row(2);
    FramePosition& pa = positions[i];
    FramePosition& pb = positions[i + 1];
    pa.camX = f64x2_low(camX), pa.camY = f64x2_low(camY), pa.camZ = f64x2_low(camZ);
    pb.camX = f64x2_high(camX), pb.camY = f64x2_high(camY), pb.camZ = f64x2_high(camZ);
    FrameVertex& va = frame[i];
    FrameVertex& vb = frame[i + 1];
    const int32_t depthA = truncateToInt(pa.camZ), depthB = truncateToInt(pb.camZ);
    if (depthA < in.nearLimit || depthB < in.nearLimit) {
        const bool a = projectPosition(in, va, ma, pa.camX, pa.camY, pa.camZ);
        const bool b = projectPosition(in, vb, mb, pb.camX, pb.camY, pb.camZ);
        return a || b;
    }
    const F64x2 inverse = f64x2_div(f64x2_splat(1.0), camZ);
    const F64x2 w = f64x2_fromFloatLanes(f64x2_toFloats(inverse));
    const F64x2 kx = f64x2_splat(static_cast<double>(in.kx)), ky = f64x2_splat(static_cast<double>(in.ky));
    const I32x4 screenX = f64x2_toFloats(f64x2_add(f64x2_mul(f64x2_mul(kx, camX), w), f64x2_splat(in.centreX)));
    const I32x4 screenY = f64x2_toFloats(f64x2_add(f64x2_mul(f64x2_mul(ky, camY), w), f64x2_splat(in.centreY)));
    const I32x4 screenXi = truncatePair(f64x2_fromFloatLanes(screenX));
    const I32x4 screenYi = truncatePair(f64x2_fromFloatLanes(screenY));
    // Each vertex's screenX, screenY, screenXi and screenYi in one store.
    static_assert(offsetof(FrameVertex, screenY) == 4 && offsetof(FrameVertex, screenXi) == 8 &&
                      offsetof(FrameVertex, screenYi) == 12,
                  "the screen position's four fields adjacent");
    const I32x4 floats = i32x4_interleaveLow(screenX, screenY), ints = i32x4_interleaveLow(screenXi, screenYi);
    i32x4_store(&va.screenX, i64x2_interleaveLow(floats, ints));
    i32x4_store(&vb.screenX, i64x2_interleaveHigh(floats, ints));
    // 0 for a corner at z = 0, as projectPosition gives it.
    const F64x2 invZ = f64x2_andnot(f64x2_cmpeq(camZ, f64x2_zero()), inverse);
    va.invZ = f64x2_low(invZ);
    vb.invZ = f64x2_high(invZ);
    if (in.textured) {
        static_assert(offsetof(FrameVertex, texVOverZ) == offsetof(FrameVertex, texUOverZ) + sizeof(float) &&
                          offsetof(MeshVertex, texV) == offsetof(MeshVertex, texU) + sizeof(float),
                      "the texture coordinates adjacent");
        storeOverZ(&va.texUOverZ, &ma.texU, va.invZ);
        storeOverZ(&vb.texUOverZ, &mb.texU, vb.invZ);
    }
    va.depth = depthA;
    vb.depth = depthB;
    va.behindNear = vb.behindNear = 0;
    va.needsNormal = vb.needsNormal = 0;
    return true;
}

// Transform, near test and projection of vertices first .. end - 1 of one
// object, two at a time. Each vertex depends on nothing but itself, the
// object's transform and the view, so any cut of the vertices into ranges
// gives the same bits. True when a vertex of the range is in front.
bool projectVertices(MeshObject& obj, uint32_t first, uint32_t end, float kx, float ky)
{
    ProjectionInput in;
    mat_mul(viewMatrix, obj.transform, in.c);
    in.vertices = obj.vertices;
    in.morph = obj.role == roleMorphing ? obj.morph : nullptr;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k) in.pairs[r][k] = f64x2_splat(in.c.m[r][k]);
    in.kx = kx;
    in.ky = ky;
    in.centreX = screenCentreX;
    in.centreY = screenCentreY;
    in.nearLimit = nearLimit;
    in.textured = obj.textured != 0;
    bool inFront = false;
    uint32_t i = first;
    for (; end - i >= 2; i += 2) inFront |= projectPair(in, obj.position, obj.frame, i);
    if (i < end) {
        FramePosition& p = obj.position[i];
        cameraPosition(in, i, p.camX, p.camY, p.camZ);
        inFront |= projectPosition(in, obj.frame[i], obj.vertices[i], p.camX, p.camY, p.camZ);
    }
    return inFront;
}

// The vertices of one object within first .. end - 1, as the frame treats them:
// a hidden object's are all behind, the others projected.
bool projectRange(MeshObject& obj, uint32_t first, uint32_t end, float kx, float ky)
{
    if (obj.hidden) {
        for (uint32_t i = first; i < end; ++i) obj.frame[i].behindNear = 1;
        return false;
    }
    return projectVertices(obj, first, end, kx, ky);
}

// Whether the projection passes an object at all: morph targets are never drawn,
// and an object not bound to its records yet has none of its faces listed.
bool projected(const MeshObject* obj)
{
    return obj && obj->role != roleMorphTarget && obj->frame && obj->position &&
           (obj->role != roleMorphing || obj->morph);
}

}  // namespace

namespace {

// The projection on worker threads: the projected objects' vertices, one after
// the other in table order, are cut into equal slices, one item each. An item
// may cover the end of one object and the start of the next, and an object may
// span many items: each item projects its part of each, and marks the object
// visible when a vertex of its part is in front (every writer stores 1).
float sliceKx, sliceKy;
uint32_t sliceTotal;
int32_t sliceCount;
int32_t sliceObjects;
uint32_t sliceStarts[tableCeiling + 1];  // first vertex of object o among all projected ones

// The fewest vertices worth an item of their own.
constexpr uint32_t minSliceVertices = 512;

void projectSliceJob(int32_t item)
{
    const uint64_t total = sliceTotal;
    const uint32_t lo = static_cast<uint32_t>(total * static_cast<uint32_t>(item) / static_cast<uint32_t>(sliceCount));
    const uint32_t hi =
        static_cast<uint32_t>(total * static_cast<uint32_t>(item + 1) / static_cast<uint32_t>(sliceCount));
    // The last object starting at or before lo.
    int32_t low = 0, high = sliceObjects;
    while (high - low > 1) {
        const int32_t mid = (low + high) / 2;
        if (sliceStarts[mid] <= lo)
            low = mid;
        else
            high = mid;
    }
    for (int32_t o = low; o < sliceObjects && sliceStarts[o] < hi; ++o) {
        MeshObject* obj = objects[o];
        if (!projected(obj)) continue;
        const uint32_t start = sliceStarts[o];
        const uint32_t first = lo > start ? lo - start : 0;
        const uint32_t end = hi - start < obj->vertexCount ? hi - start : obj->vertexCount;
        if (first >= end) continue;
        if (projectRange(*obj, first, end, sliceKx, sliceKy)) setSharedFlag(obj->visible);
    }
}

}  // namespace

namespace {

// The values and vertex count of this frame's projection, and the objects
// reset to not visible; returns the count.
uint32_t prepareProjection(float& kx, float& ky)
{
    // kx and ky are float intermediates, each its double product rounded to a
    // float: the empty asm holds them in registers as floats, so that no build
    // may compute the two products as one vector of doubles and keep them in
    // double precision, which would move the projected corners.
    kx = static_cast<float>(projDistance * projScaleX);
    ky = static_cast<float>(projDistance * projScaleY);
    roundToFloat(kx);
    roundToFloat(ky);
    const int32_t objCount = tableCount(objectCount, objectCapacity);
    uint32_t total = 0;
    for (int32_t o = 0; o < objCount; ++o) {
        MeshObject* obj = objects[o];
        sliceStarts[o] = total;
        if (!obj || obj->role == roleMorphTarget) continue;
        obj->visible = 0;
        if (obj->frame) total += obj->vertexCount;
    }
    sliceObjects = objCount;
    return total;
}

void projectWhole(float kx, float ky)
{
    for (int32_t o = 0; o < sliceObjects; ++o) {
        MeshObject* obj = objects[o];
        if (projected(obj) && projectRange(*obj, 0, obj->vertexCount, kx, ky)) obj->visible = 1;
    }
}

}  // namespace

int32_t projectStageSlices;

void prepareProjectStages()
{
    float kx, ky;
    const uint32_t total = prepareProjection(kx, ky);
    const int32_t workers = platformWorkerCount();
    projectStageSlices = 0;
    if (workers > 1 && total >= 2 * minSliceVertices) {
        const uint32_t slices = total / minSliceVertices;
        const uint32_t wanted = 2 * static_cast<uint32_t>(workers);
        sliceCount = projectStageSlices = static_cast<int32_t>(slices < wanted ? slices : wanted);
        sliceKx = kx;
        sliceKy = ky;
        sliceTotal = total;
        return;
    }
    projectWhole(kx, ky);
}

void projectStage(int32_t slice)
{
    projectSliceJob(slice);
}

void projectScene()
{
    prepareProjectStages();
    if (projectStageSlices > 0) platformRunItems(projectSliceJob, projectStageSlices);
}

void evaluateScene()
{
    animateScene();
    projectScene();
}
