// Files for the tests and the benchmarks: whole files read into memory, and the real
// scenes of the shared folder and of the installed assimp test models.
#pragma once
#include <cstdint>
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

// The work a test can count instead of timing it: bytes this process has read through
// read calls so far (/proc/self/io's rchar; 0 where the system does not say), and page
// faults so far of this process (RUSAGE_SELF) or of its ended children (RUSAGE_CHILDREN):
// every page of a mapping first touched costs one.
uint64_t bytesReadByProcess();
long pageFaults(int who);
