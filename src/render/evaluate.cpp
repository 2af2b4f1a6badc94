// The view of the active camera, the keyframer evaluation of one animation frame
// and the transform and projection of every drawable vertex.
#include "render/evaluate.h"

#include <atomic>
#include <cmath>

#include "math/elementary.h"
#include "math/tracks.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/screen.h"
#include "scene/scene.h"

Matrix34 viewMatrix;
Matrix34 userRotation;
double projScaleX, projScaleY;
int32_t projDistance = 600;
int32_t nearLimit = 10;
double screenCentreX, screenCentreY;

static MeshObject* linkedObject(int32_t link)
{
    if (link < 0 || link >= tableCount(objectCount, objectCapacity)) return nullptr;
    return objects[link];
}

static CameraRecord* linkedCamera(int32_t link)
{
    if (link < 0 || link >= tableCount(cameraCount, cameraCapacity)) return nullptr;
    return &cameras[link];
}

static void setRows(Matrix34& m, float a00, float a01, float a02, float a10, float a11, float a12, float a20, float a21,
                    float a22)
{
    mat_identity(m);
    m.m[0][0] = a00;
    m.m[0][1] = a01;
    m.m[0][2] = a02;
    m.m[1][0] = a10;
    m.m[1][1] = a11;
    m.m[1][2] = a12;
    m.m[2][0] = a20;
    m.m[2][1] = a21;
    m.m[2][2] = a22;
}

// userRotation = Ry(yaw) . Rx(pitch) . Rz(roll); the eye is moved to the origin first.
static void buildUserView(const ViewState& view, double width, double height)
{
    const double pitch = view.pitch.load() * kPi * (1.0 / 180);
    const double yaw = view.yaw.load() * kPi * (1.0 / 180);
    const double roll = view.roll.load() * kPi * (1.0 / 180);
    const float sx = static_cast<float>(num_sin(pitch)), cx = static_cast<float>(num_cos(pitch));
    const float sy = static_cast<float>(num_sin(yaw)), cy = static_cast<float>(num_cos(yaw));
    const float sz = static_cast<float>(num_sin(roll)), cz = static_cast<float>(num_cos(roll));

    projScaleX = width * (1.0 / 640);
    projScaleY = height * (1.0 / 480);

    Matrix34 rx, ry, rz;
    setRows(rx, 1, 0, 0, 0, cx, sx, 0, -sx, cx);
    setRows(ry, cy, 0, -sy, 0, 1, 0, sy, 0, cy);
    setRows(rz, cz, sz, 0, -sz, cz, 0, 0, 0, 1);
    mat_identity(userRotation);
    mat_mul(userRotation, ry, userRotation);
    mat_mul(userRotation, rx, userRotation);
    mat_mul(userRotation, rz, userRotation);
    mat_translate(-view.position[0], -view.position[1], -view.position[2], userRotation, viewMatrix);
}

// The view from a scene camera towards its target; row 2 of the linear part is
// the unit viewing direction.
static void buildCameraView(const CameraRecord& cam, double width, double height)
{
    const double dx = cam.targetX - cam.posX;
    const double dy = cam.targetY - cam.posY;
    const double dz = cam.targetZ - cam.posZ;
    const float dist = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));

    const float focal = static_cast<float>(0.5 / num_tan(cam.fov * 0.5 * (1.0 / 180) * kPi));
    projScaleX = width * (1.0 / 640) * focal;
    projScaleY = height * (1.0 / 480) * focal;

    // A target on the camera itself gives no direction: look level along +z.
    // dist is rounded to a float, so dy / dist may step just past 1: clamp it
    // into the arcsine's domain.
    double sinPitch = 0.0;
    if (dist != 0.0f) {
        sinPitch = dy / dist;
        if (sinPitch > 1.0) sinPitch = 1.0;
        if (sinPitch < -1.0) sinPitch = -1.0;
    }
    const double heading = -num_atan2(dx, dz);
    const double pitch = num_asin(sinPitch);
    const double bank = -cam.roll * kPi * (1.0 / 180);
    const float sa = static_cast<float>(num_sin(heading)), ca = static_cast<float>(num_cos(heading));
    const float sb = static_cast<float>(num_sin(pitch)), cb = static_cast<float>(num_cos(pitch));
    const float sg = static_cast<float>(num_sin(bank)), cg = static_cast<float>(num_cos(bank));

    setRows(viewMatrix, static_cast<float>(static_cast<double>(sa) * sb * sg + static_cast<double>(ca) * cg),
            static_cast<float>(static_cast<double>(cb) * sg),
            static_cast<float>(static_cast<double>(sa) * cg - static_cast<double>(ca) * sb * sg),
            static_cast<float>(static_cast<double>(sa) * sb * cg - static_cast<double>(ca) * sg),
            static_cast<float>(static_cast<double>(cb) * cg),
            static_cast<float>(-static_cast<double>(ca) * sb * cg - static_cast<double>(sa) * sg),
            static_cast<float>(-static_cast<double>(sa) * cb), sb, static_cast<float>(static_cast<double>(ca) * cb));
    mat_translate(-cam.posX, -cam.posY, -cam.posZ, viewMatrix, viewMatrix);
}

void buildViewTransform(const ViewState& view, int32_t camera)
{
    const double width = screenMode.width;
    const double height = screenMode.height;
    // An index that names no camera of this scene shows the user camera.
    const CameraRecord* cam = camera == -1 ? nullptr : linkedCamera(camera);
    if (cam)
        buildCameraView(*cam, width, height);
    else
        buildUserView(view, width, height);
}

// A position or scale track without keys (an exporter may leave out a track that never
// changes) gives `fallback`; the reader has warned about the node at load.
static void evaluateVectorOr(const KeyTrack& track, float frame, const Vec3d& fallback, Vec3d& out, TrackLabel label)
{
    if (track.keyCount == 0 || !track.first) {
        out = fallback;
        return;
    }
    track_eval_vector(&track, frame, out, label);
}

// Object node: scaled, then rotated, then moved to its position. Without position keys
// it is not moved, without scale keys it keeps unit scale.
static void evaluateObjectNode(int32_t n, float frame)
{
    KeyframeNode& node = nodes[n];
    Vec3d position, scale;
    evaluateVectorOr(positionTracks[n], frame, Vec3d{0.0, 0.0, 0.0}, position, {n, "position"});
    evaluateVectorOr(scaleTracks[n], frame, Vec3d{1.0, 1.0, 1.0}, scale, {n, "scale"});
    // A node without rotation keys keeps the identity orientation.
    Quat orientation;
    quat_identity(orientation);
    track_eval_rotation(&rotationTracks[n], frame, orientation);
    track_eval_hide(&hideTracks[n], frame, node.hiddenState);

    Matrix34 rotation, scaling;
    quat_to_matrix(orientation, rotation);
    rotation.m[0][3] = static_cast<float>(position.x);
    rotation.m[1][3] = static_cast<float>(position.y);
    rotation.m[2][3] = static_cast<float>(position.z);
    mat_scale(scale.x, scale.y, scale.z, scaling);
    mat_mul(rotation, scaling, node.transform);
}

// Camera node: column 0 carries the position, column 2 the field of view (row 0)
// and the roll (row 1). Without keys of their own the field of view and roll
// keep the camera record's values, and so does the position without position keys.
static void evaluateCameraNode(int32_t n, float frame)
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
static void evaluateTargetNode(int32_t n, float frame)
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

static void evaluateNodes(float frame, int32_t count)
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

static void copyNodesToRecords(int32_t count)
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

// Transform, near test and projection of vertices first .. end - 1 of one
// object; kx and ky fold the projection distance into the projection scale. A
// vertex in front of the near limit also gets the 1/z and (for a textured
// object) the texture coordinates over z its corners carry. Each vertex depends on nothing but itself, the
// object's transform and the view, so any cut of the vertices into ranges
// gives the same bits. True when a vertex of the range is in front.
static bool projectVertices(MeshObject& obj, uint32_t first, uint32_t end, float kx, float ky)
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
        const double x = morph ? morph[i].morphX : m.localX;
        const double y = morph ? morph[i].morphY : m.localY;
        const double z = morph ? morph[i].morphZ : m.localZ;
        v.camX = c.m[0][0] * x + c.m[0][1] * y + c.m[0][2] * z + c.m[0][3];
        v.camY = -(c.m[1][0] * x + c.m[1][1] * y + c.m[1][2] * z + c.m[1][3]);
        v.camZ = c.m[2][0] * x + c.m[2][1] * y + c.m[2][2] * z + c.m[2][3];
        v.depth = truncateToInt(v.camZ);
        v.texU = m.texU;
        v.texV = m.texV;
        v.behindNear = 1;
        if (v.depth >= nearLimit) {
            inFront = true;
            const double inverse = 1.0 / v.camZ;
            const float w = static_cast<float>(inverse);
            v.screenX = static_cast<float>(kx * v.camX * w + screenCentreX);
            v.screenY = static_cast<float>(ky * v.camY * w + screenCentreY);
            v.screenXi = truncateToInt(v.screenX);
            v.screenYi = truncateToInt(v.screenY);
            // As the fillers take it: 0 for a corner at z = 0 (a near limit of
            // 0 or below would let one through).
            v.invZ = v.camZ != 0.0 ? inverse : 0.0;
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
static bool projectRange(MeshObject& obj, uint32_t first, uint32_t end, float kx, float ky)
{
    if (obj.hidden) {
        for (uint32_t i = first; i < end; ++i) obj.frame[i].behindNear = 1;
        return false;
    }
    return projectVertices(obj, first, end, kx, ky);
}

// Whether the projection passes an object at all: morph targets are never drawn,
// and an object not bound to its records yet has none of its faces listed.
static bool projected(const MeshObject* obj)
{
    return obj && obj->role != roleMorphTarget && obj->frame && (obj->role != roleMorphing || obj->morph);
}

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
        if (projectRange(*obj, first, end, sliceKx, sliceKy))
            std::atomic_ref<uint8_t>(obj->visible).store(1, std::memory_order_relaxed);
    }
}

}  // namespace

void animateScene()
{
    const float frame = currentFrame.load();
    const int32_t count = tableCount(nodeCount, nodeCapacity);
    evaluateNodes(frame, count);
    morphObjects(frame);
    copyNodesToRecords(count);
}

void projectScene()
{
    // kx and ky are float intermediates. The empty asm makes every build round
    // them: GCC's optimiser (12, at -O2) otherwise computes the two products
    // as one vector of doubles and keeps them in double precision.
    float kx = static_cast<float>(projDistance * projScaleX);
    float ky = static_cast<float>(projDistance * projScaleY);
    asm("" : "+x"(kx), "+x"(ky));
    const int32_t objCount = tableCount(objectCount, objectCapacity);
    uint32_t total = 0;
    for (int32_t o = 0; o < objCount; ++o) {
        MeshObject* obj = objects[o];
        sliceStarts[o] = total;
        if (!obj || obj->role == roleMorphTarget) continue;
        obj->visible = 0;
        if (obj->frame) total += obj->vertexCount;
    }
    const int32_t workers = platformWorkerCount();
    if (workers > 1 && total >= 2 * minSliceVertices) {
        const uint32_t slices = total / minSliceVertices;
        const uint32_t wanted = 2 * static_cast<uint32_t>(workers);
        sliceCount = static_cast<int32_t>(slices < wanted ? slices : wanted);
        sliceKx = kx;
        sliceKy = ky;
        sliceTotal = total;
        sliceObjects = objCount;
        platformRunItems(projectSliceJob, sliceCount);
        return;
    }
    for (int32_t o = 0; o < objCount; ++o) {
        MeshObject* obj = objects[o];
        if (projected(obj) && projectRange(*obj, 0, obj->vertexCount, kx, ky)) obj->visible = 1;
    }
}

void evaluateScene()
{
    animateScene();
    projectScene();
}

// The target mesh a morph key names, when it has at least `vertices` vertices.
static const MeshObject* morphTarget(const TrackKey& key, uint32_t vertices)
{
    const MeshObject* target = linkedObject(key.morphTarget);
    if (!target || target->vertexCount < vertices) return nullptr;
    return target;
}

// A morphing object whose track cannot morph (one key, or a key naming no usable target)
// is drawn in its own shape rather than from morph coordinates never written.
static void keepOwnShape(MeshObject* obj)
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
