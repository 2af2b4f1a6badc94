// The transform, near test and projection of every drawable vertex, on the
// workers in slices of the vertices, and the scene's evaluation of a frame.
#include "render/project.h"

#include <cmath>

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

// Transform, near test and projection of vertices first .. end - 1 of one
// object; kx and ky fold the projection distance into the projection scale. A
// vertex in front of the near limit also gets the 1/z and (for a textured
// object) the texture coordinates over z its corners carry. Each vertex depends on nothing but itself, the
// object's transform and the view, so any cut of the vertices into ranges
// gives the same bits. True when a vertex of the range is in front.
bool projectVertices(MeshObject& obj, uint32_t first, uint32_t end, float kx, float ky)
{
    Matrix34 c;
    mat_mul(viewMatrix, obj.transform, c);
    const MorphVertex* morph = obj.role == roleMorphing ? obj.morph : nullptr;
    // Only the texture fillers read the texture coordinates over z (kinds 2 and
    // 4 take the reflection coordinates in their place).
    const bool textured = obj.textured != 0;
    bool inFront = false;
    for (uint32_t i = first; i < end; ++i) {
        const MeshVertex& m = obj.vertices[i];
        FrameVertex& v = obj.frame[i];
        FramePosition& p = obj.position[i];
        const double x = morph ? morph[i].morphX : m.localX;
        const double y = morph ? morph[i].morphY : m.localY;
        const double z = morph ? morph[i].morphZ : m.localZ;
        const double camX = c.m[0][0] * x + c.m[0][1] * y + c.m[0][2] * z + c.m[0][3];
        const double camY = -(c.m[1][0] * x + c.m[1][1] * y + c.m[1][2] * z + c.m[1][3]);
        const double camZ = c.m[2][0] * x + c.m[2][1] * y + c.m[2][2] * z + c.m[2][3];
        p.camX = camX;
        p.camY = camY;
        p.camZ = camZ;
        v.depth = truncateToInt(camZ);
        v.behindNear = 1;
        if (v.depth >= nearLimit) {
            inFront = true;
            const double inverse = 1.0 / camZ;
            const float w = static_cast<float>(inverse);
            v.screenX = static_cast<float>(kx * camX * w + screenCentreX);
            v.screenY = static_cast<float>(ky * camY * w + screenCentreY);
            v.screenXi = truncateToInt(v.screenX);
            v.screenYi = truncateToInt(v.screenY);
            // As the fillers take it: 0 for a corner at z = 0 (a near limit of
            // 0 or below would let one through).
            v.invZ = camZ != 0.0 ? inverse : 0.0;
            if (textured) {
                v.texUOverZ = overZ(m.texU, v.invZ);
                v.texVOverZ = overZ(m.texV, v.invZ);
            }
            v.behindNear = 0;
        }
        v.needsNormal = 0;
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
