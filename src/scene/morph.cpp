// Morphing: each morphing object's vertices interpolated between the two
// target meshes its morph track's keys name at the current frame.
#include "scene/morph.h"

#include "math/tracks.h"
#include "scene/animate.h"
#include "scene/scene.h"

namespace {

// The target mesh a morph key names, when it has at least `vertices` vertices.
const MeshObject* morphTarget(const TrackKey& key, uint32_t vertices)
{
    const MeshObject* target = linkedObject(key.morphTarget);
    if (!target || target->vertexCount < vertices) return nullptr;
    return target;
}

// A morphing object whose track cannot morph (one key, or a key naming no usable target)
// is drawn in its own shape rather than from morph coordinates never written.
void keepOwnShape(MeshObject* obj)
{
    if (!obj || obj->role != roleMorphing || !obj->morph) return;
    for (uint32_t i = 0; i < obj->vertexCount; ++i) {
        const MeshVertex& v = obj->vertices[i];
        MorphVertex& m = obj->morph[i];
        m.morphX = v.localX;
        m.morphY = v.localY;
        m.morphZ = v.localZ;
    }
}

}  // namespace

void morphObjects(float frame)
{
    const int32_t count = tableCount(nodeCount, nodeCapacity);
    for (int32_t n = 0; n < count; ++n) {
        KeyTrack& track = morphTracks[n];
        if (!track.first) continue;
        if (track.keyCount < 2) {
            keepOwnShape(linkedObject(nodes[n].link));
            continue;
        }

        // The search resumes where the previous frame left it; it finds the
        // same pair of keys a search from the first key would.
        TrackKey* k = track.last ? track.last : track.first;
        if (k->frame > frame) k = track.first;
        while (k->next && k->next->frame < frame) k = k->next;
        track.last = k;

        MeshObject* obj = linkedObject(nodes[n].link);
        if (!obj || !obj->morph) continue;
        // After the last key there is nothing to interpolate towards: the last
        // key's shape holds.
        const TrackKey* k2 = k->next ? k->next : k;
        const MeshObject* a = morphTarget(*k, obj->vertexCount);
        const MeshObject* b = morphTarget(*k2, obj->vertexCount);
        if (!a || !b) {
            keepOwnShape(obj);
            continue;
        }

        // Two keys on one frame would divide by zero: take the later shape.
        const int32_t span = k2->frame - k->frame;
        const float t = span != 0 ? static_cast<float>((frame - k->frame) / static_cast<double>(span)) : 1.0f;
        const float u = static_cast<float>(1.0 - t);
        for (uint32_t i = 0; i < obj->vertexCount; ++i) {
            MorphVertex& v = obj->morph[i];
            const MeshVertex& va = a->vertices[i];
            const MeshVertex& vb = b->vertices[i];
            v.morphX = u * va.localX + t * vb.localX;
            v.morphY = u * va.localY + t * vb.localY;
            v.morphZ = u * va.localZ + t * vb.localZ;
        }
    }
}
