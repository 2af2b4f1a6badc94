// The keyframer's evaluation of one animation frame: every node's tracks, its
// composition with its parent, morphing, and the results copied into the object
// and camera records.
#include "scene/animate.h"

#include "math/tracks.h"
#include "math/vecmath.h"
#include "scene/morph.h"
#include "scene/scene.h"

MeshObject* linkedObject(int32_t link)
{
    if (link < 0 || link >= tableCount(objectCount, objectCapacity)) return nullptr;
    return objects[link];
}

CameraRecord* linkedCamera(int32_t link)
{
    if (link < 0 || link >= tableCount(cameraCount, cameraCapacity)) return nullptr;
    return &cameras[link];
}

namespace {

// A position or scale track without keys (an exporter may leave out a track that never
// changes) gives `fallback`; the reader has warned about the node at load.
void evaluateVectorOr(const KeyTrack& track, float frame, const Vec3d& fallback, Vec3d& out, TrackLabel label)
{
    if (track.keyCount == 0 || !track.first) {
        out = fallback;
        return;
    }
    track_eval_vector(&track, frame, out, label);
}

// Object node: scaled, then rotated, then moved to its position.
void evaluateObjectNode(int32_t n, float frame)
{
    KeyframeNode& node = nodes[n];
    NodeMotion motion;
    objectNodeMotion(n, frame, motion);
    node.hiddenState = motion.hidden;

    Matrix34 rotation, scaling;
    quat_to_matrix(motion.orientation, rotation);
    rotation.m[0][3] = static_cast<float>(motion.position.x);
    rotation.m[1][3] = static_cast<float>(motion.position.y);
    rotation.m[2][3] = static_cast<float>(motion.position.z);
    mat_scale(motion.scale.x, motion.scale.y, motion.scale.z, scaling);
    mat_mul(rotation, scaling, node.transform);
}

// Camera node: column 0 carries the position, column 2 the field of view (row 0)
// and the roll (row 1). Without keys of their own the field of view and roll
// keep the camera record's values, and so does the position without position keys.
void evaluateCameraNode(int32_t n, float frame)
{
    KeyframeNode& node = nodes[n];
    const CameraRecord* cam = linkedCamera(node.link);
    Vec3d position;
    evaluateVectorOr(positionTracks[n], frame, cam ? Vec3d{cam->posX, cam->posY, cam->posZ} : Vec3d{0.0, 0.0, 0.0},
                     position, {n, "position"});
    float fov = cam ? cam->fov : node.transform.m[0][2];
    float roll = cam ? cam->roll : node.transform.m[1][2];
    track_eval_scalar(&fovTracks[n], frame, fov);
    track_eval_scalar(&rollTracks[n], frame, roll);
    node.transform.m[0][0] = static_cast<float>(position.x);
    node.transform.m[1][0] = static_cast<float>(position.y);
    node.transform.m[2][0] = static_cast<float>(position.z);
    node.transform.m[0][2] = fov;
    node.transform.m[1][2] = roll;
}

// Camera target node: column 1 carries the target position; without keys it keeps the
// camera record's target.
void evaluateTargetNode(int32_t n, float frame)
{
    KeyframeNode& node = nodes[n];
    const CameraRecord* cam = linkedCamera(node.link);
    Vec3d position;
    evaluateVectorOr(targetTracks[n], frame,
                     cam ? Vec3d{cam->targetX, cam->targetY, cam->targetZ} : Vec3d{0.0, 0.0, 0.0}, position,
                     {n, "target position"});
    node.transform.m[0][1] = static_cast<float>(position.x);
    node.transform.m[1][1] = static_cast<float>(position.y);
    node.transform.m[2][1] = static_cast<float>(position.z);
}

void evaluateNodes(float frame, int32_t count)
{
    for (int32_t n = 0; n < count; ++n) {
        KeyframeNode& node = nodes[n];
        if (node.kind == nodeObject) {
            evaluateObjectNode(n, frame);
        } else if (node.kind == nodeCamera) {
            evaluateCameraNode(n, frame);
            continue;  // camera positions are never composed with a parent
        } else if (node.kind == nodeCameraTarget) {
            evaluateTargetNode(n, frame);
            continue;
        } else {
            // Ambient and light nodes have no tracks evaluated. They pass their
            // parent's transform on to their children; starting them from the
            // identity every frame keeps the composition from piling up.
            mat_identity(node.transform);
        }
        // A parent later in the table contributes the transform of the previous
        // frame; an index outside the table is ignored.
        if (node.parent >= 0 && node.parent < count)
            mat_mul(nodes[node.parent].transform, node.transform, node.transform);
    }
}

void copyNodesToRecords(int32_t count)
{
    for (int32_t n = 0; n < count; ++n) {
        const KeyframeNode& node = nodes[n];
        const Matrix34& t = node.transform;
        if (node.kind == nodeObject) {
            MeshObject* obj = linkedObject(node.link);
            if (!obj) continue;
            obj->transform = t;
            obj->hidden = static_cast<uint8_t>(node.hiddenState & 0xFF);  // 1, 255 or 0
        } else if (node.kind == nodeCamera) {
            CameraRecord* cam = linkedCamera(node.link);
            if (!cam) continue;
            cam->posX = t.m[0][0];
            cam->posY = t.m[1][0];
            cam->posZ = t.m[2][0];
            cam->fov = t.m[0][2];
            cam->roll = t.m[1][2];
        } else if (node.kind == nodeCameraTarget) {
            CameraRecord* cam = linkedCamera(node.link);
            if (!cam) continue;
            cam->targetX = t.m[0][1];
            cam->targetY = t.m[1][1];
            cam->targetZ = t.m[2][1];
        }
    }
}

}  // namespace

void objectNodeMotion(int32_t n, float frame, NodeMotion& out)
{
    // Without position keys the node is not moved, without scale keys it keeps unit
    // scale, without rotation keys the identity orientation.
    evaluateVectorOr(positionTracks[n], frame, Vec3d{0.0, 0.0, 0.0}, out.position, {n, "position"});
    evaluateVectorOr(scaleTracks[n], frame, Vec3d{1.0, 1.0, 1.0}, out.scale, {n, "scale"});
    quat_identity(out.orientation);
    track_eval_rotation(&rotationTracks[n], frame, out.orientation);
    track_eval_hide(&hideTracks[n], frame, out.hidden);
}

float animatedFrame = 0.0f;

void animateScene()
{
    const float frame = currentFrame.load();
    animatedFrame = frame;
    const int32_t count = tableCount(nodeCount, nodeCapacity);
    evaluateNodes(frame, count);
    morphObjects(frame);
    copyNodesToRecords(count);
}

int32_t settlingPasses()
{
    int32_t passes = 1;
    for (int32_t n = 0; n < tableCount(nodeCount, nodeCapacity); ++n) {
        int32_t needed = 1;
        int32_t child = n;
        for (int32_t step = 0; step < maxChainWalk && needed < maxSettlingPasses; ++step) {
            const int32_t parent = nodes[child].parent;
            if (parent < 0 || parent >= nodeCount) break;
            if (parent > child) ++needed;
            child = parent;
        }
        if (needed > passes) passes = needed;
    }
    return passes;
}
