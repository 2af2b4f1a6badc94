// One entry per reader for bytes from outside: the scene reader (followed by one drawn
// frame of what it read) and the map readers. Owned by the robustness tests; the
// libFuzzer targets in fuzz/ and the regression suites in tests/ call the same bodies,
// so a saved fuzz input replays exactly as the fuzzer ran it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "image/readers.h"

// What one scene input came to, for tests that look at more than "no fault".
struct SceneRunResult {
    bool loaded;      // the data began with "MM"
    bool drawn;       // a frame was evaluated, drawn and presented
    int32_t objects;  // counts as the reader left them
    int32_t materials;
    int32_t cameras;
    int32_t nodes;
    uint32_t faces;
    uint32_t vertices;
    bool consistent;  // the tables as read hold together (see sceneIsConsistent)
};

// Reads the bytes as a scene, draws one 32 x 24 frame of it headless and releases
// everything again, so that the next call starts from an empty scene. The render mode,
// depth buffer, two-sided option and starting camera follow from the input's size so
// every filler gets exercised. Every scene that begins with "MM" is drawn, nodes without
// position or scale keys included.
SceneRunResult runSceneInput(const uint8_t* data, size_t size);

// What every scene the reader leaves must satisfy, whatever the file: counters within
// their tables, every face corner inside its own object's vertex array, every face
// material -1 or a material read.
bool sceneIsConsistent();

// The scenes whose animation runs past this many frames are read but not exported: the
// export samples every frame, and a fuzzed end frame of 32767 would take each input past
// the fuzzer's time limit.
constexpr int32_t maxFuzzedExportFrames = 200;

// Reads the bytes as a scene and exports it as glTF (a .glb in the temporary folder,
// removed again), with every map a material names taken as loaded; then releases the
// scene. True when the scene was read and its export written.
bool runExportInput(const uint8_t* data, size_t size);

// The map reader of `format` on the bytes; returns the reader's result (1 or 0).
int runMapInput(MapFormat format, const uint8_t* data, size_t size);
