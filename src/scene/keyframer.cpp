// The keyframer's key tracks: one track start for every kind, the keys of position,
// target, rotation, scale, field of view, roll, morph, hide, colour, hotspot and falloff
// tracks, and the line for
// nodes left without the tracks they move by (see keyframer.h). The nodes themselves are
// read in nodes.cpp.
//
// Every read here stays inside its chunk: a key that does not lie whole before the chunk
// end (or the file's end) is not read, and it ends its track.
#include "scene/keyframer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "math/tracks.h"
#include "math/vecmath.h"
#include "scene/chunks.h"
#include "scene/names.h"
#include "scene/scene.h"

namespace {

// Reads the track header and starts the track afresh: the old keys of a track of the same
// kind are released, `loop` is set from bits 0 and 1 of the flags, and a zeroed key array
// is allocated for as many keys of at least `smallestKey` bytes as the chunk can hold.
// False, with the track left as it was, when the key count cannot be read.
constexpr size_t trackHeaderSize = 12;  // flags, two 32-bit values not used, the count's low half

bool startTrack(SceneStream& stream, size_t chunkEnd, KeyTrack& track, size_t smallestKey, TrackKey*& keys,
                uint16_t& capacity)
{
    const uint8_t* p = takeInChunk(stream, chunkEnd, trackHeaderSize);
    if (!p) return false;
    uint16_t flags = loadU16(p);
    uint16_t count = loadU16(p + 10);
    // The count's high half; when it is not there no key can follow either.
    if (!takeInChunk(stream, chunkEnd, 2)) count = 0;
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
void keepKeys(KeyTrack& track, TrackKey* keys)
{
    if (track.first != keys) std::free(keys);
}

// A key's frame, spline flags and spline values; false when they do not lie whole inside
// the chunk.
bool readKeyStart(SceneStream& stream, size_t chunkEnd, TrackKey& key, int16_t& frame)
{
    const uint8_t* p = takeInChunk(stream, chunkEnd, 6);
    if (!p) return false;
    frame = int16_t(loadU16(p));  // the frame's high 16 bits are dropped
    uint16_t flags = loadU16(p + 4);
    float* named[5] = {&key.tension, &key.continuity, &key.bias, &key.easeTo, &key.easeFrom};
    // One float per set bit, from bit 0 up; those of bits 5 to 15 are read and dropped.
    for (int bit = 0; bit < 16; ++bit) {
        if (!(flags & (1u << bit))) continue;
        const uint8_t* v = takeInChunk(stream, chunkEnd, 4);
        if (!v) return false;
        if (bit < 5) *named[bit] = loadF32(v);
    }
    return true;
}

constexpr size_t keyStartSize = 6;  // frame and spline flags

// The object a morph key names, the last of that name winning, or -1 (the morphing skips
// such a key). Every mesh named becomes a morph target that is never drawn, except the
// node's own mesh, which becomes a morphing object.
int16_t findMorphTarget(const char* name, int16_t ownMesh)
{
    int16_t target = -1;
    indexSceneNames();
    for (int32_t j = firstInNameIndex(objectNames, name); j >= 0; j = nextInNameIndex(objectNames, j)) {
        MeshObject* object = objects[j];
        if (!object || !sameName(object->wholeName, name)) continue;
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
    keyColour,    // red, green, blue: three floats, not axis-exchanged
};

// Reads one key track of the current node into `table` and sets it up for evaluation.
// Rotation keys are relative to the key before: each key's orientation is the running
// product of the rotations read so far, and its value carries the running angle in whole
// radians (see rotation_key_accumulate). A key that does not lie whole inside the chunk
// ends the track.
void readKeyTrack(SceneStream& stream, size_t chunkEnd, KeyTrack* table, KeyValue kind)
{
    int32_t n = currentNode();
    if (n < 0) return;
    static const size_t valueSize[] = {12, 4, 16, 1, 12};  // the smallest value of each kind
    KeyTrack& track = table[n];
    TrackKey* keys;
    uint16_t capacity;
    if (!startTrack(stream, chunkEnd, track, keyStartSize + valueSize[kind], keys, capacity)) return;
    int32_t runningAngle = 0;
    Quat runningOrientation;
    quat_identity(runningOrientation);
    // Only an object node's link is an object index.
    const int16_t ownMesh = nodes[n].kind == nodeObject ? nodes[n].link : int16_t(-1);
    for (uint16_t i = 0; i < capacity; ++i) {
        TrackKey& key = keys[i];
        int16_t frame;
        if (!readKeyStart(stream, chunkEnd, key, frame)) break;
        const uint8_t* p = nullptr;
        if (kind != keyMorph && !(p = takeInChunk(stream, chunkEnd, valueSize[kind]))) break;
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
        case keyColour: {
            float r = loadF32(p), g = loadF32(p + 4), b = loadF32(p + 8);
            key.vector = Vec3d{r, g, b};
            key.value[1] = r;
            key.value[2] = g;
            key.value[3] = b;
            break;
        }
        case keyScalar:
            key.scalar = loadF32(p);
            key.value[1] = key.scalar;
            break;
        case keyRotation:
            // Angle and axis go on as read, in file axes.
            rotation_key_accumulate(key, loadF32(p), loadF32(p + 4), loadF32(p + 8), loadF32(p + 12), runningAngle,
                                    runningOrientation);
            break;
        case keyMorph:
            // A name whose end lies beyond the chunk ends the track.
            whole = bytesBefore(stream, chunkEnd) > 0 && readName(stream, nameBuffer, nameBufferSize) &&
                    stream.pos <= chunkEnd;
            if (whole) key.morphTarget = findMorphTarget(nameBuffer, ownMesh);
            break;
        }
        if (!whole) break;
        track_append_key(&track, &key, frame);
    }
    keepKeys(track, keys);
    if (kind == keyRotation)
        track_setup_rotation(track);
    else
        track_setup_tangents(track);
}

}  // namespace

// Position keys go by the node chunk that holds them: those of camera targets and light
// targets are target positions.
void readPositionKeys(SceneStream& stream, size_t chunkEnd)
{
    bool ownPosition = containerId == nodeAmbient || containerId == nodeObject || containerId == nodeCamera ||
                       containerId == nodePointLight || containerId == nodeSpotLight;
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

void readColourKeys(SceneStream& stream, size_t chunkEnd)
{
    readKeyTrack(stream, chunkEnd, colourTracks, keyColour);
}

void readHotspotKeys(SceneStream& stream, size_t chunkEnd)
{
    readKeyTrack(stream, chunkEnd, hotspotTracks, keyScalar);
}

void readFalloffKeys(SceneStream& stream, size_t chunkEnd)
{
    readKeyTrack(stream, chunkEnd, falloffTracks, keyScalar);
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
    // A hide track is started only when its header is whole, the count's high half
    // included; a shorter one leaves the node's earlier hide track as it was.
    if (n < 0 || bytesBefore(stream, chunkEnd) < trackHeaderSize + 2) return;
    KeyTrack& track = hideTracks[n];
    TrackKey* keys;
    uint16_t capacity;
    if (!startTrack(stream, chunkEnd, track, keyStartSize, keys, capacity)) return;
    track.loop = 0;  // hide tracks never loop (track_eval_hide)
    for (uint16_t i = 0; i < capacity; ++i) {
        // The frame's low half, then its high half (dropped) and the spline flags, whose
        // values are not kept: the key array is zeroed.
        TrackKey dropped{};
        int16_t frame;
        if (!readKeyStart(stream, chunkEnd, dropped, frame)) break;
        track_append_key(&track, &keys[i], frame);
    }
    keepKeys(track, keys);
}

namespace {

bool trackHasKeys(const KeyTrack& track)
{
    return track.keyCount > 0 && track.first;
}

}  // namespace

void warnNodesWithoutTracks()
{
    for (int32_t n = 0; n < tableCount(nodeCount, nodeCapacity); ++n) {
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
        if (what) std::printf("Node %s has no %s\n", printableName(node.name, shown, sizeof shown), what);
    }
}
