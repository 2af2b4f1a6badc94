// The glTF 2.0 export: the scene as read and animated by the program itself, written
// as one .glb file or as a .gltf document with its buffer and maps beside it. Owns
// nothing that lives past the call; reads the scene tables, the loaded material maps
// and the decoded-map store, and runs the keyframer evaluation and the view of each
// scene camera (which write the node, object and camera records and the view, as a
// frame would).
//
// Axes and units: the engine's axes (the file's with y and z exchanged: y up, left-
// handed) become glTF's (y up, right-handed) by negating z; one scene unit is
// `metresPerUnit` metres. Every node's translation, rotation and scale, every hide
// state and morph weight and every camera's pose is sampled at each whole animation
// frame from 0 to the scene's end frame by the track evaluators the renderer runs, and
// so is every light that is not switched off (KHR_lights_punctual, colour and cones at
// frame 0). Corner normals and light positions are the Lights mode's: the export runs
// prepareLighting.
#pragma once
#include <cstddef>
#include <cstdint>

struct GltfRequest {
    const char* path;        // the output: .glb, or .gltf with its files beside it
    bool binary;             // .glb
    double metresPerUnit;    // 1: one scene unit is one metre
    double framesPerSecond;  // animation frames a second in the sample times
    bool doubleSided;        // the two-sided option: back faces drawn for every material
    const char* generator;   // the asset's generator: program and version
};

// Writes the export. False, with one line of reason in `error`, when it cannot be
// made or written; no file is then left under the output's name (nor under the
// names of the files beside a .gltf).
bool exportGltf(const GltfRequest& request, char* error, size_t errorSize);
