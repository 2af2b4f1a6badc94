// Vertex normals of length 128 from the summed camera-space face normals, and
// the clamped environment coordinates 128 + normal.
#include "render/normals.h"

#include <cmath>

#include "platform/platform.h"
#include "render/render.h"
#include "scene/scene.h"

static bool marked(const MeshFace& f)
{
    return f.vertA->needsNormal || f.vertB->needsNormal || f.vertC->needsNormal;
}

static void addNormal(MeshVertex& v, const double n[3])
{
    if (!v.needsNormal) return;
    v.normalX += n[0];
    v.normalY += n[1];
    v.normalZ += n[2];
}

static void computeObjectNormals(MeshObject& obj)
{
    // Face normals N = (c2 - c0) x (c1 - c0), unnormalised, only for faces with
    // a marked corner; the others keep last frame's entry, which no marked
    // corner reads.
    for (uint32_t i = 0; i < obj.faceCount; ++i) {
        const MeshFace& f = obj.faces[i];
        if (!marked(f)) continue;
        const MeshVertex& c0 = *f.vertA;
        const double ax = f.vertB->camX - c0.camX, ay = f.vertB->camY - c0.camY, az = f.vertB->camZ - c0.camZ;
        const double bx = f.vertC->camX - c0.camX, by = f.vertC->camY - c0.camY, bz = f.vertC->camZ - c0.camZ;
        double* n = obj.faceNormals[i];
        n[0] = az * by - ay * bz;
        n[1] = ax * bz - az * bx;
        n[2] = ay * bx - ax * by;
    }
    for (uint32_t i = 0; i < obj.vertexCount; ++i) {
        MeshVertex& v = obj.vertices[i];
        v.normalX = v.normalY = v.normalZ = 0.0;
    }
    // Every face that uses a marked vertex has a marked corner and so a fresh
    // entry: larger faces weigh more.
    for (uint32_t i = 0; i < obj.faceCount; ++i) {
        const MeshFace& f = obj.faces[i];
        addNormal(*f.vertA, obj.faceNormals[i]);
        addNormal(*f.vertB, obj.faceNormals[i]);
        addNormal(*f.vertC, obj.faceNormals[i]);
    }
    for (uint32_t i = 0; i < obj.vertexCount; ++i) {
        MeshVertex& v = obj.vertices[i];
        if (!v.needsNormal) continue;
        const float length =
            static_cast<float>(std::sqrt(v.normalX * v.normalX + v.normalY * v.normalY + v.normalZ * v.normalZ));
        const float s = length == 0.0f ? 0.0f : static_cast<float>(128.0 / length);
        v.normalX *= s;
        v.normalY *= s;
        v.normalZ *= s;
    }
}

static bool needsVertexNormals(const MeshObject* obj)
{
    if (!obj || !obj->role || !obj->visible || !obj->needsNormals) return false;
    return obj->faceNormals || !obj->faceCount;
}

// With worker threads each object is an item: an object's faces reach only its
// own vertices, so objects can be done at the same time, each exactly as on
// one thread.
static void objectNormalsJob(int32_t o)
{
    if (needsVertexNormals(objects[o])) computeObjectNormals(*objects[o]);
}

void computeVertexNormals()
{
    if (RenderMode == renderModePlain) return;
    const int32_t count = tableCount(objectCount, objectCapacity);
    if (platformWorkerCount() > 1 && count > 1) {
        platformRunItems(objectNormalsJob, count);
        return;
    }
    for (int32_t o = 0; o < count; ++o)
        if (needsVertexNormals(objects[o])) computeObjectNormals(*objects[o]);
}

// 128 + c clamped to 0..255; NaN (from a degenerate vertex) goes to 0.
static float clampCoordinate(float c)
{
    if (!(c >= 0.0f)) return 0.0f;
    return c > 255.0f ? 255.0f : c;
}

void computeReflectionCoordinates()
{
    const int32_t count = tableCount(objectCount, objectCapacity);
    for (int32_t o = 0; o < count; ++o) {
        MeshObject* obj = objects[o];
        if (!obj || !obj->role || !obj->visible || !obj->needsNormals) continue;
        for (uint32_t i = 0; i < obj->vertexCount; ++i) {
            MeshVertex& v = obj->vertices[i];
            if (!v.needsNormal) continue;
            const float column = static_cast<float>(v.normalX + 128.0);
            const float row = static_cast<float>(v.normalY + 128.0);
            v.reflV = clampCoordinate(column);
            v.reflU = clampCoordinate(row);
        }
    }
}
