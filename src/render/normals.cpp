// Vertex normals of length 128 from the summed camera-space face normals, and
// the clamped environment coordinates 128 + normal.
#include "render/normals.h"

#include <cmath>
#include <initializer_list>

#include "platform/platform.h"
#include "render/local.h"
#include "render/render.h"
#include "render/state.h"
#include "scene/scene.h"

namespace {

void computeObjectNormals(MeshObject& obj)
{
    const FrameVertex* const frame = obj.frame;
    FrameNormal* const normals = obj.normal;
    for (uint32_t i = 0; i < obj.vertexCount; ++i) {
        FrameNormal& v = normals[i];
        v.normalX = v.normalY = v.normalZ = 0.0;
    }
    // Face normals N = (c2 - c0) x (c1 - c0), unnormalised, only for faces with
    // a marked corner, each added to its marked corners as it is made (so every
    // vertex's sums run in face order), and kept nowhere else: larger faces
    // weigh more. Every face that uses a marked vertex has a marked corner.
    for (uint32_t i = 0; i < obj.faceCount; ++i) {
        const MeshFace& f = obj.faces[i];
        const bool markedA = frame[f.vertA].needsNormal, markedB = frame[f.vertB].needsNormal,
                   markedC = frame[f.vertC].needsNormal;
        if (!markedA && !markedB && !markedC) continue;
        const FramePosition& c0 = obj.position[f.vertA];
        const FramePosition& c1 = obj.position[f.vertB];
        const FramePosition& c2 = obj.position[f.vertC];
        const double ax = c1.camX - c0.camX, ay = c1.camY - c0.camY, az = c1.camZ - c0.camZ;
        const double bx = c2.camX - c0.camX, by = c2.camY - c0.camY, bz = c2.camZ - c0.camZ;
        const double n0 = az * by - ay * bz, n1 = ax * bz - az * bx, n2 = ay * bx - ax * by;
        const auto add = [&](uint32_t v) {
            normals[v].normalX += n0;
            normals[v].normalY += n1;
            normals[v].normalZ += n2;
        };
        if (markedA) add(f.vertA);
        if (markedB) add(f.vertB);
        if (markedC) add(f.vertC);
    }
    for (uint32_t i = 0; i < obj.vertexCount; ++i) {
        if (!obj.frame[i].needsNormal) continue;
        FrameNormal& v = obj.normal[i];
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
    return obj && obj->role && obj->visible && obj->needsNormals && obj->frame && obj->normal;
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
    return obj && obj->role && obj->visible && obj->needsNormals && obj->frame && obj->normal;
}

void objectReflection(MeshObject& obj)
{
    for (uint32_t i = 0; i < obj.vertexCount; ++i) {
        FrameVertex& v = obj.frame[i];
        if (!v.needsNormal) continue;
        FrameNormal& n = obj.normal[i];
        const float column = static_cast<float>(n.normalX + 128.0);
        const float row = static_cast<float>(n.normalY + 128.0);
        n.reflV = clampCoordinate(column);
        n.reflU = clampCoordinate(row);
        // Over z for the corners' working polygons; a corner behind the near
        // limit is never copied whole, only clipped, from reflU and reflV.
        if (!v.behindNear) {
            v.reflUOverZ = overZ(n.reflU, v.invZ);
            v.reflVOverZ = overZ(n.reflV, v.invZ);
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
