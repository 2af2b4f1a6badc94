// The keyframer's nodes: the frame range, one node per Track Obj. Name with its link to
// the mesh, camera or light it drives, instance copies of meshes that several nodes drive, and
// the pivot point (see keyframer.h). The node's key tracks are read in keyframer.cpp.
//
// Every read here stays inside its chunk: a field that does not lie whole before the
// chunk end (or the file's end) is not read, and what depends on it is dropped.
#include "scene/keyframer.h"

#include <cstdio>
#include <cstring>

#include "base/memory.h"
#include "math/vecmath.h"
#include "scene/chunks.h"
#include "scene/handlers.h"
#include "scene/names.h"
#include "scene/scene.h"

namespace {

// Set once a Track Obj. Name has found the node table at its ceiling: the chunks of that
// node and of every later one belong to no node and are dropped, instead of replacing the
// tracks of the table's last node.
bool nodeDropped;

}  // namespace

CopyBudget copyBudget = {8000000, 8000000};

namespace {

// Set once a copy has been refused for the budget, so that the message is printed once.
bool copyRefused;

}  // namespace

void resetKeyframerReader()
{
    resetSceneNames();
    nodeDropped = false;
    copyRefused = false;
}

int32_t currentNode()
{
    if (nodeDropped || nodeCount <= 0 || nodeCount > nodeCapacity) return -1;
    return nodeCount - 1;
}

void readFrames(SceneStream& stream, size_t chunkEnd)
{
    const uint8_t* p = takeInChunk(stream, chunkEnd, 8);
    if (!p) return;
    // Two 32-bit frames of which only the low 16 bits are kept.
    startFrame = int16_t(loadU16(p));
    endFrame = int16_t(loadU16(p + 4));
}

namespace {

// A second node naming an already claimed mesh drives a copy of its own, appended to
// objects. The copy takes the source's vertices as they are now: after its Matrix chunk
// and after the pivot of any earlier node that drives the source. Returns the copy's
// index, or -1 when the object table is at its ceiling or the copy would take the scene
// past copyBudget or the run's memory budget (the node then drives nothing).
int16_t makeInstanceCopy(const MeshObject& source, const char* name)
{
    // Compared as differences, so no sum can wrap; the meshes read may pass the budget on
    // their own.
    bool facesFit = totalFaces <= copyBudget.faces && source.faceCount <= copyBudget.faces - totalFaces;
    bool verticesFit =
        totalVertices <= copyBudget.vertices && source.vertexCount <= copyBudget.vertices - totalVertices;
    if (!facesFit || !verticesFit) {
        if (!copyRefused) {
            char shown[objectNameSize];
            std::printf("Instance copies past %u faces or %u vertices are dropped, the first for "
                        "node %s\n",
                        unsigned(copyBudget.faces), unsigned(copyBudget.vertices),
                        printableName(name, shown, sizeof shown));
        }
        copyRefused = true;
        return -1;
    }
    if (!reserveObject(objectCount)) return -1;
    if (!chargeMemory(source.faceCount * copyBytesPerFace + source.vertexCount * copyBytesPerVertex)) {
        if (!copyRefused) {
            char shown[objectNameSize];
            std::printf("Instance copies past %llu MB of memory are dropped, the first for node %s\n",
                        static_cast<unsigned long long>(memoryBudget.limit >> 20),
                        printableName(name, shown, sizeof shown));
        }
        copyRefused = true;
        return -1;
    }
    MeshObject* copy = static_cast<MeshObject*>(allocateOrExit(sizeof(MeshObject)));
    std::memset(copy, 0, sizeof *copy);
    copy->claimed = 1;
    copy->role = rolePlain;
    mat_identity(copy->transform);
    copyName(copy->name, objectNameSize, name);
    copyName(copy->wholeName, wholeNameSize, name);

    uint32_t vertexCount = source.vertexCount;
    uint32_t faceCount = source.faceCount;
    if (vertexCount > 0) {
        size_t bytes = size_t(vertexCount) * sizeof(MeshVertex);
        copy->vertices = static_cast<MeshVertex*>(allocateOrExit(bytes));
        prepareForWriting(copy->vertices, bytes);
        std::memcpy(copy->vertices, source.vertices, bytes);
    }
    if (faceCount > 0) {
        allocateFaceArrays(*copy, faceCount);
        std::memcpy(copy->faceMaterials, source.faceMaterials, faceCount * sizeof(int16_t));
        if (source.smoothing) {
            copy->smoothing = static_cast<uint32_t*>(allocateOrExit(faceCount * sizeof(uint32_t)));
            std::memcpy(copy->smoothing, source.smoothing, faceCount * sizeof(uint32_t));
        }
        // The corners name the copy's vertices of the same index.
        std::memcpy(copy->faces, source.faces, faceCount * sizeof(MeshFace));
    }
    copy->vertexCount = vertexCount;
    copy->faceCount = faceCount;
    totalVertices += vertexCount;
    totalFaces += faceCount;
    const int32_t index = objectCount++;
    // A record that left the table (a light, the end of a Hierarchy chunk) may still sit in
    // the slot; it goes now.
    if (objects[index]) freeMeshObject(objects[index]);
    objects[index] = copy;
    return int16_t(index);
}

// The object an object node of this name drives.
int16_t linkObject(const char* name)
{
    int16_t link = -1;
    indexSceneNames();
    for (int32_t j = firstInNameIndex(objectNames, name); j >= 0; j = nextInNameIndex(objectNames, j)) {
        MeshObject* object = objects[j];
        if (!object || !sameName(object->wholeName, name)) continue;
        if (object->claimed) return makeInstanceCopy(*object, name);
        // Deliberately goes on searching: a later unclaimed mesh of the same name is
        // claimed as well and takes the link.
        object->claimed = 1;
        link = int16_t(j);
    }
    return link;
}

// The last camera of this name read so far. A camera's name is its Object Block's name.
int16_t linkCamera(const char* name)
{
    int16_t link = -1;
    indexSceneNames();
    for (int32_t j = firstInNameIndex(cameraNames, name); j >= 0; j = nextInNameIndex(cameraNames, j))
        if (sameName(cameras[j].wholeName, name)) link = int16_t(j);
    return link;
}

// The last light of this name read so far: a light node and its target node are both
// named after the light's Object Block.
int16_t linkLight(const char* name)
{
    int16_t link = -1;
    int32_t last = lastIndex(lightCount, lightCapacity);
    for (int32_t j = 0; j <= last; ++j)
        if (sameName(lights[j].wholeName, name)) link = int16_t(j);
    return link;
}

}  // namespace

void readNodeName(SceneStream& stream, size_t chunkEnd)
{
    readName(stream, nameBuffer, nameBufferSize);
    // Two flag words (not used) and the parent index. Without them no node is made, and
    // the chunks that follow count as chunks of the node before.
    const uint8_t* p = takeInChunk(stream, chunkEnd, 6);
    if (!p) return;
    uint16_t parent = loadU16(p + 4);
    if (!reserveNode(nodeCount)) {
        nodeDropped = true;
        return;
    }

    int16_t link = -1;
    const int32_t index = nodeCount++;
    if (containerId == nodeObject)
        link = linkObject(nameBuffer);
    else if (containerId == nodeCamera || containerId == nodeCameraTarget)
        link = linkCamera(nameBuffer);

    KeyframeNode& node = nodes[index];
    std::memset(&node, 0, sizeof node);
    node.kind = containerId;
    // 0xFFFF is "no parent"; any other index the table cannot hold is treated alike, so
    // parent is always -1 or below tableCeiling (the evaluation also checks it against
    // nodeCount).
    node.parent = parent < tableCeiling ? int16_t(parent) : int16_t(-1);
    node.link = link;
    // Light nodes keep link -1 (the track listing and the links to objects and cameras
    // rely on it); the light they drive is named apart, in `light`.
    const bool lightNode =
        containerId == nodePointLight || containerId == nodeSpotLight || containerId == nodePointLightTarget;
    node.light = lightNode ? linkLight(nameBuffer) : int16_t(-1);
    copyName(node.name, objectNameSize, nameBuffer);
}

void readPivot(SceneStream& stream, size_t chunkEnd)
{
    const uint8_t* p = takeInChunk(stream, chunkEnd, 12);
    int32_t n = currentNode();
    if (!p || n < 0) return;
    const KeyframeNode& node = nodes[n];
    if (node.kind != nodeObject || node.link < 0 || node.link > lastIndex(objectCount, objectCapacity)) return;
    MeshObject* object = objects[node.link];
    if (!object) return;
    // The pivot becomes the origin of the object's local frame; file (x, y, z) is
    // engine (x, z, y).
    float px = loadF32(p), py = loadF32(p + 4), pz = loadF32(p + 8);
    for (uint32_t i = 0; i < object->vertexCount; ++i) {
        MeshVertex& v = object->vertices[i];
        v.localX -= px;
        v.localY -= pz;
        v.localZ -= py;
    }
}
