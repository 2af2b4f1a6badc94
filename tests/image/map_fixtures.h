// Test helpers for the map readers: temporary directories, files, ImageMagick and
// map images on the heap (the byte writers are support/chunk_builder.h's).
// Header-only so that the app tests can use it as well.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "image/mapimage.h"
#include "support/chunk_builder.h"
#include "support/files.h"

// A fresh directory under the system's temporary directory, removed with its content.
struct TempDir {
    std::string path;
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorantix-maps-XXXXXX").string();
        path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Changes the current directory for the life of the value.
struct ScopedDirectory {
    std::filesystem::path previous;
    explicit ScopedDirectory(const std::string& path) : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~ScopedDirectory() { std::filesystem::current_path(previous); }
};

inline void writeFile(const std::string& path, const Bytes& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void writeText(const std::string& path, const std::string& text)
{
    writeFile(path, Bytes(text.begin(), text.end()));
}

inline bool haveImageMagick()
{
    static const bool present = std::system("convert -version >/dev/null 2>&1") == 0;
    return present;
}

// Runs `command` through the shell; true when it exits with status 0.
inline bool run(const std::string& command)
{
    return std::system(("( " + command + " ) >/dev/null 2>&1").c_str()) == 0;
}

// MapImages are 256 KiB: keep them on the heap, filled with a marker so that a
// reader that claims success without writing every pixel shows.
inline std::unique_ptr<MapImage> newMap(uint32_t fill = 0xDEADBEEF)
{
    auto map = std::make_unique<MapImage>();
    for (uint32_t& p : map->pixels) p = fill;
    return map;
}

inline uint32_t at(const MapImage& map, int row, int column)
{
    return map.pixels[row * mapSize + column];
}

// The map the shared resampling rule makes of a picture given top row first as
// 0x00RRGGBB pixels. `storedBottomUp` says whether the file stores its rows bottom
// row first; `flipped` is the reader's row rule for the format.
inline std::vector<uint32_t> expectedMap(const std::vector<uint32_t>& picture, int width, int height,
                                         bool storedBottomUp, bool flipped)
{
    std::vector<uint32_t> map(mapPixels);
    for (int r = 0; r < mapSize; r++) {
        int j = flipped ? 255 - r : r;
        int stored = j * height / 256;
        int pictureRow = storedBottomUp ? height - 1 - stored : stored;
        for (int c = 0; c < mapSize; c++) map[r * mapSize + c] = picture[pictureRow * width + c * width / 256];
    }
    return map;
}

// Counts the pixels where `map` differs from `expected` and reports the first one.
inline ::testing::AssertionResult sameMap(const MapImage& map, const std::vector<uint32_t>& expected)
{
    int differences = 0;
    int first = -1;
    for (int i = 0; i < mapPixels; i++)
        if (map.pixels[i] != expected[i] && differences++ == 0) first = i;
    if (differences == 0) return ::testing::AssertionSuccess();
    char text[160];
    std::snprintf(text, sizeof text, "%d pixels differ; first at row %d column %d: 0x%08X, expected 0x%08X",
                  differences, first / mapSize, first % mapSize, map.pixels[first], expected[first]);
    return ::testing::AssertionFailure() << text;
}
