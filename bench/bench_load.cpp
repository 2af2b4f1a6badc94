// Loading speed of the scene reader's core: the largest shared scene, and one generated
// object of 65,535 faces, loaded again and again from memory (warm: the tables and
// blocks of the load before are reused), and the object again through loadScene from
// a file in the page cache (opening and mapping it each time).
//
// Then the cold load the player makes, once, at start-up: loadScene on the file in a
// fresh process (this program started again for that one load, so the heap, the tables
// and every page the load writes are new), with the file's pages in the page cache and
// with them dropped first (the child checks that none is left). Both files are loaded;
// each figure is the median of 21 processes, with the page faults the load takes. When
// lib3ds is installed, the same files are loaded by lib3ds_file_load in fresh processes
// too, interleaved with ours, as a comparison. The reader's messages go to /dev/null
// while it runs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#ifdef VORANTIX_LIB3DS
#include <lib3ds/file.h>
#endif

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

namespace {

// The largest scene of the shared folder; empty when there is none.
fs::path largestSharedScenePath()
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

Bytes largestSharedScene()
{
    return readFileBytes(largestSharedScenePath());
}

// One material and one object: 65,535 vertices with mapping coordinates, 65,535 faces all
// of that material, and a local frame.
Bytes generatedObject()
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
void loadRepeatedly(benchmark::State& state, const Bytes& file, const char* path = nullptr)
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

void BM_LoadLargestSharedScene(benchmark::State& state)
{
    static const Bytes file = largestSharedScene();
    loadRepeatedly(state, file);
}
BENCHMARK(BM_LoadLargestSharedScene)->Unit(benchmark::kMicrosecond);

void BM_LoadGeneratedObject65535Faces(benchmark::State& state)
{
    static const Bytes file = generatedObject();
    loadRepeatedly(state, file);
}
BENCHMARK(BM_LoadGeneratedObject65535Faces)->Unit(benchmark::kMicrosecond);

// The generated object written to a file of its own in the temporary folder.
fs::path writeGeneratedObject()
{
    const Bytes file = generatedObject();
    fs::path path = fs::temp_directory_path() / ("bench-load-" + std::to_string(getpid()) + ".3ds");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return path;
}

// The same object from a file in the page cache: what opening and mapping add.
void BM_LoadFileGeneratedObject65535Faces(benchmark::State& state)
{
    static const Bytes file = generatedObject();
    const fs::path path = writeGeneratedObject();
    loadRepeatedly(state, file, path.c_str());
    fs::remove(path);
}
BENCHMARK(BM_LoadFileGeneratedObject65535Faces)->Unit(benchmark::kMicrosecond);

// ---- Cold loads ------------------------------------------------------------------

long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Pages of the file at `path` in the page cache, or -1 when it cannot be told.
long residentPages(const char* path)
{
    const int fd = open(path, O_RDONLY);
    if (fd < 0) return -1;
    const off_t size = lseek(fd, 0, SEEK_END);
    long resident = -1;
    void* map = size > 0 ? mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (map != MAP_FAILED) {
        const size_t pages = (size_t(size) + 4095) / 4096;
        std::vector<unsigned char> in(pages);
        if (mincore(map, size_t(size), in.data()) == 0)
            resident = long(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
        munmap(map, size_t(size));
    }
    close(fd);
    return resident;
}

// The child's part: one load of `path`, by loadScene or (with `lib3ds`) by
// lib3ds_file_load, optionally with the file's pages dropped from the page cache
// first; prints the seconds, the page faults of the load and the file's pages that
// were in the page cache when it started.
int coldLoadChild(const char* path, bool drop, bool lib3ds)
{
    if (drop) {
        const int fd = open(path, O_RDONLY);
        if (fd >= 0) {
            posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            close(fd);
        }
    }
    const long resident = residentPages(path);
    std::fflush(stdout);
    const int savedStdout = dup(1);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    const long faults = pageFaults();
    const auto start = std::chrono::steady_clock::now();
    if (!lib3ds) {
        loadScene(path);
    } else {
#ifdef VORANTIX_LIB3DS
        Lib3dsFile* file = lib3ds_file_load(path);
        benchmark::DoNotOptimize(file);
#endif
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long taken = pageFaults() - faults;
    std::fflush(stdout);
    dup2(savedStdout, 1);
    close(devNull);
    std::printf("%.9f %ld %ld\n", seconds, taken, resident);
    return 0;
}

struct ColdRuns {
    std::vector<double> seconds;
    std::vector<long> faults;
    std::vector<long> resident;
};

template <typename T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool runColdChild(const std::string& self, const fs::path& path, bool drop, bool lib3ds, ColdRuns& runs)
{
    const std::string command =
        "'" + self + "' --cold-load '" + path.string() + "'" + (drop ? " --drop" : "") + (lib3ds ? " --lib3ds" : "");
    FILE* child = popen(command.c_str(), "r");
    if (!child) return false;
    double s = 0;
    long f = 0, r = 0;
    const bool read = std::fscanf(child, "%lf %ld %ld", &s, &f, &r) == 3;
    pclose(child);
    if (!read) return false;
    runs.seconds.push_back(s);
    runs.faults.push_back(f);
    runs.resident.push_back(r);
    return true;
}

void printColdRuns(const char* who, const ColdRuns& runs, uintmax_t size)
{
    if (runs.seconds.empty()) return;
    const double seconds = median(runs.seconds);
    std::printf("    %-9s %8.3f ms %8.1f MB/s %6ld page faults  (%ld file pages cached before)\n", who, seconds * 1e3,
                double(size) / 1e6 / seconds, median(runs.faults), median(runs.resident));
}

void coldLoads(const std::string& self, const fs::path& path, const std::string& label)
{
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    if (error || size == 0) return;
#ifdef VORANTIX_LIB3DS
    const bool withLib3ds = true;
#else
    const bool withLib3ds = false;
#endif
    constexpr int runCount = 21;
    std::printf("\ncold loads of %s (%ju bytes, %ju pages), a fresh process each, medians of %d%s:\n", label.c_str(),
                size, (size + 4095) / 4096, runCount,
                withLib3ds ? ", vorantix and lib3ds interleaved" : " (lib3ds not installed: no comparison)");
    for (bool drop : {false, true}) {
        ColdRuns ours, theirs;
        for (int run = 0; run < runCount; ++run) {
            if (!runColdChild(self, path, drop, false, ours)) return;
            if (withLib3ds && !runColdChild(self, path, drop, true, theirs)) return;
        }
        std::printf("  %s\n", drop ? "file pages dropped first:" : "file in the page cache:");
        printColdRuns("vorantix", ours, size);
        printColdRuns("lib3ds", theirs, size);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--cold-load") == 0) {
        bool drop = false, lib3ds = false;
        for (int a = 3; a < argc; ++a) {
            drop = drop || std::strcmp(argv[a], "--drop") == 0;
            lib3ds = lib3ds || std::strcmp(argv[a], "--lib3ds") == 0;
        }
        return coldLoadChild(argv[2], drop, lib3ds);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 0;
    self[length] = '\0';
    const fs::path shared = largestSharedScenePath();
    if (!shared.empty()) coldLoads(self, shared, shared.filename().string());
    const fs::path generated = writeGeneratedObject();
    coldLoads(self, generated, "the generated object of 65,535 faces");
    fs::remove(generated);
    return 0;
}
