// Loading speed of the scene reader: the largest shared scene, and one generated object
// of 65,535 faces, from memory and from a file. The reader's messages go to /dev/null
// while it runs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scene/reader.h"
#include "scene/scene.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The shared scenes sit beside the project: <project>/../shared/scenes.
static fs::path sharedScenes()
{
    return fs::path(__FILE__).parent_path().parent_path() / ".." / "shared" / "scenes";
}

static Bytes largestSharedScene()
{
    fs::path largest;
    uintmax_t largestSize = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(sharedScenes(), error))
        if (entry.path().extension() == ".3ds" && entry.file_size() > largestSize) {
            largest = entry.path();
            largestSize = entry.file_size();
        }
    std::ifstream in(largest, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

static void put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

static void put32(Bytes& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

static void putFloat(Bytes& b, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    put32(b, bits);
}

// Appends a chunk header now and fills its length in when the chunk is closed.
static size_t openChunk(Bytes& b, uint16_t id)
{
    size_t start = b.size();
    put16(b, id);
    put32(b, 0);
    return start;
}

static void closeChunk(Bytes& b, size_t start)
{
    uint32_t length = uint32_t(b.size() - start);
    for (int i = 0; i < 4; ++i)
        b[start + 2 + i] = uint8_t(length >> (8 * i));
}

// One material and one object: 65,535 vertices with mapping coordinates, 65,535 faces all
// of that material, and a local frame.
static Bytes generatedObject()
{
    const uint32_t count = 65535;
    Bytes b;
    size_t main = openChunk(b, 0x4D4D);
    size_t editor = openChunk(b, 0x3D3D);
    size_t material = openChunk(b, 0xAFFF);
    size_t name = openChunk(b, 0xA000);
    for (char c : std::string("stone"))
        b.push_back(uint8_t(c));
    b.push_back(0);
    closeChunk(b, name);
    closeChunk(b, material);

    size_t object = openChunk(b, 0x4000);
    for (char c : std::string("big"))
        b.push_back(uint8_t(c));
    b.push_back(0);
    size_t mesh = openChunk(b, 0x4100);
    size_t vertices = openChunk(b, 0x4110);
    put16(b, count);
    for (uint32_t i = 0; i < count; ++i) {
        putFloat(b, float(i % 256));
        putFloat(b, float(i / 256));
        putFloat(b, float(i % 7));
    }
    closeChunk(b, vertices);
    size_t mappings = openChunk(b, 0x4140);
    put16(b, count);
    for (uint32_t i = 0; i < count; ++i) {
        putFloat(b, float(i % 256) / 255.0f);
        putFloat(b, float(i / 256) / 255.0f);
    }
    closeChunk(b, mappings);
    size_t faces = openChunk(b, 0x4120);
    put16(b, count);
    for (uint32_t i = 0; i < count; ++i) {
        put16(b, i);
        put16(b, (i + 1) % count);
        put16(b, (i + 256) % count);
        put16(b, 0);
    }
    size_t faceMaterial = openChunk(b, 0x4130);
    for (char c : std::string("stone"))
        b.push_back(uint8_t(c));
    b.push_back(0);
    put16(b, count);
    for (uint32_t i = 0; i < count; ++i)
        put16(b, i);
    closeChunk(b, faceMaterial);
    closeChunk(b, faces);
    size_t matrix = openChunk(b, 0x4160);
    for (float f : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 10.0f, 20.0f, 30.0f})
        putFloat(b, f);
    closeChunk(b, matrix);
    closeChunk(b, mesh);
    closeChunk(b, object);
    closeChunk(b, editor);
    closeChunk(b, main);
    return b;
}

// Loads `file` once per iteration: from memory, or with `path` set, from that file (which
// holds the same bytes) through loadScene, opening and mapping it each time.
static void loadRepeatedly(benchmark::State& state, const Bytes& file, const char* path = nullptr)
{
    if (file.empty()) {
        state.SkipWithError("no scene file");
        return;
    }
    std::fflush(stdout);
    int savedStdout = dup(1);
    int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);

    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (path) {
            loadScene(path);
        } else {
            bool isScene = loadSceneFromMemory(file.data(), file.size());
            benchmark::DoNotOptimize(isScene);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        releaseScene();
        state.ResumeTiming();
    }

    std::fflush(stdout);
    dup2(savedStdout, 1);
    close(devNull);
    close(savedStdout);
    state.counters["MB/s"] = double(file.size()) * double(state.iterations()) / 1e6 / seconds;
    state.counters["bytes"] = double(file.size());
}

static void BM_LoadLargestSharedScene(benchmark::State& state)
{
    static const Bytes file = largestSharedScene();
    loadRepeatedly(state, file);
}
BENCHMARK(BM_LoadLargestSharedScene)->Unit(benchmark::kMicrosecond);

static void BM_LoadGeneratedObject65535Faces(benchmark::State& state)
{
    static const Bytes file = generatedObject();
    loadRepeatedly(state, file);
}
BENCHMARK(BM_LoadGeneratedObject65535Faces)->Unit(benchmark::kMicrosecond);

// The same object from a file in the page cache: what opening and mapping add.
static void BM_LoadFileGeneratedObject65535Faces(benchmark::State& state)
{
    static const Bytes file = generatedObject();
    std::string path = (fs::temp_directory_path() / ("bench-load-" + std::to_string(getpid()) + ".3ds")).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    loadRepeatedly(state, file, path.c_str());
    fs::remove(path);
}
BENCHMARK(BM_LoadFileGeneratedObject65535Faces)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
