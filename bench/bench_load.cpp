// Loading speed of the scene reader's core: the largest shared scene, and one generated
// object of 65,535 faces, loaded again and again from memory (warm), and the object
// again through loadScene from a file in the page cache (opening and mapping it each
// time). Then the cold load the player makes: loadScene on the file in a fresh process
// (this program started again for one load), with the file's pages in the page
// cache and with them dropped first; medians of several processes, with the
// page faults each load takes. The reader's messages go to /dev/null while it runs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scene/reader.h"
#include "scene/scene.h"
#include "support/chunk_builder.h"
#include "support/files.h"

namespace fs = std::filesystem;

// The largest scene of the shared folder; empty when there is none.
static fs::path largestSharedScenePath()
{
    fs::path largest;
    uintmax_t largestSize = 0;
    for (const RealScene& scene : realScenes()) {
        std::error_code error;
        const uintmax_t size = fs::file_size(scene.path, error);
        if (scene.name.starts_with("scenes/") && !error && size > largestSize) {
            largest = scene.path;
            largestSize = size;
        }
    }
    return largest;
}

static Bytes largestSharedScene()
{
    return readFileBytes(largestSharedScenePath());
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
    return chunk(
        0x4D4D,
        {chunk(0x3D3D,
               {chunk(0xAFFF, {chunk(0xA000, {cstr("stone")})}),
                chunk(0x4000, {cstr("big"),
                               chunk(0x4100, {chunk(0x4110, {vertices}), chunk(0x4140, {mappings}),
                                              chunk(0x4120, {corners, chunk(0x4130, {faceMaterials})}),
                                              chunk(0x4160, {f32s({1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30})})})})})});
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

// ---- Cold loads ------------------------------------------------------------------

static long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// The child's part: one loadScene of `path`, optionally with the file's pages
// dropped from the page cache first; prints seconds and page faults.
static int coldLoadChild(const char* path, bool drop)
{
    if (drop) {
        const int fd = open(path, O_RDONLY);
        if (fd >= 0) {
            posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            close(fd);
        }
    }
    std::fflush(stdout);
    const int savedStdout = dup(1);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    const long faults = minorFaults();
    const auto start = std::chrono::steady_clock::now();
    loadScene(path);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long taken = minorFaults() - faults;
    std::fflush(stdout);
    dup2(savedStdout, 1);
    close(devNull);
    std::printf("%.9f %ld\n", seconds, taken);
    return 0;
}

static void coldLoads(const fs::path& path)
{
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    if (error || size == 0) return;
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return;
    self[length] = '\0';
    std::printf("\ncold loads of %s (%ju bytes), fresh process each, medians of 15:\n", path.filename().c_str(), size);
    for (bool drop : {false, true}) {
        std::vector<double> seconds;
        std::vector<long> faults;
        for (int run = 0; run < 15; ++run) {
            const std::string command =
                "'" + std::string(self) + "' --cold-load '" + path.string() + "'" + (drop ? " --drop" : "");
            FILE* child = popen(command.c_str(), "r");
            if (!child) return;
            double s = 0;
            long f = 0;
            if (std::fscanf(child, "%lf %ld", &s, &f) == 2) {
                seconds.push_back(s);
                faults.push_back(f);
            }
            pclose(child);
        }
        if (seconds.empty()) return;
        std::sort(seconds.begin(), seconds.end());
        std::sort(faults.begin(), faults.end());
        const double median = seconds[seconds.size() / 2];
        std::printf("  %-28s %8.3f ms %8.1f MB/s %6ld page faults\n",
                    drop ? "file pages dropped first:" : "file in the page cache:", median * 1e3,
                    static_cast<double>(size) / 1e6 / median, faults[faults.size() / 2]);
    }
}

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--cold-load") == 0)
        return coldLoadChild(argv[2], argc >= 4 && std::strcmp(argv[3], "--drop") == 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    coldLoads(largestSharedScenePath());
    return 0;
}
