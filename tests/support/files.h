// Files for the tests and the benchmarks: whole files read into memory, and the real
// scenes of the shared folder and of the installed assimp test models.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "support/chunk_builder.h"

// The whole file; empty when it cannot be read.
Bytes readFileBytes(const std::filesystem::path& path);

struct RealScene {
    std::string name;  // "scenes/" or "assimp/", then the path below that folder
    std::filesystem::path path;
};
// Every regular .3ds file (any case of the extension) below the shared scene folder
// (<project>/../shared/scenes, support/shared_scenes.h) and the assimp models' 3DS
// folder, in name order; an absent folder adds nothing.
std::vector<RealScene> realScenes();
