// Whole frames of the bundled demo scene in each render mode, through the same
// headless start-up as the offline renderer (its own maps, found beside the
// scene), at 640 x 480 in 32 bits, seen through the scene's first camera.
// Each run also times a memcpy of the frame buffer, the memory-bandwidth floor,
// and reports the frame's cost as a multiple of it (x_memcpy).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/loop.h"
#include "app/startup.h"
#include "image/image.h"
#include "render/faces.h"
#include "render/render.h"
#include "render/screen.h"
#include "render/state.h"
#include "scene/reader.h"
#include "scene/scene.h"
#include "video/present.h"

namespace {

std::string demoScene()
{
    std::string file = __FILE__;
    return file.substr(0, file.find_last_of('/')) + "/../demo/demo.3ds";
}

// Loads the demo and prepares every resource once; the modes then only rebuild
// the face list, as F1 to F4 do in the player.
void prepareDemo()
{
    static bool prepared = false;
    if (prepared) return;
    const std::string scene = demoScene();
    frameSettings.screen = ScreenMode{0, 640, 480, 640 * 4, 32};
    // The loading messages go to /dev/null; the benchmark's table keeps stdout.
    std::fflush(stdout);
    const int savedOut = dup(STDOUT_FILENO);
    const int nullOut = open("/dev/null", O_WRONLY);
    if (nullOut >= 0) dup2(nullOut, STDOUT_FILENO);
    loadScene(scene.c_str());
    setSceneDirectory(scene.c_str());
    prepareResourcesHeadless(frameSettings);
    std::fflush(stdout);
    if (savedOut >= 0) dup2(savedOut, STDOUT_FILENO);
    if (nullOut >= 0) close(nullOut);
    if (savedOut >= 0) close(savedOut);
    cameraIndex = cameraCount > 0 ? 0 : -1;
    prepared = true;
}

double memcpyNanoseconds()
{
    const size_t pixels = static_cast<size_t>(frameSettings.screen.width) * frameSettings.screen.height;
    std::vector<uint32_t> source(pixels, 0x00808080), target(pixels);
    double best = 1e30;
    for (int rep = 0; rep < 200; ++rep) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(target.data(), source.data(), pixels * 4);
        benchmark::ClobberMemory();
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        if (ns < best) best = ns;
    }
    benchmark::DoNotOptimize(target.data());
    return best;
}

void BM_DemoFrame(benchmark::State& state)
{
    prepareDemo();
    frameSettings.mode = static_cast<int32_t>(state.range(0));
    buildRenderFaces();
    std::vector<uint8_t> display(static_cast<size_t>(frameSettings.screen.bytesPerLine) * frameSettings.screen.height);
    const double copyNs = memcpyNanoseconds();

    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        drawFrame(frameSettings);
        presentToMemory(display.data());
        finishFrame();
        // The animation advances as the timer would, one frame per frame.
        float f = currentFrame.load() + 1.0f;
        if (f > endFrame) f -= endFrame;
        currentFrame = f;
    }
    const double frameNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() /
                           static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x_memcpy"] = frameNs / copyNs;
    state.counters["visible"] = visibleFaceCount;
}

BENCHMARK(BM_DemoFrame)->ArgName("mode")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
