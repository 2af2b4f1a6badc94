/*
 * Finds test scenes on disk, loads files whole and reads two running counters from the system.
 * realScenes lists paths without opening the files; readFileBytes turns such a path into bytes.
 * The counters are cumulative, so the cost of a step is the difference between two calls.
 */
#include "support/files.h"

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

Bytes readFileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A failed open leaves the stream at its end at once, giving an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

bool hasSceneExtension(const fs::path& path)
{
    std::string extension = path.extension().string();
    // Taking unsigned char keeps bytes above 127 from reaching tolower as negative values, which
    // is undefined.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".3ds";
}

}  // namespace

std::vector<RealScene> realScenes()
{
    const std::pair<std::string, fs::path> folders[] = {
        {"scenes/", fs::path(VORANTIX_SHARED_DIR) / "scenes"},
        {"assimp/", "/usr/share/assimp/models/3DS"},
    };
    std::vector<RealScene> scenes;
    for (const auto& [prefix, folder] : folders) {
        std::error_code error;
        if (!fs::is_directory(folder, error)) continue;
        // A failed open or step ends this folder's walk, keeping scenes already found.
        for (fs::recursive_directory_iterator it(folder, error), end; it != end && !error; it.increment(error))
            if (it->is_regular_file() && hasSceneExtension(it->path()))
                scenes.push_back({prefix + fs::relative(it->path(), folder).string(), it->path()});
    }
    // Directory order is unspecified; sorting puts "assimp/" names before "scenes/" ones.
    std::sort(scenes.begin(), scenes.end(), [](const RealScene& a, const RealScene& b) { return a.name < b.name; });
    return scenes;
}

uint64_t bytesReadByProcess()
{
    std::FILE* io = std::fopen("/proc/self/io", "r");
    if (!io) return 0;
    unsigned long long bytes = 0;
    // Matches because rchar is the file's first line.
    if (std::fscanf(io, "rchar: %llu", &bytes) != 1) bytes = 0;
    std::fclose(io);
    return bytes;
}

long pageFaults(int who)
{
    rusage usage;
    getrusage(who, &usage);
    // Minor faults need no disk read, major ones do.
    return usage.ru_minflt + usage.ru_majflt;
}
