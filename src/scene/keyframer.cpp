// The keyframer chunks: the frame range, one node per Track Obj. Name with its link to
// the mesh or camera it drives, instance copies of meshes that several nodes drive, the
// pivot point and the key tracks (see keyframer.h).
//
// Every read here stays inside its chunk: a field that does not lie whole before the
// chunk end (or the file's end) is not read, and what depends on it is dropped.
#include "scene/keyframer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "math/tracks.h"
#include "math/vecmath.h"
#include "scene/chunks.h"
#include "scene/handlers.h"
#include "scene/scene.h"

// Set once a Track Obj. Name has found the node table at its ceiling: the chunks of that
// node and of every later one belong to no node and are dropped, instead of replacing the
// tracks of the table's last node.
static bool nodeDropped;

CopyBudget copyBudget = {8000000, 8000000};

// Set once a copy has been refused for the budget, so that the message is printed once.
static bool copyRefused;

void resetKeyframerReader()
{
    nodeDropped = false;
    copyRefused = false;
}

// Index of the node the handlers work on, or -1 before the first node and once nodes
// are dropped.
static int32_t currentNode()
{
    if (nodeDropped || nodeCount < 0 || nodeCount >= nodeCapacity)
        return -1;
    return nodeCount;
}

// The next `n` bytes when the chunk and the file both hold them; otherwise null and
// nothing is read.
static const uint8_t* takeInChunk(SceneStream& stream, size_t chunkEnd, size_t n)
{
    if (bytesBefore(stream, chunkEnd) < n)
        return nullptr;
    return takeBytes(stream, n);
}

// Names link as the file writes them: two names that differ only past the cut of the
// printed name are different names. Both sides are read through nameBuffer's size.
static_assert(wholeNameSize == nameBufferSize, "whole names are read as nameBuffer is");
static bool sameName(const char* wholeName, const char* name)
{
    return std::strcmp(wholeName, name) == 0;
}

static void copyName(char* field, size_t fieldSize, const char* name)
{
    size_t length = strnlen(name, fieldSize - 1);
    std::memcpy(field, name, length);
    field[length] = 0;
}

// Highest valid index of a table whose counter holds a last index while the file is read.
static int32_t lastIndex(int32_t counter, int32_t capacity)
{
    return counter < capacity ? counter : capacity - 1;
}

void readFrames(SceneStream& stream, size_t chunkEnd)
{
    const uint8_t* p = takeInChunk(stream, chunkEnd, 8);
    if (!p)
        return;
    // Two 32-bit frames of which only the low 16 bits are kept.
    startFrame = int16_t(loadU16(p));
    endFrame = int16_t(loadU16(p + 4));
}

// A second node naming an already claimed mesh drives a copy of its own, appended to
// objects. The copy takes the source's vertices as they are now: after its Matrix chunk
// and after the pivot of any earlier node that drives the source. Returns the copy's
// index, or -1 when the object table is at its ceiling or the copy would take the scene
// past copyBudget (the node then drives nothing).
static int16_t makeInstanceCopy(const MeshObject& source, const char* name)
{
    // Compared as differences, so no sum can wrap; the meshes read may pass the budget on
    // their own.
    bool facesFit = totalFaces <= copyBudget.faces && source.faceCount <= copyBudget.faces - totalFaces;
    bool verticesFit = totalVertices <= copyBudget.vertices &&
                       source.vertexCount <= copyBudget.vertices - totalVertices;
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
    if (!reserveObject(objectCount + 1))
        return -1;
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
        std::memcpy(copy->vertices, source.vertices, bytes);
    }
    if (faceCount > 0) {
        copy->faces = static_cast<MeshFace*>(allocateOrExit(faceCount * sizeof(MeshFace)));
        copy->faceNormals =
            static_cast<double(*)[3]>(allocateOrExit(faceCount * sizeof(copy->faceNormals[0])));
        copy->faceMaterials = static_cast<int16_t*>(allocateOrExit(faceCount * sizeof(int16_t)));
        std::memset(copy->faceNormals, 0, faceCount * sizeof(copy->faceNormals[0]));
        std::memcpy(copy->faceMaterials, source.faceMaterials, faceCount * sizeof(int16_t));
        // The corners move to the copy's vertices of the same index.
        for (uint32_t i = 0; i < faceCount; ++i) {
            const MeshFace& face = source.faces[i];
            copy->faces[i] = MeshFace{copy->vertices + (face.vertA - source.vertices),
                                      copy->vertices + (face.vertB - source.vertices),
                                      copy->vertices + (face.vertC - source.vertices)};
        }
    }
    copy->vertexCount = vertexCount;
    copy->faceCount = faceCount;
    totalVertices += vertexCount;
    totalFaces += faceCount;
    ++objectCount;
    // A record that left the table (a light, the end of a Hierarchy chunk) may still sit in
    // the slot; it goes now.
    if (objects[objectCount])
        freeMeshObject(objects[objectCount]);
    objects[objectCount] = copy;
    return int16_t(objectCount);
}

// The object an object node of this name drives.
static int16_t linkObject(const char* name)
{
    int16_t link = -1;
    int32_t last = lastIndex(objectCount, objectCapacity);
    for (int32_t j = 0; j <= last; ++j) {
        MeshObject* object = objects[j];
        if (!object || !sameName(object->wholeName, name))
            continue;
        if (object->claimed)
            return makeInstanceCopy(*object, name);
        // Deliberately goes on searching: a later unclaimed mesh of the same name is
        // claimed as well and takes the link.
        object->claimed = 1;
        link = int16_t(j);
    }
    return link;
}

// The last camera of this name read so far. A camera's name is its Object Block's name.
static int16_t linkCamera(const char* name)
{
    int16_t link = -1;
    int32_t last = lastIndex(cameraCount, cameraCapacity);
    for (int32_t j = 0; j <= last; ++j)
        if (sameName(cameras[j].wholeName, name))
            link = int16_t(j);
    return link;
}

void readNodeName(SceneStream& stream, size_t chunkEnd)
{
    readName(stream, nameBuffer, nameBufferSize);
    // Two flag words (not used) and the parent index. Without them no node is made, and
    // the chunks that follow count as chunks of the node before.
    const uint8_t* p = takeInChunk(stream, chunkEnd, 6);
    if (!p)
        return;
    uint16_t parent = loadU16(p + 4);
    if (!reserveNode(nodeCount + 1)) {
        nodeDropped = true;
        return;
    }

    int16_t link = -1;
    ++nodeCount;
    if (containerId == nodeObject)
        link = linkObject(nameBuffer);
    else if (containerId == nodeCamera || containerId == nodeCameraTarget)
        link = linkCamera(nameBuffer);

    KeyframeNode& node = nodes[nodeCount];
    std::memset(&node, 0, sizeof node);
    node.kind = containerId;
    // 0xFFFF is "no parent"; any other index the table cannot hold is treated alike, so
    // parent is always -1 or below tableCeiling (the evaluation also checks it against
    // nodeCount).
    node.parent = parent < tableCeiling ? int16_t(parent) : int16_t(-1);
    node.link = link;
    copyName(node.name, objectNameSize, nameBuffer);
}

void readPivot(SceneStream& stream, size_t chunkEnd)
{
    const uint8_t* p = takeInChunk(stream, chunkEnd, 12);
    int32_t n = currentNode();
    if (!p || n < 0)
        return;
    const KeyframeNode& node = nodes[n];
    if (node.kind != nodeObject || node.link < 0 || node.link > lastIndex(objectCount, objectCapacity))
        return;
    MeshObject* object = objects[node.link];
    if (!object)
        return;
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

// Reads the track header and starts the track afresh: the old keys of a track of the same
// kind are released, `loop` is set from bits 0 and 1 of the flags, and a zeroed key array
// is allocated for as many keys of at least `smallestKey` bytes as the chunk can hold.
// False, with the track left as it was, when the key count cannot be read.
static bool startTrack(SceneStream& stream, size_t chunkEnd, KeyTrack& track, size_t smallestKey,
                       TrackKey*& keys, uint16_t& capacity)
{
    // Flags, two 32-bit values not used, the low half of the key count.
    const uint8_t* p = takeInChunk(stream, chunkEnd, 12);
    if (!p)
        return false;
    uint16_t flags = loadU16(p);
    uint16_t count = loadU16(p + 10);
    // The count's high half; when it is not there no key can follow either.
    if (!takeInChunk(stream, chunkEnd, 2))
        count = 0;
    size_t room = bytesBefore(stream, chunkEnd) / smallestKey;
    capacity = count < room ? count : uint16_t(room);

    std::free(track.first);
    track = KeyTrack{};
    track.loop = (flags & 3) ? 1 : 0;
    keys = nullptr;
    if (capacity > 0) {
        keys = static_cast<TrackKey*>(allocateOrExit(capacity * sizeof(TrackKey)));
        std::memset(keys, 0, capacity * sizeof(TrackKey));
    }
    return true;
}

// The key array stays with the track through `first`; when no key made it into the track
// the array is not kept.
static void keepKeys(KeyTrack& track, TrackKey* keys)
{
    if (track.first != keys)
        std::free(keys);
}

// A key's frame, spline flags and spline values; false when they do not lie whole inside
// the chunk.
static bool readKeyStart(SceneStream& stream, size_t chunkEnd, TrackKey& key, int16_t& frame)
{
    const uint8_t* p = takeInChunk(stream, chunkEnd, 6);
    if (!p)
        return false;
    frame = int16_t(loadU16(p));  // the frame's high 16 bits are dropped
    uint16_t flags = loadU16(p + 4);
    float* named[5] = {&key.tension, &key.continuity, &key.bias, &key.easeTo, &key.easeFrom};
    // One float per set bit, from bit 0 up; those of bits 5 to 15 are read and dropped.
    for (int bit = 0; bit < 16; ++bit) {
        if (!(flags & (1u << bit)))
            continue;
        const uint8_t* v = takeInChunk(stream, chunkEnd, 4);
        if (!v)
            return false;
        if (bit < 5)
            *named[bit] = loadF32(v);
    }
    return true;
}

constexpr size_t keyStartSize = 6;  // frame and spline flags

// The object a morph key names, the last of that name winning, or -1 (the morphing skips
// such a key). Every mesh named becomes a morph target that is never drawn, except the
// node's own mesh, which becomes a morphing object.
static int16_t findMorphTarget(const char* name, int16_t ownMesh)
{
    int16_t target = -1;
    int32_t last = lastIndex(objectCount, objectCapacity);
    for (int32_t j = 0; j <= last; ++j) {
        MeshObject* object = objects[j];
        if (!object || !sameName(object->wholeName, name))
            continue;
        target = int16_t(j);
        object->role = j == ownMesh ? roleMorphing : roleMorphTarget;
    }
    return target;
}

// What a key carries after its frame and spline values.
enum KeyValue {
    keyVector,    // position, target and scale: three floats, stored in engine axes
    keyScalar,    // field of view and roll: one float, in degrees
    keyRotation,  // angle and axis, relative to the key before
    keyMorph,     // the name of the target object
};

// Reads one key track of the current node into `table` and sets it up for evaluation.
// Rotation keys are relative to the key before: each key's orientation is the running
// product of the rotations read so far, and its value carries the running angle in whole
// radians (see rotation_key_accumulate). A key that does not lie whole inside the chunk
// ends the track.
static void readKeyTrack(SceneStream& stream, size_t chunkEnd, KeyTrack* table, KeyValue kind)
{
    int32_t n = currentNode();
    if (n < 0)
        return;
    static const size_t valueSize[] = {12, 4, 16, 1};  // the smallest value of each kind
    KeyTrack& track = table[n];
    TrackKey* keys;
    uint16_t capacity;
    if (!startTrack(stream, chunkEnd, track, keyStartSize + valueSize[kind], keys, capacity))
        return;
    int32_t runningAngle = 0;
    Quat runningOrientation;
    quat_identity(runningOrientation);
    // Only an object node's link is an object index.
    const int16_t ownMesh = nodes[n].kind == nodeObject ? nodes[n].link : int16_t(-1);
    for (uint16_t i = 0; i < capacity; ++i) {
        TrackKey& key = keys[i];
        int16_t frame;
        if (!readKeyStart(stream, chunkEnd, key, frame))
            break;
        const uint8_t* p = nullptr;
        if (kind != keyMorph && !(p = takeInChunk(stream, chunkEnd, valueSize[kind])))
            break;
        bool whole = true;
        switch (kind) {
        case keyVector: {
            float x = loadF32(p), y = loadF32(p + 4), z = loadF32(p + 8);
            key.vector = Vec3d{x, z, y};
            key.value[1] = x;
            key.value[2] = z;
            key.value[3] = y;
            break;
        }
        case keyScalar:
            key.scalar = loadF32(p);
            key.value[1] = key.scalar;
            break;
        case keyRotation:
            // Angle and axis go on as read, in file axes.
            rotation_key_accumulate(key, loadF32(p), loadF32(p + 4), loadF32(p + 8), loadF32(p + 12),
                                    runningAngle, runningOrientation);
            break;
        case keyMorph:
            // A name whose end lies beyond the chunk ends the track.
            whole = bytesBefore(stream, chunkEnd) > 0 && readName(stream, nameBuffer, nameBufferSize) &&
                    stream.pos <= chunkEnd;
            if (whole) key.morphTarget = findMorphTarget(nameBuffer, ownMesh);
            break;
        }
        if (!whole)
            break;
        track_append_key(&track, &key, frame);
    }
    keepKeys(track, keys);
    if (kind == keyRotation)
        track_setup_rotation(track);
    else
        track_setup_tangents(track);
}

// Position keys go by the node chunk that holds them: those of camera targets and light
// targets are target positions.
void readPositionKeys(SceneStream& stream, size_t chunkEnd)
{
    bool ownPosition = containerId == nodeAmbient || containerId == nodeObject ||
                       containerId == nodeCamera || containerId == nodePointLight ||
                       containerId == nodeSpotLight;
    readKeyTrack(stream, chunkEnd, ownPosition ? positionTracks : targetTracks, keyVector);
}

void readScaleKeys(SceneStream& stream, size_t chunkEnd)
{
    readKeyTrack(stream, chunkEnd, scaleTracks, keyVector);
}

void readFovKeys(SceneStream& stream, size_t chunkEnd)
{
    readKeyTrack(stream, chunkEnd, fovTracks, keyScalar);
}

void readRollKeys(SceneStream& stream, size_t chunkEnd)
{
    readKeyTrack(stream, chunkEnd, rollTracks, keyScalar);
}

void readRotationKeys(SceneStream& stream, size_t chunkEnd)
{
    readKeyTrack(stream, chunkEnd, rotationTracks, keyRotation);
}

void readMorphKeys(SceneStream& stream, size_t chunkEnd)
{
    readKeyTrack(stream, chunkEnd, morphTracks, keyMorph);
}

// Hide keys carry a frame, spline flags and the spline values the flags announce (read and
// dropped, as other exporters' readers do), and no value; each one toggles the node
// between shown and hidden. Every read is tested and the first that fails ends the
// handler. No set-up follows.
void readHideKeys(SceneStream& stream, size_t chunkEnd)
{
    int32_t n = currentNode();
    if (n < 0)
        return;
    // Five 16-bit values not used, the key count and the 16 bits after it.
    const uint8_t* p = takeInChunk(stream, chunkEnd, 14);
    if (!p)
        return;
    uint16_t count = loadU16(p + 10);
    size_t room = bytesBefore(stream, chunkEnd) / keyStartSize;
    uint16_t capacity = count < room ? count : uint16_t(room);

    KeyTrack& track = hideTracks[n];
    std::free(track.first);
    track = KeyTrack{};
    TrackKey* keys = nullptr;
    if (capacity > 0) {
        keys = static_cast<TrackKey*>(allocateOrExit(capacity * sizeof(TrackKey)));
        std::memset(keys, 0, capacity * sizeof(TrackKey));
    }
    for (uint16_t i = 0; i < capacity; ++i) {
        // The frame's low half, then its high half (dropped) and the spline flags, whose
        // values are not kept: the key array is zeroed.
        TrackKey dropped{};
        int16_t frame;
        if (!readKeyStart(stream, chunkEnd, dropped, frame))
            break;
        track_append_key(&track, &keys[i], frame);
    }
    keepKeys(track, keys);
}

static bool trackHasKeys(const KeyTrack& track)
{
    return track.keyCount > 0 && track.first;
}

void warnNodesWithoutTracks()
{
    for (int32_t n = 0; n < nodeCount && n < nodeCapacity; ++n) {
        const KeyframeNode& node = nodes[n];
        const bool position = trackHasKeys(positionTracks[n]);
        const char* what = nullptr;
        if (node.kind == nodeObject) {
            const bool scale = trackHasKeys(scaleTracks[n]);
            if (!position && !scale)
                what = "position and no scale keys: it is not moved and keeps unit scale";
            else if (!position)
                what = "position keys: it is not moved";
            else if (!scale)
                what = "scale keys: it keeps unit scale";
        } else if (node.kind == nodeCamera && !position) {
            what = "position keys: the camera stays where the file puts it";
        } else if (node.kind == nodeCameraTarget && !trackHasKeys(targetTracks[n])) {
            what = "target keys: the camera keeps the target the file gives it";
        }
        char shown[objectNameSize];
        if (what)
            std::printf("Node %s has no %s\n", printableName(node.name, shown, sizeof shown), what);
    }
}
