/*
 * Reads files whole and collects .3ds scenes from two fixed roots. realScenes puts its root's
 * prefix before each relative path, then sorts by that name, because directory iteration has no
 * set order.
 */
#include "support/files.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

Bytes readFileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators pass every byte through unchanged, whitespace included; a stream
    // that failed to open yields none.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

static bool hasSceneExtension(const fs::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".3ds";
}

std::vector<RealScene> realScenes()
{
    const std::pair<std::string, fs::path> folders[] = {
        {"scenes/", fs::path(VORANTIX_SHARED_DIR) / "scenes"},
        {"assimp/", "/usr/share/assimp/models/3DS"},
    };
    std::vector<RealScene> scenes;
    for (const auto& [prefix, folder] : folders) {
        std::error_code error;
        // With the error_code, a missing folder tests false instead of throwing.
        if (!fs::is_directory(folder, error)) continue;
        for (fs::recursive_directory_iterator it(folder, error), end; it != end && !error; it.increment(error))
            if (it->is_regular_file() && hasSceneExtension(it->path()))
                scenes.push_back({prefix + fs::relative(it->path(), folder).string(), it->path()});
    }
    std::sort(scenes.begin(), scenes.end(), [](const RealScene& a, const RealScene& b) { return a.name < b.name; });
    return scenes;
}
