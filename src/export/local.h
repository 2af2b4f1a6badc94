// What the export's files share while one export is built: the record of the export
// under way and the steps export/gltf.cpp runs from the materials (export/material.cpp)
// and the meshes (export/mesh.cpp). Only export/ includes it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "export/document.h"
#include "export/files.h"
#include "export/gltf.h"
#include "image/mapimage.h"
#include "math/tracks.h"
#include "scene/scene.h"

// The samples of one animated property of one node, frame after frame.
struct Samples {
    int32_t components = 0;  // 0: the property is not written
    std::vector<float> values;
};

// What the export builds node by node before the JSON is written.
struct NodeOut {
    std::string name;
    Samples translation, rotation, scale, weights;
    bool stepScale = false;  // the scale is a hide state: STEP between samples
    int32_t mesh = -1;
    int32_t camera = -1;
    int32_t light = -1;  // KHR_lights_punctual light
    std::vector<int32_t> children;
    std::string extras;
};

// The export under way.
struct Export {
    const GltfRequest* request;
    GltfDocument doc;
    std::vector<GltfImage> images;
    std::vector<const MapImage*> imageMaps;  // the map each image was made from
    std::vector<NodeOut> nodes;
    int32_t frames = 1;
    int32_t defaultMaterial = -1;
    std::vector<int32_t> textureOfMaterial;
    char* error;
    size_t errorSize;
};

// A double as a float, or `fallback` when the float is not finite.
float finiteOr(double v, float fallback);
// A point of the engine's axes in glTF's (z negated), scaled by k to metres.
void pointToGltf(double x, double y, double z, double k, float* out);
// A JSON array of n floats.
std::string floatArray(const float* v, int32_t n);

// The materials in table order, with their textures and images (export/material.cpp).
void addMaterials(Export& e);
// The material of faces without one, made when first needed.
int32_t defaultMaterialIndex(Export& e);

// The morph targets a morphing object's track names, in the order first named: the
// objects with at least as many vertices as the morphing one (the others are drawn as
// the object's own shape).
std::vector<int32_t> morphTargetsOf(const KeyTrack& track, const MeshObject& obj);
// The morph weights at `frame`: the shape the renderer makes, (1 - t) times the earlier
// key's target plus t times the later one's, with the same pair of keys and the same t
// as its morphing; all zero when it draws the object's own shape.
void morphWeights(const KeyTrack& track, const MeshObject& obj, const std::vector<int32_t>& targets, float frame,
                  float* out);
// One mesh of an object: one primitive per material, three corners of their own per
// face with the normals the Lights mode gives them (smooth across the faces around a
// vertex that share a smoothing group, flat for a face of none or of a flat material);
// a morphing object's primitives carry one target per morph target. Needs
// prepareLighting's corner tables. Returns the mesh, or -1 for an object without faces.
int32_t addMesh(Export& e, const MeshObject& obj, const std::vector<int32_t>& targets);
// Whether two objects give one mesh: the same vertices, corners and face materials.
bool sameMesh(const MeshObject& a, const MeshObject& b);
