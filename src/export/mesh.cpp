// The export's meshes: each object's faces by material with their normals and texture
// coordinates, its morph targets and weights, and the test that lets instance copies
// share a mesh (see local.h).
#include <cmath>
#include <string>
#include <vector>

#include "export/local.h"
#include "render/lighting.h"

// Turns a scene object into one glTF mesh, and its morph track into the list of targets and
// per-frame weights that go with it. The list from morphTargetsOf is the shared key: addMesh
// writes the targets of each primitive in that order, and morphWeights fills one weight per entry
// in the same order, so both must be given the same list, made from the same track and object.
// addMesh sorts faces into one bucket per material, then writes the corners of each filled bucket
// without sharing vertices. It reads the texture table that addMaterials fills, so the materials
// have to be added first. sameMesh compares the input that shapes a mesh, without building one.
std::vector<int32_t> morphTargetsOf(const KeyTrack& track, const MeshObject& obj)
{
    std::vector<int32_t> targets;
    // A single key has nothing to blend with; morphWeights makes the same test, so such a track
    // has neither targets nor weights.
    if (track.keyCount < 2 || !track.first) return targets;
    const TrackKey* k = track.first;
    for (uint16_t i = 0; i < track.keyCount && k; ++i, k = k->next) {
        const int32_t t = k->morphTarget;
        if (t < 0 || t >= tableCount(objectCount, objectCapacity) || !objects[t]) continue;
        // addMesh reads the target's vertices with this object's corner indices, so a smaller
        // target would be read past its end.
        if (objects[t]->vertexCount < obj.vertexCount) continue;
        bool known = false;
        for (int32_t seen : targets) known = known || seen == t;
        // Keys naming objects 4, 7, 4 give the list {4, 7}: a repeated target keeps its first
        // slot.
        if (!known) targets.push_back(t);
    }
    return targets;
}

namespace {

// Position of an object in the target list, which is also its index in the weights; -1 when it is
// not listed.
int32_t targetSlot(const std::vector<int32_t>& targets, int32_t object)
{
    for (size_t i = 0; i < targets.size(); ++i)
        if (targets[i] == object) return static_cast<int32_t>(i);
    return -1;
}

}  // namespace

void morphWeights(const KeyTrack& track, const MeshObject& obj, const std::vector<int32_t>& targets, float frame,
                  float* out)
{
    // Cleared first, so that each early return below leaves the object's own shape.
    for (size_t i = 0; i < targets.size(); ++i) out[i] = 0.0f;
    if (track.keyCount < 2 || !track.first) return;
    const TrackKey* k = track.first;
    while (k->next && k->next->frame < frame) k = k->next;
    // Past the last key both ends are that key: the span is 0, t becomes 1 and its target gets the
    // whole weight.
    const TrackKey* k2 = k->next ? k->next : k;
    // The same conditions as in morphTargetsOf, so a key that passes has a slot in the list;
    // loosening only one of them would let targetSlot return -1 as an index.
    const auto usable = [&](const TrackKey& key) {
        const int32_t t = key.morphTarget;
        return t >= 0 && t < tableCount(objectCount, objectCapacity) && objects[t] &&
               objects[t]->vertexCount >= obj.vertexCount;
    };
    if (!usable(*k) || !usable(*k2)) return;
    const int32_t span = k2->frame - k->frame;
    // With keys at frames 10 and 30, frame 15 gives t = 0.25, so the earlier target weighs 0.75
    // and the later one 0.25.
    const float t = span != 0 ? static_cast<float>((frame - k->frame) / static_cast<double>(span)) : 1.0f;
    const float u = static_cast<float>(1.0 - t);
    // Added rather than assigned: when both keys name the same target, the two shares sum to 1 in
    // one slot.
    out[targetSlot(targets, k->morphTarget)] += u;
    out[targetSlot(targets, k2->morphTarget)] += t;
}

namespace {

// The three corners `index` of `vertices` in glTF's axes.
void cornersToGltf(const MeshVertex* vertices, const size_t index[3], double k, float p[3][3])
{
    for (int c = 0; c < 3; ++c) {
        const MeshVertex& v = vertices[index[c]];
        pointToGltf(v.localX, v.localY, v.localZ, k, p[c]);
    }
}

// The unit normal of the face with corners p (counter-clockwise seen from its front,
// which is glTF's and, through the z mirror, the renderer's facing rule); a face without
// area has no direction of its own and points up.
void flatNormal(const float p[3][3], float* out)
{
    const double ax = double(p[1][0]) - p[0][0], ay = double(p[1][1]) - p[0][1], az = double(p[1][2]) - p[0][2];
    const double bx = double(p[2][0]) - p[0][0], by = double(p[2][1]) - p[0][1], bz = double(p[2][2]) - p[0][2];
    // Cross product of the two edges from corner 0: corners (0,0,0), (1,0,0), (0,1,0) give
    // (0,0,1).
    const double n[3] = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const bool usable = length > 0.0 && std::isfinite(length);
    for (int i = 0; i < 3; ++i) out[i] = usable ? static_cast<float>(n[i] / length) : i == 1 ? 1.0f : 0.0f;
}

// The normal of a corner in glTF's axes: the one the Lights mode gives the corner (split
// by smoothing group), or the face's flat normal where that has no direction.
void cornerNormal(const uint32_t* splits, uint32_t f, int c, const float flat[3], float* out)
{
    if (splits) {
        // The table holds three entries per face: corner 1 of face 2 is entry 7.
        const float* n = splitCornerNormal(splits[3 * f + uint32_t(c)]);
        if (n[0] != 0.0f || n[1] != 0.0f || n[2] != 0.0f) {
            // Scale 1, since a direction only needs its z mirrored and must not take the metres
            // factor.
            pointToGltf(n[0], n[1], n[2], 1.0, out);
            return;
        }
    }
    for (int i = 0; i < 3; ++i) out[i] = flat[i];
}

}  // namespace

int32_t addMesh(Export& e, const MeshObject& obj, const std::vector<int32_t>& targets)
{
    const double k = e.request->metresPerUnit;
    const int32_t materialTotal = tableCount(materialCount, materialCapacity);
    // One bucket per material plus a last one for faces without a usable material: with 3
    // materials, indices -1 and 7 both land in bucket 3.
    std::vector<std::vector<uint32_t>> facesOf(size_t(materialTotal) + 1);
    for (uint32_t f = 0; f < obj.faceCount; ++f) {
        const MeshFace& face = obj.faces[f];
        const uint32_t corners[3] = {face.vertA, face.vertB, face.vertC};
        bool inside = true;
        for (const uint32_t c : corners) inside = inside && c < obj.vertexCount;
        // Drops a face that names a missing vertex; as targets have at least as many vertices,
        // this check covers the reads from them too.
        if (!inside) continue;
        const int32_t m = obj.faceMaterials ? obj.faceMaterials[f] : -1;
        facesOf[m >= 0 && m < materialTotal ? size_t(m) : size_t(materialTotal)].push_back(f);
    }
    int32_t self = -1;
    // The split corners are looked up by table index, so the object is found again by its address.
    for (int32_t o = 0; o < tableCount(objectCount, objectCapacity) && self < 0; ++o)
        if (objects[o] == &obj) self = o;
    const uint32_t* splits = objectSplitCorners(self);
    std::string primitives;
    for (size_t m = 0; m < facesOf.size(); ++m) {
        const std::vector<uint32_t>& faces = facesOf[m];
        if (faces.empty()) continue;
        // The bucket test comes first because the last bucket has no entry in textureOfMaterial.
        const bool textured = m < size_t(materialTotal) && e.textureOfMaterial[m] >= 0;
        std::vector<float> positions, normals, uvs;
        std::vector<std::vector<float>> moves(targets.size()), turns(targets.size());
        positions.reserve(faces.size() * 9);
        normals.reserve(faces.size() * 9);
        for (uint32_t f : faces) {
            const MeshFace& face = obj.faces[f];
            const size_t index[3] = {face.vertA, face.vertB, face.vertC};
            float p[3][3], n[3], smooth[3][3];
            cornersToGltf(obj.vertices, index, k, p);
            flatNormal(p, n);
            for (int c = 0; c < 3; ++c) {
                cornerNormal(splits, f, c, n, smooth[c]);
                positions.insert(positions.end(), p[c], p[c] + 3);
                normals.insert(normals.end(), smooth[c], smooth[c] + 3);
                // Coordinates beyond the map are kept, 320 becoming 1.25, as the sampler repeats
                // the texture.
                if (textured) {
                    // Texels of a 256 x 256 map, rows from the top: glTF's origin is the top left too.
                    uvs.push_back(finiteOr(obj.vertices[index[c]].texU / 256.0, 0.0f));
                    uvs.push_back(finiteOr(obj.vertices[index[c]].texV / 256.0, 0.0f));
                }
            }
            // A target moves each corner to the target's vertex of the same index and
            // turns each corner's normal as far as the face's flat normal turns.
            for (size_t t = 0; t < targets.size(); ++t) {
                float q[3][3], nt[3];
                cornersToGltf(objects[targets[t]]->vertices, index, k, q);
                flatNormal(q, nt);
                for (int c = 0; c < 3; ++c)
                    for (int i = 0; i < 3; ++i) {
                        // Targets hold offsets, not positions: the viewer adds weight times offset
                        // to the base, so weight 1 lands on the target's vertex.
                        moves[t].push_back(finiteOr(double(q[c][i]) - p[c][i], 0.0f));
                        // Flat normals turning from (0,0,1) to (0,1,0) store (0,1,-1), which is
                        // added to the corner's smooth normal.
                        turns[t].push_back(static_cast<float>(double(nt[i]) - n[i]));
                    }
            }
        }
        const size_t corners = faces.size() * 3;
        // One call per statement: the accessors are numbered in the order they are made.
        const int32_t position = doc_add_floats(e.doc, positions.data(), corners, 3, "VEC3", true, targetVertices);
        const int32_t normal = doc_add_floats(e.doc, normals.data(), corners, 3, "VEC3", false, targetVertices);
        std::string primitive =
            "{\"attributes\":{\"POSITION\":" + std::to_string(position) + ",\"NORMAL\":" + std::to_string(normal);
        if (textured) {
            const int32_t uv = doc_add_floats(e.doc, uvs.data(), corners, 2, "VEC2", false, targetVertices);
            primitive += ",\"TEXCOORD_0\":" + std::to_string(uv);
        }
        // A bucket number serves as the glTF material index because addMaterials appends one
        // material per table entry, in order; the default one is only made once a face needs it.
        const int32_t material = m < size_t(materialTotal) ? int32_t(m) : defaultMaterialIndex(e);
        primitive += "},\"material\":" + std::to_string(material);
        if (!targets.empty()) {
            primitive += ",\"targets\":[";
            for (size_t t = 0; t < targets.size(); ++t) {
                if (t) primitive += ',';
                const int32_t move = doc_add_floats(e.doc, moves[t].data(), corners, 3, "VEC3", true, targetVertices);
                const int32_t turn = doc_add_floats(e.doc, turns[t].data(), corners, 3, "VEC3", false, targetVertices);
                primitive += "{\"POSITION\":" + std::to_string(move) + ",\"NORMAL\":" + std::to_string(turn) + "}";
            }
            primitive += ']';
        }
        primitive += '}';
        if (!primitives.empty()) primitives += ',';
        primitives += primitive;
    }
    // Reached with no faces, or when all were dropped; no mesh is added then.
    if (primitives.empty()) return -1;
    std::string mesh = "{\"name\":" + json_string(obj.wholeName) + ",\"primitives\":[" + primitives + "]";
    if (!targets.empty()) {
        // Zero default weights show the object's own shape wherever no animation sets them.
        std::vector<float> zero(targets.size(), 0.0f);
        mesh += ",\"weights\":" + floatArray(zero.data(), int32_t(zero.size()));
    }
    return json_append(e.doc.meshes, mesh + "}");
}

bool sameMesh(const MeshObject& a, const MeshObject& b)
{
    // Equal counts are settled first, since the loops below index both objects with the counts of
    // the first.
    if (a.vertexCount != b.vertexCount || a.faceCount != b.faceCount) return false;
    for (uint32_t i = 0; i < a.vertexCount; ++i) {
        const MeshVertex &u = a.vertices[i], &v = b.vertices[i];
        if (u.localX != v.localX || u.localY != v.localY || u.localZ != v.localZ || u.texU != v.texU ||
            u.texV != v.texV)
            return false;
    }
    for (uint32_t f = 0; f < a.faceCount; ++f) {
        const MeshFace &g = a.faces[f], &h = b.faces[f];
        if (g.vertA != h.vertA || g.vertB != h.vertB || g.vertC != h.vertC) return false;
        // A missing material array counts as -1 on every face, so it matches an array filled with
        // -1.
        const int16_t ma = a.faceMaterials ? a.faceMaterials[f] : -1, mb = b.faceMaterials ? b.faceMaterials[f] : -1;
        if (ma != mb) return false;
        // Smoothing groups decide the corner normals, so objects alike in all but these need
        // separate meshes; a missing array counts as group 0.
        const uint32_t sa = a.smoothing ? a.smoothing[f] : 0, sb = b.smoothing ? b.smoothing[f] : 0;
        if (sa != sb) return false;
    }
    return true;
}
