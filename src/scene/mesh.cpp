// The mesh chunks: Object Block, vertex, face, face material and mapping lists and the
// local frame, read into MeshObject records; and the current object the other handlers use.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "math/vecmath.h"
#include "scene/chunks.h"
#include "scene/handlers.h"
#include "scene/names.h"

namespace {

// The record an Object Block uses when the object table is at its ceiling. A light or camera in it
// is read as usual; a mesh is dropped when the block ends.
MeshObject spareObject;
bool spareInUse;
bool objectsFullReported;

// Where each face of the face list being walked went: its index in `faces`, or noFace when
// a corner was out of range and the face was dropped. Valid for `keptFaceObject` while the
// list's sub-chunks (the Face material chunks) are walked. Faces before the first dropped
// one keep their index and have no entry: a list that drops none writes none.
constexpr uint16_t noFace = 0xFFFF;
uint16_t keptFace[65535];
uint32_t keptFaceListed;
uint32_t keptFaceFirstDropped;
MeshObject* keptFaceObject;

// The index in `faces` of face `face` of the list being walked, or noFace.
uint32_t keptFaceIndex(uint32_t face)
{
    if (face >= keptFaceListed) return noFace;
    return face < keptFaceFirstDropped ? face : keptFace[face];
}

}  // namespace

void skipChunk(SceneStream&, size_t) {}

MeshObject* currentObject()
{
    if (spareInUse) return &spareObject;
    return objectCount > 0 ? objects[objectCount - 1] : nullptr;
}

namespace {

// Whole entries of `entrySize` bytes that a list announcing `count` really holds before
// its chunk end (or the file's end).
uint32_t wholeEntries(uint32_t count, const SceneStream& stream, size_t chunkEnd, size_t entrySize)
{
    size_t there = bytesBefore(stream, chunkEnd) / entrySize;
    return count < there ? count : uint32_t(there);
}

void releaseFaces(MeshObject& object)
{
    totalFaces -= object.faceCount;
    std::free(object.faces);
    std::free(object.faceMaterials);
    std::free(object.smoothing);
    object.faces = nullptr;
    object.faceMaterials = nullptr;
    object.smoothing = nullptr;
    object.faceCount = 0;
}

void releaseVertices(MeshObject& object)
{
    totalVertices -= object.vertexCount;
    std::free(object.vertices);
    object.vertices = nullptr;
    object.vertexCount = 0;
}

}  // namespace

// Blocks from allocateOrExit are plain heap blocks.
void freeMeshObject(MeshObject* object)
{
    std::free(object->vertices);
    std::free(object->faces);
    std::free(object->faceMaterials);
    std::free(object->smoothing);
    std::free(object);
}

namespace {

// The spare record leaves: its mesh was never part of the scene, so its counts come back
// out of the totals.
void dropSpareObject()
{
    releaseFaces(spareObject);
    releaseVertices(spareObject);
    spareInUse = false;
}

}  // namespace

void leaveObjectTable(bool release)
{
    if (spareInUse) {
        dropSpareObject();
        return;
    }
    if (objectCount <= 0) return;
    --objectCount;
    if (release) {
        freeMeshObject(objects[objectCount]);
        objects[objectCount] = nullptr;
    }
    // The record that left may be replaced in its slot before a node looks a name up.
    trimNameIndex(objectNames, objectCount);
}

void resetObjectState()
{
    spareInUse = false;  // every Object Block gives the spare record back when it ends
    objectsFullReported = false;
    keptFaceObject = nullptr;
}

void readObjectBlock(SceneStream& stream, size_t chunkEnd)
{
    // An Object Block nested in one that holds the spare record is skipped whole.
    if (spareInUse) return;
    MeshObject* object;
    uint32_t number;
    if (reserveObject(objectCount)) {
        object = static_cast<MeshObject*>(allocateOrExit(sizeof(MeshObject)));
        const int32_t index = objectCount++;
        // A record that left the table (a light, the end of a Hierarchy chunk) still sits
        // in the slot it gives up; it goes now.
        if (objects[index]) freeMeshObject(objects[index]);
        objects[index] = object;
        number = uint32_t(index);
    } else {
        object = &spareObject;
        spareInUse = true;
        number = uint32_t(tableCeiling);
    }
    std::memset(object, 0, sizeof *object);
    object->role = rolePlain;  // claimed 0, no counts, no arrays
    // No node may ever drive the object; the identity leaves its local frame in place.
    mat_identity(object->transform);
    readName(stream, object->wholeName, wholeNameSize);
    std::memcpy(object->name, object->wholeName, objectNameSize - 1);  // the NUL is already there
    char shown[objectNameSize];
    std::printf("Reading Object Block(%u) %s\n", number, printableName(object->name, shown, sizeof shown));

    walkChunks(stream, chunkEnd);

    if (spareInUse) {
        dropSpareObject();
        if (!objectsFullReported) std::printf("Object table full (%d objects): the rest are dropped\n", tableCeiling);
        objectsFullReported = true;
    }
}

void readVertexList(SceneStream& stream, size_t chunkEnd)
{
    MeshObject* object = currentObject();
    uint16_t count;
    if (!object || !readU16(stream, count)) return;
    uint32_t n = wholeEntries(count, stream, chunkEnd, 12);
    // A second list replaces the first; faces read so far pointed into the old vertices.
    releaseFaces(*object);
    releaseVertices(*object);
    if (n == 0) return;

    MeshVertex* vertices = static_cast<MeshVertex*>(allocateZeroedOrExit(n * sizeof(MeshVertex)));
    prepareForWriting(vertices, n * sizeof(MeshVertex));
    // Held by the object before the file's bytes are read: a read cut short by the file
    // shrinking (reader.h) leaves it where releaseScene finds it.
    object->vertices = vertices;
    object->vertexCount = n;
    totalVertices += n;
    const uint8_t* p = takeBytes(stream, size_t(n) * 12);
    // File (x, y, z) becomes engine (x, z, y).
    for (uint32_t i = 0; i < n; ++i, p += 12) {
        vertices[i].localX = loadF32(p);
        vertices[i].localY = loadF32(p + 8);
        vertices[i].localZ = loadF32(p + 4);
    }
}

void allocateFaceArrays(MeshObject& object, uint32_t count)
{
    object.faces = static_cast<MeshFace*>(allocateOrExit(count * sizeof(MeshFace)));
    prepareForWriting(object.faces, count * sizeof(MeshFace));
    object.faceMaterials = static_cast<int16_t*>(allocateOrExit(count * sizeof(int16_t)));
    prepareForWriting(object.faceMaterials, count * sizeof(int16_t));
}

void readFaceList(SceneStream& stream, size_t chunkEnd)
{
    MeshObject* object = currentObject();
    uint16_t count;
    if (!object || !readU16(stream, count)) return;
    uint32_t n = wholeEntries(count, stream, chunkEnd, 8);
    releaseFaces(*object);

    if (n > 0) allocateFaceArrays(*object, n);
    // Corners name vertices of this object; a face with a corner out of range is dropped.
    const uint8_t* p = takeBytes(stream, size_t(n) * 8);
    uint32_t vertexCount = object->vertexCount;
    uint32_t kept = 0;
    uint32_t firstDropped = n;
    for (uint32_t i = 0; i < n; ++i, p += 8) {
        uint16_t a = loadU16(p), b = loadU16(p + 2), c = loadU16(p + 4);  // flags word dropped
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount) {
            if (firstDropped == n) firstDropped = i;
            keptFace[i] = noFace;
            continue;
        }
        object->faces[kept] = MeshFace{a, b, c};
        object->faceMaterials[kept] = -1;
        if (firstDropped < n) keptFace[i] = uint16_t(kept);
        ++kept;
    }
    object->faceCount = kept;
    totalFaces += kept;

    keptFaceObject = object;
    keptFaceListed = n;
    keptFaceFirstDropped = firstDropped;
    walkChunks(stream, chunkEnd);
    keptFaceObject = nullptr;
}

namespace {

// The material of that name read so far; the highest index wins, -1 for none.
int16_t findMaterial(const char* name)
{
    for (int32_t i = materialCount - 1; i >= 0; --i)
        if (std::strcmp(materials[i].name, name) == 0) return int16_t(i);
    return -1;
}

}  // namespace

void readFaceMaterial(SceneStream& stream, size_t chunkEnd)
{
    readName(stream, nameBuffer, nameBufferSize);
    int16_t material = findMaterial(nameBuffer);
    MeshObject* object = currentObject();
    uint16_t count;
    if (!readU16(stream, count) || !object) return;
    uint32_t m = wholeEntries(count, stream, chunkEnd, 2);
    const uint8_t* p = takeBytes(stream, size_t(m) * 2);
    // Inside its face list a face index is a file index and goes through keptFace;
    // anywhere else it indexes `faces` directly. Indices out of range are ignored.
    bool remap = keptFaceObject == object;
    for (uint32_t i = 0; i < m; ++i, p += 2) {
        uint32_t face = loadU16(p);
        if (remap) face = keptFaceIndex(face);
        if (face < object->faceCount) object->faceMaterials[face] = material;
    }
}

// One 32-bit mask per face of the face list that holds the chunk, in the list's order.
// Faces the chunk does not reach (a short chunk, or none at all) keep mask 0, flat; a
// chunk met outside its face list names no faces and is dropped.
void readSmoothing(SceneStream& stream, size_t chunkEnd)
{
    MeshObject* object = currentObject();
    if (!object || keptFaceObject != object || object->faceCount == 0) return;
    uint32_t n = wholeEntries(keptFaceListed, stream, chunkEnd, 4);
    if (!object->smoothing)
        object->smoothing = static_cast<uint32_t*>(allocateZeroedOrExit(object->faceCount * sizeof(uint32_t)));
    const uint8_t* p = takeBytes(stream, size_t(n) * 4);
    for (uint32_t i = 0; i < n; ++i, p += 4) {
        uint32_t face = keptFaceIndex(i);
        if (face < object->faceCount) object->smoothing[face] = loadU32(p);
    }
}

void readMappingList(SceneStream& stream, size_t chunkEnd)
{
    MeshObject* object = currentObject();
    uint16_t count;
    if (!object || !readU16(stream, count)) return;
    // Entries past the vertex count have no vertex and are ignored.
    uint32_t n = wholeEntries(count, stream, chunkEnd, 8);
    if (n > object->vertexCount) n = object->vertexCount;
    const uint8_t* p = takeBytes(stream, size_t(n) * 8);
    for (uint32_t i = 0; i < n; ++i, p += 8) {
        // Texels of a 256 x 256 map; no wrapping or clamping here.
        object->vertices[i].texU = float(loadF32(p) * 255.0);
        object->vertices[i].texV = float(loadF32(p + 4) * 255.0);
    }
}

// Rewrites the world positions of the vertex list as coordinates in the object's local
// frame: the origin subtracted in engine axes, then each axis divided by its squared length.
void readMatrix(SceneStream& stream, size_t)
{
    MeshObject* object = currentObject();
    const uint8_t* p = takeBytes(stream, 48);
    if (!object || !p) return;
    Matrix34 frame;
    mat_identity(frame);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) frame.m[row][column] = loadF32(p + 12 * row + 4 * column);
    float ox = loadF32(p + 36), oy = loadF32(p + 40), oz = loadF32(p + 44);
    mat_swap_yz(frame);
    // A zero-length axis makes the frame the identity; the result code is not needed.
    mat_invert_axes(frame, frame);

    for (uint32_t i = 0; i < object->vertexCount; ++i) {
        MeshVertex& v = object->vertices[i];
        Vec3d point{v.localX - ox, v.localY - oz, v.localZ - oy};
        mat_transform_point(frame, point, point);
        v.localX = point.x;
        v.localY = point.y;
        v.localZ = point.z;
    }
}
