// The scene as a glTF 2.0 document (see gltf.h).
//
// The document's first nodes are the keyframer's nodes in table order (glTF node n is
// keyframer node n), so a tool can pair them with the track dump; after them come the
// nodes that carry the meshes, the cameras without a keyframer node and the objects
// no node drives. An object node's mesh hangs on a child node of its own: a hide track
// hides the object but not the node's children, so it becomes that child's scale
// (0 or 1, STEP), and the morph weights are that child's too.
#include "export/gltf.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "export/local.h"
#include "math/rounding.h"
#include "math/tracks.h"
#include "math/vecmath.h"
#include "render/lighting.h"
#include "render/state.h"
#include "render/view.h"
#include "scene/animate.h"
#include "scene/scene.h"

namespace {

// Sample data of the export may not pass this many bytes: a scene of thousands of
// nodes animated over the longest frame range would otherwise ask for gigabytes.
constexpr size_t maxSampleBytes = size_t(256) << 20;

// The engine's vertical field of view: the projection maps a half height of 240 of
// its 640 x 480 picture to 300 / tan(fov / 2), so glTF's yfov is 2 atan(0.8 tan(fov/2)),
// and the picture's own proportions are 4 : 3.
constexpr double verticalFovFactor = 240.0 / 300.0;
constexpr float engineAspectRatio = 4.0f / 3.0f;

// (x, y, z, w) scaled to unit length; the identity when it has none.
void normalizeRotation(const double* v, float* out)
{
    const double norm = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
    if (!std::isfinite(norm) || norm == 0.0) {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    }
    for (int i = 0; i < 4; ++i) out[i] = static_cast<float>(v[i] / norm);
}

// A rotation of the engine's axes in glTF's (x, y, z, w), as a unit quaternion. Under
// the z mirror a rotation keeps its angle and its axis becomes (-x, -y, z). The
// evaluators' quaternions may stray from unit length (rotation keys take their axis
// as written); glTF wants unit ones, and the rotation they stand for is the same.
void rotationToGltf(const Quat& q, float* out)
{
    const double v[4] = {-double(q.x), -double(q.y), double(q.z), double(q.w)};
    normalizeRotation(v, out);
}

// The unit quaternion (x, y, z, w) of a rotation matrix given by its rows.
void matrixToRotation(const double r[3][3], float* out)
{
    double q[4];  // x, y, z, w
    const double trace = r[0][0] + r[1][1] + r[2][2];
    if (trace > 0.0) {
        const double s = std::sqrt(trace + 1.0) * 2.0;
        q[3] = 0.25 * s;
        q[0] = (r[2][1] - r[1][2]) / s;
        q[1] = (r[0][2] - r[2][0]) / s;
        q[2] = (r[1][0] - r[0][1]) / s;
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        const double s = std::sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]) * 2.0;
        q[3] = (r[2][1] - r[1][2]) / s;
        q[0] = 0.25 * s;
        q[1] = (r[0][1] + r[1][0]) / s;
        q[2] = (r[0][2] + r[2][0]) / s;
    } else if (r[1][1] > r[2][2]) {
        const double s = std::sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]) * 2.0;
        q[3] = (r[0][2] - r[2][0]) / s;
        q[0] = (r[0][1] + r[1][0]) / s;
        q[1] = 0.25 * s;
        q[2] = (r[1][2] + r[2][1]) / s;
    } else {
        const double s = std::sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]) * 2.0;
        q[3] = (r[1][0] - r[0][1]) / s;
        q[0] = (r[0][2] + r[2][0]) / s;
        q[1] = (r[1][2] + r[2][1]) / s;
        q[2] = 0.25 * s;
    }
    normalizeRotation(q, out);
}

// The glTF rotation of scene camera `camera` from the view the renderer builds for it:
// the view's rows are the camera's right, up and viewing directions in world axes (the
// engine's camera looks along +z, glTF's along -z).
void cameraRotation(int32_t camera, float* out)
{
    static ViewState unused;
    buildViewTransform(unused, camera);
    double r[3][3];
    // Camera to world in the engine is the view's transpose; glTF's is C * that * C,
    // with C the z mirror.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double sign = (i == 2) != (j == 2) ? -1.0 : 1.0;
            r[i][j] = sign * viewMatrix.m[j][i];
        }
    // The view's rows are rounded to floats: make the rows orthonormal again
    // (Gram-Schmidt on the columns) so that the quaternion is a rotation's.
    double c[3][3];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) c[j][i] = r[i][j];
    for (int j = 0; j < 3; ++j) {
        for (int k = 0; k < j; ++k) {
            const double d = c[j][0] * c[k][0] + c[j][1] * c[k][1] + c[j][2] * c[k][2];
            for (int i = 0; i < 3; ++i) c[j][i] -= d * c[k][i];
        }
        const double n = std::sqrt(c[j][0] * c[j][0] + c[j][1] * c[j][1] + c[j][2] * c[j][2]);
        if (n > 0.0 && std::isfinite(n))
            for (int i = 0; i < 3; ++i) c[j][i] /= n;
    }
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) r[i][j] = c[j][i];
    matrixToRotation(r, out);
}

bool constantSamples(const Samples& s, size_t frames)
{
    for (size_t f = 1; f < frames; ++f)
        for (int32_t c = 0; c < s.components; ++c)
            if (s.values[f * size_t(s.components) + size_t(c)] != s.values[size_t(c)]) return false;
    return true;
}

bool failWith(Export& e, const char* message, const char* detail = nullptr)
{
    std::snprintf(e.error, e.errorSize, "%s%s%s", message, detail ? ": " : "", detail ? detail : "");
    return false;
}

void setComponents(Samples& s, int32_t components, size_t frames)
{
    s.components = components;
    s.values.assign(frames * size_t(components), 0.0f);
}

// Keeps successive rotation samples on one side of the sphere: q and -q are one
// rotation, and the shorter way between neighbours is the one interpolated.
void keepHemisphere(Samples& rotation, size_t frames)
{
    for (size_t f = 1; f < frames; ++f) {
        float* q = &rotation.values[f * 4];
        const float* p = &rotation.values[(f - 1) * 4];
        if (double(q[0]) * p[0] + double(q[1]) * p[1] + double(q[2]) * p[2] + double(q[3]) * p[3] < 0.0)
            for (int i = 0; i < 4; ++i) q[i] = -q[i];
    }
}

// The glTF parent of keyframer node n, or -1: a parent the table holds, other than
// the node itself; camera and target nodes are never composed with a parent, nor
// are they parents (their records hold no transform).
int32_t parentOf(int32_t n, int32_t count)
{
    const KeyframeNode& node = nodes[n];
    const auto placed = [](uint16_t kind) { return kind != nodeCamera && kind != nodeCameraTarget; };
    if (!placed(node.kind) || node.parent < 0 || node.parent >= count || node.parent == n) return -1;
    if (!placed(nodes[node.parent].kind)) return -1;
    return node.parent;
}

// The glTF parents of the keyframer's nodes, with any loop of parents cut where it
// closes (the renderer takes such a parent's transform of the frame before).
std::vector<int32_t> gltfParents(int32_t count)
{
    std::vector<int32_t> parent(static_cast<size_t>(count));
    for (int32_t n = 0; n < count; ++n) parent[size_t(n)] = parentOf(n, count);
    std::vector<int32_t> state(size_t(count), 0);  // 0 unseen, n + 1 on the walk from n, -1 done
    for (int32_t n = 0; n < count; ++n) {
        int32_t at = n;
        while (at >= 0 && state[size_t(at)] == 0) {
            state[size_t(at)] = n + 1;
            const int32_t up = parent[size_t(at)];
            if (up >= 0 && state[size_t(up)] == n + 1) {
                parent[size_t(at)] = -1;
                break;
            }
            at = up;
        }
        for (at = n; at >= 0 && state[size_t(at)] == n + 1; at = parent[size_t(at)]) state[size_t(at)] = -1;
    }
    return parent;
}

// Where the scene's records went in the node list.
struct Layout {
    std::vector<int32_t> objectNode;              // per object: the keyframer node that drives it, or -1
    std::vector<int32_t> cameraNode;              // per camera: the keyframer node that drives it, or -1
    std::vector<int32_t> meshNode;                // per object: the node that carries its mesh, or -1
    std::vector<int32_t> cameraOut;               // per camera: the node that carries it
    std::vector<std::vector<int32_t>> targetsOf;  // per object: its morph targets
    std::vector<int32_t> lightOut;                // per light: the node that carries it, or -1 (off)
    size_t floatsPerFrame = 0;                    // samples of one frame, all nodes together
};

// The keyframer's nodes, each with the properties its kind animates.
void addKeyframerNodes(Export& e, Layout& layout, int32_t count)
{
    const int32_t objectTotal = tableCount(objectCount, objectCapacity);
    const int32_t cameraTotal = tableCount(cameraCount, cameraCapacity);
    const size_t frames = static_cast<size_t>(e.frames);
    // Which node drives each object and each camera: the last that links it, as the
    // records are written in table order.
    layout.objectNode.assign(size_t(objectTotal), -1);
    layout.cameraNode.assign(size_t(cameraTotal), -1);
    for (int32_t n = 0; n < count; ++n) {
        const KeyframeNode& node = nodes[n];
        if (node.kind == nodeObject && node.link >= 0 && node.link < objectTotal)
            layout.objectNode[size_t(node.link)] = n;
        if (node.kind == nodeCamera && node.link >= 0 && node.link < cameraTotal)
            layout.cameraNode[size_t(node.link)] = n;
    }
    e.nodes.resize(size_t(count));
    for (int32_t n = 0; n < count; ++n) {
        NodeOut& out = e.nodes[size_t(n)];
        const KeyframeNode& node = nodes[n];
        out.name = json_string(node.name);
        out.extras = "{\"keyframerNode\":" + std::to_string(n) + "}";
        const bool drivesCamera = node.kind == nodeCamera && node.link >= 0 && node.link < cameraTotal &&
                                  layout.cameraNode[size_t(node.link)] == n;
        if (node.kind == nodeObject || node.kind == nodeCamera || node.kind == nodeCameraTarget)
            setComponents(out.translation, 3, frames);
        if (node.kind == nodeObject || drivesCamera) setComponents(out.rotation, 4, frames);
        if (node.kind == nodeObject) setComponents(out.scale, 3, frames);
        layout.floatsPerFrame += 10;
    }
}

// One node per drawn object, carrying its mesh: a child of the object's keyframer node,
// or a root for an object no node drives.
void addMeshNodes(Export& e, Layout& layout)
{
    const int32_t objectTotal = tableCount(objectCount, objectCapacity);
    const size_t frames = static_cast<size_t>(e.frames);
    layout.meshNode.assign(size_t(objectTotal), -1);
    layout.targetsOf.assign(size_t(objectTotal), {});
    std::vector<int32_t> meshOf(size_t(objectTotal), -1);
    for (int32_t o = 0; o < objectTotal; ++o) {
        const MeshObject* obj = objects[o];
        if (!obj || obj->role == roleMorphTarget) continue;
        const int32_t n = layout.objectNode[size_t(o)];
        std::vector<int32_t>& targets = layout.targetsOf[size_t(o)];
        if (n >= 0 && obj->role == roleMorphing) targets = morphTargetsOf(morphTracks[n], *obj);
        int32_t mesh = -1;
        // An instance copy that its node's pivot left as its source shares the source's mesh.
        for (int32_t p = 0; p < o && mesh < 0 && targets.empty(); ++p)
            if (meshOf[size_t(p)] >= 0 && layout.targetsOf[size_t(p)].empty() && sameMesh(*objects[p], *obj))
                mesh = meshOf[size_t(p)];
        if (mesh < 0) mesh = addMesh(e, *obj, targets);
        if (mesh < 0) continue;
        meshOf[size_t(o)] = mesh;
        NodeOut out;
        out.name = json_string(obj->wholeName);
        out.mesh = mesh;
        if (n >= 0 && hideTracks[n].keyCount > 0 && hideTracks[n].first) {
            setComponents(out.scale, 3, frames);
            out.stepScale = true;
        }
        if (!targets.empty()) setComponents(out.weights, int32_t(targets.size()), frames);
        layout.floatsPerFrame += 3 + targets.size();
        const int32_t index = static_cast<int32_t>(e.nodes.size());
        layout.meshNode[size_t(o)] = index;
        e.nodes.push_back(std::move(out));
        if (n >= 0)
            e.nodes[size_t(n)].children.push_back(index);
        else
            e.doc.sceneRoots.push_back(index);
    }
}

// Scene cameras: glTF camera c is scene camera c, on its keyframer node or on a root
// node of its own.
void addCameraNodes(Export& e, Layout& layout)
{
    const int32_t cameraTotal = tableCount(cameraCount, cameraCapacity);
    const size_t frames = static_cast<size_t>(e.frames);
    layout.cameraOut.assign(size_t(cameraTotal), -1);
    for (int32_t c = 0; c < cameraTotal; ++c) {
        int32_t n = layout.cameraNode[size_t(c)];
        if (n < 0) {
            NodeOut out;
            out.name = json_string(cameras[c].wholeName);
            setComponents(out.translation, 3, frames);
            setComponents(out.rotation, 4, frames);
            n = static_cast<int32_t>(e.nodes.size());
            e.nodes.push_back(std::move(out));
            e.doc.sceneRoots.push_back(n);
            layout.floatsPerFrame += 7;
        }
        e.nodes[size_t(n)].camera = c;
        layout.cameraOut[size_t(c)] = n;
    }
}

// Scene lights: every light that is not switched off on a root node of its own (the
// renderer places a light in world axes, its node's parent already applied), which a
// spotlight's target turns; glTF light l is the l-th light kept.
void addLightNodes(Export& e, Layout& layout)
{
    const int32_t lightTotal = tableCount(lightCount, lightCapacity);
    const size_t frames = static_cast<size_t>(e.frames);
    layout.lightOut.assign(size_t(lightTotal), -1);
    int32_t kept = 0;
    for (int32_t l = 0; l < lightTotal; ++l) {
        if (lights[l].off) continue;
        NodeOut out;
        out.name = json_string(lights[l].wholeName);
        out.light = kept++;
        setComponents(out.translation, 3, frames);
        if (lights[l].spot) setComponents(out.rotation, 4, frames);
        const int32_t n = static_cast<int32_t>(e.nodes.size());
        e.nodes.push_back(std::move(out));
        e.doc.sceneRoots.push_back(n);
        layout.lightOut[size_t(l)] = n;
        layout.floatsPerFrame += 7;
    }
}

// The rotation that turns glTF's light direction, -z, to the unit direction d (glTF
// axes); the identity when d has no direction.
void aimRotation(const double d[3], float* out)
{
    // From a = (0, 0, -1): the axis a x d and the cosine a . d, halved by normalising
    // (a x d, 1 + a . d).
    double q[4] = {d[1], -d[0], 0.0, 1.0 - d[2]};
    if (q[3] < 1e-9) {
        q[0] = 0.0;
        q[1] = 1.0;
        q[2] = 0.0;
        q[3] = 0.0;
    }
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    const bool usable = length > 0.0 && std::isfinite(length);
    for (int i = 0; i < 4; ++i) out[i] = usable ? static_cast<float>(q[i] / length) : i == 3 ? 1.0f : 0.0f;
}

// Every node's samples of frame f, once the evaluation has brought the scene to it.
void sampleFrame(Export& e, const Layout& layout, int32_t count, size_t f)
{
    const int32_t objectTotal = tableCount(objectCount, objectCapacity);
    const float frame = static_cast<float>(f);
    const double k = e.request->metresPerUnit;
    for (int32_t n = 0; n < count; ++n) {
        NodeOut& out = e.nodes[size_t(n)];
        const KeyframeNode& node = nodes[n];
        if (node.kind == nodeObject) {
            NodeMotion motion;
            objectNodeMotion(n, frame, motion);
            pointToGltf(motion.position.x, motion.position.y, motion.position.z, k, &out.translation.values[f * 3]);
            rotationToGltf(motion.orientation, &out.rotation.values[f * 4]);
            float* s = &out.scale.values[f * 3];
            s[0] = finiteOr(motion.scale.x, 1.0f);
            s[1] = finiteOr(motion.scale.y, 1.0f);
            s[2] = finiteOr(motion.scale.z, 1.0f);
            if (node.link < 0 || node.link >= objectTotal || layout.meshNode[size_t(node.link)] < 0) continue;
            NodeOut& mesh = e.nodes[size_t(layout.meshNode[size_t(node.link)])];
            if (mesh.stepScale)
                for (int i = 0; i < 3; ++i) mesh.scale.values[f * 3 + size_t(i)] = motion.hidden ? 0.0f : 1.0f;
            if (mesh.weights.components)
                morphWeights(morphTracks[n], *objects[node.link], layout.targetsOf[size_t(node.link)], frame,
                             &mesh.weights.values[f * size_t(mesh.weights.components)]);
        } else if (node.kind == nodeCamera && out.camera < 0) {
            // A camera node that drives no camera: the position its evaluation gives.
            const Matrix34& t = node.transform;
            pointToGltf(t.m[0][0], t.m[1][0], t.m[2][0], k, &out.translation.values[f * 3]);
        } else if (node.kind == nodeCameraTarget) {
            const Matrix34& t = node.transform;
            pointToGltf(t.m[0][1], t.m[1][1], t.m[2][1], k, &out.translation.values[f * 3]);
        }
    }
    // The cameras as the renderer's view of each sees them.
    for (int32_t c = 0; c < static_cast<int32_t>(layout.cameraOut.size()); ++c) {
        NodeOut& out = e.nodes[size_t(layout.cameraOut[size_t(c)])];
        const CameraRecord& cam = cameras[c];
        pointToGltf(cam.posX, cam.posY, cam.posZ, k, &out.translation.values[f * 3]);
        cameraRotation(c, &out.rotation.values[f * 4]);
    }
    // The lights as the Lights mode moves them.
    if (layout.lightOut.empty()) return;
    float ambient[3];
    const double eye[3] = {0.0, 0.0, 0.0};
    evaluateLights(frame, ambient, eye);
    const LightSource* sources = evaluatedLights();
    for (size_t l = 0; l < layout.lightOut.size(); ++l) {
        if (layout.lightOut[l] < 0) continue;
        NodeOut& out = e.nodes[size_t(layout.lightOut[l])];
        const LightRecord& light = lights[l];
        const LightSource& s = sources[l];
        pointToGltf(s.x, s.y, s.z, k, &out.translation.values[f * 3]);
        if (!out.rotation.components) continue;
        // A spotlight whose target sits on it has no direction: the record's, if any.
        double d[3] = {s.dirX, s.dirY, -s.dirZ};
        if (!s.spot) {
            d[0] = light.targetX - light.posX;
            d[1] = light.targetY - light.posY;
            d[2] = -(light.targetZ - light.posZ);
            const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (double& c : d) c = length > 0.0 ? c / length : 0.0;
        }
        aimRotation(d, &out.rotation.values[f * 4]);
    }
}

// The KHR_lights_punctual light of scene light l: its colour and multiplier at frame 0,
// a spotlight's cones from half its hotspot and falloff angles, and the outer
// attenuation range as the light's range when the light is attenuated.
void addLight(Export& e, int32_t l)
{
    const LightRecord& light = lights[l];
    const int32_t nodesRead = tableCount(nodeCount, nodeCapacity);
    float colour[3] = {light.red, light.green, light.blue};
    float hotspot = light.hotspot, falloff = light.falloff;
    bool colourMoves = false;
    for (int32_t n = 0; n < nodesRead; ++n) {
        if (nodes[n].light != l || nodes[n].kind == nodePointLightTarget) continue;
        if (colourTracks[n].keyCount > 0 && colourTracks[n].first) {
            Vec3d v;
            track_eval_vector(&colourTracks[n], 0.0f, v);
            colour[0] = float(v.x);
            colour[1] = float(v.y);
            colour[2] = float(v.z);
            colourMoves = colourMoves || colourTracks[n].keyCount > 1;
        }
        track_eval_scalar(&hotspotTracks[n], 0.0f, hotspot);
        track_eval_scalar(&falloffTracks[n], 0.0f, falloff);
    }
    float rgb[3];
    for (int c = 0; c < 3; ++c) {
        const float v = finiteOr(colour[c], 1.0f);
        rgb[c] = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    }
    const float multiplier = finiteOr(light.multiplier, 1.0f);
    std::string json = "{\"name\":" + json_string(light.wholeName) + ",\"color\":" + floatArray(rgb, 3) +
                       ",\"intensity\":" + json_number(multiplier > 0.0f ? multiplier : 0.0f);
    if (light.attenuate && std::isfinite(light.outerRange) && light.outerRange > 0.0f) {
        const float range = finiteOr(double(light.outerRange) * e.request->metresPerUnit, 0.0f);
        if (range > 0.0f) json += ",\"range\":" + json_number(range);
    }
    if (light.spot) {
        // Half of each whole cone, in radians, within glTF's bounds: 0 <= inner < outer <= pi/2.
        const double halfTurn = std::acos(-1.0);
        const float widest = std::nextafter(static_cast<float>(halfTurn / 2.0), 0.0f);
        const auto half = [&](float degrees) {
            const float a = finiteOr(double(degrees) * halfTurn / 360.0, 0.0f);
            return a < 0.0f ? 0.0f : a > widest ? widest : a;
        };
        float outer = half(falloff), inner = half(hotspot);
        if (outer <= 0.0f) outer = std::nextafter(0.0f, 1.0f);
        if (inner >= outer) inner = std::nextafter(outer, 0.0f);
        json += ",\"type\":\"spot\",\"spot\":{\"innerConeAngle\":" + json_number(inner) +
                ",\"outerConeAngle\":" + json_number(outer) + "}";
    } else {
        json += ",\"type\":\"point\"";
    }
    if (colourMoves) json += ",\"extras\":{\"colourAnimated\":true}";
    json_append(e.doc.lights, json + "}");
}

// The perspective camera of scene camera c, with its field of view at frame 0; `moves`
// says the field of view changes later, which glTF's animation cannot reach.
void addCamera(Export& e, int32_t c, float fov, bool moves)
{
    // A field of view the projection cannot use stands at 45 degrees.
    const double degrees = std::isfinite(fov) && fov > 0.0f && fov < 180.0f ? double(fov) : 45.0;
    const double yfov = 2.0 * std::atan(verticalFovFactor * std::tan(degrees * 0.5 * kPi / 180.0));
    std::string camera =
        "{\"name\":" + json_string(cameras[c].wholeName) +
        ",\"type\":\"perspective\",\"perspective\":{\"aspectRatio\":" + json_number(engineAspectRatio) +
        ",\"yfov\":" + json_number(static_cast<float>(yfov)) +
        ",\"znear\":" + json_number(finiteOr(nearLimit * e.request->metresPerUnit, 1.0f)) + "}";
    if (moves) {
        camera += ",\"extras\":{\"fieldOfViewAnimated\":true}";
        std::printf("Camera %d: its field of view changes, which glTF cannot animate; the export keeps frame "
                    "0's %g degrees\n",
                    int(c), degrees);
    }
    json_append(e.doc.cameras, camera + "}");
}

// Builds the node list and samples every node at every frame.
bool buildNodes(Export& e)
{
    const int32_t count = tableCount(nodeCount, nodeCapacity);
    const int32_t cameraTotal = tableCount(cameraCount, cameraCapacity);
    const size_t frames = static_cast<size_t>(e.frames);
    Layout layout;
    addKeyframerNodes(e, layout, count);
    addMeshNodes(e, layout);
    addCameraNodes(e, layout);
    addLightNodes(e, layout);
    if (layout.floatsPerFrame * frames * sizeof(float) > maxSampleBytes) {
        char detail[96];
        std::snprintf(detail, sizeof detail, "%zu frames of %d nodes", frames, int(count));
        return failWith(e, "the animation is too long to export", detail);
    }
    const std::vector<int32_t> parent = gltfParents(count);
    for (int32_t n = 0; n < count; ++n) {
        if (parent[size_t(n)] >= 0)
            e.nodes[size_t(parent[size_t(n)])].children.push_back(n);
        else
            e.doc.sceneRoots.push_back(n);
    }

    std::vector<float> fovAtZero(size_t(cameraTotal), 0.0f);
    std::vector<bool> fovMoves(size_t(cameraTotal), false);
    // Frames are evaluated with the frame loop's rounding, as the renderer evaluates them,
    // each brought to its frame by as many runs as the renderer makes.
    const int32_t passes = settlingPasses();
    const int rounding = std::fegetround();
    useFrameRounding();
    for (size_t f = 0; f < frames; ++f) {
        currentFrame = static_cast<float>(f);
        for (int32_t pass = 0; pass < passes; ++pass) animateScene();
        sampleFrame(e, layout, count, f);
        for (int32_t c = 0; c < cameraTotal; ++c) {
            if (f == 0) fovAtZero[size_t(c)] = cameras[c].fov;
            if (cameras[c].fov != fovAtZero[size_t(c)]) fovMoves[size_t(c)] = true;
        }
    }
    std::fesetround(rounding);
    for (int32_t c = 0; c < cameraTotal; ++c) addCamera(e, c, fovAtZero[size_t(c)], fovMoves[size_t(c)]);
    for (size_t l = 0; l < layout.lightOut.size(); ++l)
        if (layout.lightOut[l] >= 0) addLight(e, static_cast<int32_t>(l));
    return true;
}

// The channels of every animated node and the node list's JSON.
void writeNodes(Export& e)
{
    const size_t frames = static_cast<size_t>(e.frames);
    int32_t times = -1;
    const auto channel = [&](int32_t node, const char* path, const Samples& s, const char* type, bool step) {
        if (times < 0) {
            std::vector<float> t(frames);
            for (size_t f = 0; f < frames; ++f) t[f] = static_cast<float>(double(f) / e.request->framesPerSecond);
            times = doc_add_floats(e.doc, t.data(), frames, 1, "SCALAR", true, targetNone);
        }
        const bool weights = std::strcmp(path, "weights") == 0;
        const int32_t output = doc_add_floats(e.doc, s.values.data(), weights ? frames * size_t(s.components) : frames,
                                              weights ? 1 : s.components, type, false, targetNone);
        const int32_t sampler = json_append(
            e.doc.animationSamplers, "{\"input\":" + std::to_string(times) + ",\"output\":" + std::to_string(output) +
                                         ",\"interpolation\":\"" + (step ? "STEP" : "LINEAR") + "\"}");
        json_append(e.doc.channels, "{\"sampler\":" + std::to_string(sampler) + ",\"target\":{\"node\":" +
                                        std::to_string(node) + ",\"path\":\"" + path + "\"}}");
    };
    for (size_t i = 0; i < e.nodes.size(); ++i) {
        NodeOut& out = e.nodes[i];
        const int32_t n = static_cast<int32_t>(i);
        std::string json = "{\"name\":" + out.name;
        if (!out.children.empty()) {
            json += ",\"children\":[";
            for (size_t c = 0; c < out.children.size(); ++c) {
                if (c) json += ',';
                json += std::to_string(out.children[c]);
            }
            json += ']';
        }
        if (out.mesh >= 0) json += ",\"mesh\":" + std::to_string(out.mesh);
        if (out.camera >= 0) json += ",\"camera\":" + std::to_string(out.camera);
        if (out.light >= 0)
            json += ",\"extensions\":{\"KHR_lights_punctual\":{\"light\":" + std::to_string(out.light) + "}}";
        if (out.rotation.components) keepHemisphere(out.rotation, frames);
        // The rest pose is frame 0's; what changes after it gets a channel.
        const struct {
            const char* path;
            Samples* samples;
            const char* type;
        } properties[] = {{"translation", &out.translation, "VEC3"},
                          {"rotation", &out.rotation, "VEC4"},
                          {"scale", &out.scale, "VEC3"},
                          {"weights", &out.weights, "SCALAR"}};
        for (const auto& p : properties) {
            const Samples& s = *p.samples;
            if (!s.components) continue;
            json += std::string(",\"") + p.path + "\":" + floatArray(s.values.data(), s.components);
            if (!constantSamples(s, frames)) channel(n, p.path, s, p.type, p.samples == &out.scale && out.stepScale);
        }
        if (!out.extras.empty()) json += ",\"extras\":" + out.extras;
        json_append(e.doc.nodes, json + "}");
    }
}

}  // namespace

float finiteOr(double v, float fallback)
{
    const float f = static_cast<float>(v);
    return std::isfinite(f) ? f : fallback;
}

// A point of the engine's axes in glTF's, scaled to metres.
void pointToGltf(double x, double y, double z, double k, float* out)
{
    out[0] = finiteOr(x * k, 0.0f);
    out[1] = finiteOr(y * k, 0.0f);
    out[2] = finiteOr(-z * k, 0.0f);
}

std::string floatArray(const float* v, int32_t n)
{
    std::string out = "[";
    for (int32_t i = 0; i < n; ++i) {
        if (i) out += ',';
        out += json_number(v[i]);
    }
    return out + ']';
}

bool exportGltf(const GltfRequest& request, char* error, size_t errorSize)
{
    Export e;
    e.request = &request;
    e.error = error;
    e.errorSize = errorSize;
    e.doc.generator = request.generator ? request.generator : "vorantix";
    // The player's frames: 0 to the end frame, whole numbers.
    e.frames = endFrame > 0 ? endFrame + 1 : 1;
    // The corner normals and the lights' evaluation are the Lights mode's own.
    prepareLighting();
    addMaterials(e);
    if (!buildNodes(e)) return false;
    writeNodes(e);
    return writeGltfFiles(request.path, request.binary, e.doc, e.images, error, errorSize);
}
