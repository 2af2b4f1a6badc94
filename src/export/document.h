// A glTF 2.0 document while it is built: the binary buffer, the JSON text of each
// top-level array, and the accessors over the buffer. Filled by export/gltf.cpp,
// turned into files by export/files.cpp. Nothing here knows the scene.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One top-level array of the document: its elements' JSON texts joined by commas.
struct JsonArray {
    std::string text;
    int32_t count = 0;
};

struct GltfDocument {
    std::vector<uint8_t> buffer;  // the one binary buffer, every view 4-byte aligned
    JsonArray accessors, bufferViews, meshes, nodes, materials, textures, images, samplers, cameras, channels,
        animationSamplers;
    JsonArray lights;  // KHR_lights_punctual's lights; the extension is declared when there is one
    std::vector<int32_t> sceneRoots;
    std::string generator;  // the asset's generator: program and version
    std::string extras;     // the asset's extras object, or empty
};

// Appends `element` (one JSON value) to `array`; returns its index.
int32_t json_append(JsonArray& array, const std::string& element);

// A JSON string literal of `text`: quotes, backslashes and control bytes escaped;
// bytes from 0x80 up, which the scene file gives in no stated encoding, taken as
// Latin-1 and written as UTF-8, so that the document is always valid UTF-8.
std::string json_string(const char* text);
// A float as the shortest text that reads back as the same float; a value that
// is not finite is written as 0 (JSON has no such numbers; the callers never
// hand one over).
std::string json_number(float value);

// The kinds of bufferView target glTF names.
constexpr int32_t targetNone = 0;
constexpr int32_t targetVertices = 34962;  // ARRAY_BUFFER

// Copies `count` elements of `components` floats each into the buffer under a
// view of its own and adds a FLOAT accessor of `type` ("SCALAR", "VEC3", "VEC4")
// over it, with the elements' min and max when `bounds` is set. Returns the
// accessor's index.
int32_t doc_add_floats(GltfDocument& doc, const float* data, size_t count, int32_t components, const char* type,
                       bool bounds, int32_t target);

// Copies `size` bytes into the buffer under a view of their own; returns the view.
int32_t doc_add_bytes(GltfDocument& doc, const uint8_t* data, size_t size);

// The document's JSON text. `bufferUri` is the buffer's file name for a .gltf
// document, or nullptr for a .glb, whose buffer is its binary chunk.
std::string doc_json(const GltfDocument& doc, const char* bufferUri);
