/*
 * Loads the regular files directly inside one target's folder, without descending into subfolders,
 * and sorts them by name.
 */
#include "support/regress_inputs.h"

#include <algorithm>
#include <filesystem>

#include "support/files.h"

std::vector<std::pair<std::string, Bytes>> regressionInputs(const std::string& target)
{
    std::vector<std::pair<std::string, Bytes>> inputs;
    std::filesystem::path folder = std::filesystem::path(VORANTIX_SOURCE_DIR) / "tests/regress" / target;
    std::error_code error;
    // Given the error_code, a folder that cannot be opened yields an end iterator, so the result
    // is empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file()) continue;
        inputs.emplace_back(entry.path().filename().string(), readFileBytes(entry.path()));
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}
