// Loading speed of the scene reader's core: the largest shared scene, and one generated
// object of 65,535 faces. The reader's messages go to /dev/null while it runs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "scene/reader.h"
#include "scene/scene.h"
#include "support/chunk_builder.h"
#include "support/files.h"

// The largest scene of the shared folder; empty when there is none.
static Bytes largestSharedScene()
{
    std::filesystem::path largest;
    uintmax_t largestSize = 0;
    for (const RealScene& scene : realScenes()) {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(scene.path, error);
        if (scene.name.starts_with("scenes/") && !error && size > largestSize) {
            largest = scene.path;
            largestSize = size;
        }
    }
    return largestSize > 0 ? readFileBytes(largest) : Bytes();
}

// One material and one object: 65,535 vertices with mapping coordinates, 65,535 faces all
// of that material, and a local frame.
static Bytes generatedObject()
{
    const uint32_t count = 65535;
    Bytes vertices, mappings, corners, faceMaterials;
    putLe16(vertices, count);
    putLe16(mappings, count);
    putLe16(corners, count);
    append(faceMaterials, cstr("stone"));
    putLe16(faceMaterials, count);
    for (uint32_t i = 0; i < count; ++i) {
        putF32(vertices, float(i % 256));
        putF32(vertices, float(i / 256));
        putF32(vertices, float(i % 7));
        putF32(mappings, float(i % 256) / 255.0f);
        putF32(mappings, float(i / 256) / 255.0f);
        putLe16(corners, i);
        putLe16(corners, (i + 1) % count);
        putLe16(corners, (i + 256) % count);
        putLe16(corners, 0);
        putLe16(faceMaterials, i);
    }
    return chunk(0x4D4D,
                 {chunk(0x3D3D,
                        {chunk(0xAFFF, {chunk(0xA000, {cstr("stone")})}),
                         chunk(0x4000,
                               {cstr("big"),
                                chunk(0x4100, {chunk(0x4110, {vertices}), chunk(0x4140, {mappings}),
                                               chunk(0x4120, {corners, chunk(0x4130, {faceMaterials})}),
                                               chunk(0x4160, {f32s({1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30})})})})})});
}

static void loadRepeatedly(benchmark::State& state, const Bytes& file)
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
        bool isScene = loadSceneFromMemory(file.data(), file.size());
        benchmark::DoNotOptimize(isScene);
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

BENCHMARK_MAIN();
