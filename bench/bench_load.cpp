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

static fs::path largestSharedScenePath()
{
    fs::path largest;
    uintmax_t largestSize = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(sharedScenes(), error))
        if (entry.path().extension() == ".3ds" && entry.file_size() > largestSize) {
            largest = entry.path();
            largestSize = entry.file_size();
        }
    return largest;
}

static Bytes largestSharedScene()
{
    std::ifstream in(largestSharedScenePath(), std::ios::binary);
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
    std::printf("\ncold loads of %s (%ju bytes), fresh process each, medians of 15:\n",
                path.filename().c_str(), size);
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
