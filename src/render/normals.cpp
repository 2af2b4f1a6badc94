// Vertex normals of length 128 from the summed camera-space face normals, and
// the clamped environment coordinates 128 + normal.
#include "render/normals.h"

#include <cmath>

#include "platform/platform.h"
#include "render/local.h"
#include "render/render.h"
#include "render/state.h"
#include "scene/scene.h"

namespace {

// A face's corners among the object's per-frame records.
struct FaceCorners {
    FrameVertex& a;
    FrameVertex& b;
    FrameVertex& c;
};

FaceCorners cornersOf(const MeshObject& obj, const MeshFace& f)
{
    return FaceCorners{obj.frame[f.vertA - obj.vertices], obj.frame[f.vertB - obj.vertices],
                       obj.frame[f.vertC - obj.vertices]};
}

bool marked(const FaceCorners& f)
{
    return f.a.needsNormal || f.b.needsNormal || f.c.needsNormal;
}

void addNormal(FrameVertex& v, const double n[3])
{
    if (!v.needsNormal) return;
    v.normalX += n[0];
    v.normalY += n[1];
    v.normalZ += n[2];
}

}  // namespace

namespace {

void computeObjectNormals(MeshObject& obj)
{
    // Face normals N = (c2 - c0) x (c1 - c0), unnormalised, only for faces with
    // a marked corner; the others keep last frame's entry, which no marked
    // corner reads.
    for (uint32_t i = 0; i < obj.faceCount; ++i) {
        const FaceCorners f = cornersOf(obj, obj.faces[i]);
        if (!marked(f)) continue;
        const FrameVertex& c0 = f.a;
        const double ax = f.b.camX - c0.camX, ay = f.b.camY - c0.camY, az = f.b.camZ - c0.camZ;
        const double bx = f.c.camX - c0.camX, by = f.c.camY - c0.camY, bz = f.c.camZ - c0.camZ;
        double* n = obj.faceNormals[i];
        n[0] = az * by - ay * bz;
        n[1] = ax * bz - az * bx;
        n[2] = ay * bx - ax * by;
    }
    for (uint32_t i = 0; i < obj.vertexCount; ++i) {
        FrameVertex& v = obj.frame[i];
        v.normalX = v.normalY = v.normalZ = 0.0;
    }
    // Every face that uses a marked vertex has a marked corner and so a fresh
    // entry: larger faces weigh more.
    for (uint32_t i = 0; i < obj.faceCount; ++i) {
        const FaceCorners f = cornersOf(obj, obj.faces[i]);
        addNormal(f.a, obj.faceNormals[i]);
        addNormal(f.b, obj.faceNormals[i]);
        addNormal(f.c, obj.faceNormals[i]);
    }
    for (uint32_t i = 0; i < obj.vertexCount; ++i) {
        FrameVertex& v = obj.frame[i];
        if (!v.needsNormal) continue;
        const float length =
            static_cast<float>(std::sqrt(v.normalX * v.normalX + v.normalY * v.normalY + v.normalZ * v.normalZ));
        const float s = length == 0.0f ? 0.0f : static_cast<float>(128.0 / length);
        v.normalX *= s;
        v.normalY *= s;
        v.normalZ *= s;
    }
}

bool needsVertexNormals(const MeshObject* obj)
{
    if (!obj || !obj->role || !obj->visible || !obj->needsNormals || !obj->frame) return false;
    return obj->faceNormals || !obj->faceCount;
}

// With worker threads each object is an item: an object's faces reach only its
// own vertices, so objects can be done at the same time, each exactly as on
// one thread.
void objectNormalsJob(int32_t o)
{
    if (needsVertexNormals(objects[o])) computeObjectNormals(*objects[o]);
}

// Runs `job` for every object of the table: as items on the worker threads,
// or one after the other on this one.
void runObjectJobs(void (*job)(int32_t))
{
    const int32_t count = tableCount(objectCount, objectCapacity);
    if (platformWorkerCount() > 1 && count > 1) {
        platformRunItems(job, count);
        return;
    }
    for (int32_t o = 0; o < count; ++o) job(o);
}

}  // namespace

int32_t normalStageObjects;

void prepareNormalStages()
{
    normalStageObjects = frameSettings.mode == renderModePlain ? 0 : tableCount(objectCount, objectCapacity);
}

void normalsStage(int32_t o)
{
    objectNormalsJob(o);
}

void computeVertexNormals()
{
    if (frameSettings.mode == renderModePlain) return;
    runObjectJobs(objectNormalsJob);
}

namespace {

// 128 + c clamped to 0..255; NaN (from a degenerate vertex) goes to 0.
float clampCoordinate(float c)
{
    if (!(c >= 0.0f)) return 0.0f;
    return c > 255.0f ? 255.0f : c;
}

bool needsReflection(const MeshObject* obj)
{
    return obj && obj->role && obj->visible && obj->needsNormals && obj->frame;
}

void objectReflection(MeshObject& obj)
{
    for (uint32_t i = 0; i < obj.vertexCount; ++i) {
        FrameVertex& v = obj.frame[i];
        if (!v.needsNormal) continue;
        const float column = static_cast<float>(v.normalX + 128.0);
        const float row = static_cast<float>(v.normalY + 128.0);
        v.reflV = clampCoordinate(column);
        v.reflU = clampCoordinate(row);
        // Over z for the corners' working polygons; a corner behind the near
        // limit is never copied whole, only clipped, from reflU and reflV.
        if (!v.behindNear) {
            v.reflUOverZ = overZ(v.reflU, v.invZ);
            v.reflVOverZ = overZ(v.reflV, v.invZ);
        }
    }
}

// On worker threads object by object, as the normals: each reaches only its
// own vertices.
void objectReflectionJob(int32_t o)
{
    if (needsReflection(objects[o])) objectReflection(*objects[o]);
}

}  // namespace

void computeReflectionCoordinates()
{
    runObjectJobs(objectReflectionJob);
}

void reflectionStage(int32_t o)
{
    objectReflectionJob(o);
}
