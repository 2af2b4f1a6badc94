// Span fillers on a full-screen 640 x 480 quad that recedes from left to right
// (z 100 to 300, the maps tiled several times), in ns per pixel, beside a
// memcpy of the frame buffer as the memory-bandwidth floor.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/frame.h"
#include "image/mapimage.h"
#include "render/fill.h"
#include "render/render.h"
#include "video/screen.h"

namespace {

constexpr int32_t width = 640;
constexpr int32_t height = 480;
constexpr double pixels = static_cast<double>(width) * height;

std::vector<uint32_t> frame(static_cast<size_t>(width) * height);
std::vector<uint32_t> depth(static_cast<size_t>(width) * height);
std::vector<uint32_t> copyTarget(static_cast<size_t>(width) * height);
MapImage texture, environment, bump;

void prepareScreen(bool depthTest)
{
    screenMode.width = width;
    screenMode.height = height;
    FrameBuffer = frame.data();
    DepthBuffer = depth.data();
    zBuffer = depthTest ? 1 : 0;
    uint32_t seed = 12345;
    for (int i = 0; i < mapPixels; ++i) {
        seed = seed * 1664525u + 1013904223u;
        texture.pixels[i] = seed >> 8;
        environment.pixels[i] = (seed >> 4) & 0x00FFFFFF;
        bump.pixels[i] = (seed >> 16) & 0x0303;
    }
}

WorkVertex corner(float x, float y, double z, float u, float v, float reflU, float reflV)
{
    WorkVertex w{};
    w.camZ = z;
    w.screenX = x;
    w.screenY = y;
    w.screenXi = static_cast<int32_t>(x);
    w.screenYi = static_cast<int32_t>(y);
    w.texU = u;
    w.texV = v;
    w.reflU = reflU;
    w.reflV = reflV;
    return w;
}

// The fillers rewrite the corners, so every call starts from a fresh copy.
int32_t setQuad()
{
    workPolygon[0] = corner(0, 0, 100, 0, 0, 20, 30);
    workPolygon[1] = corner(0, height, 100, 0, 1024, 230, 40);
    workPolygon[2] = corner(width, height, 300, 1536, 1024, 220, 240);
    workPolygon[3] = corner(width, 0, 300, 1536, 0, 30, 210);
    workVertexCount = 4;
    return 4;
}

void reportPerPixel(benchmark::State& state)
{
    state.counters["ns_per_pixel"] = benchmark::Counter(pixels * static_cast<double>(state.iterations()) * 1e-9,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

constexpr int fillFlatKind = 0, fillTextureKind = 1, fillTextureEnvironmentKind = 2,
              fillColourEnvironmentKind = 3, fillBumpEnvironmentKind = 4;

// range(0): which filler; range(1): 1 with depth buffer; range(2): transparency.
void BM_Fill(benchmark::State& state)
{
    const int filler = static_cast<int>(state.range(0));
    prepareScreen(state.range(1) != 0);
    RenderFace face{};
    face.colour = 0x00406080;
    face.transparency = static_cast<uint8_t>(state.range(2));
    for (auto _ : state) {
        if (zBuffer) std::fill(depth.begin(), depth.end(), depthClearValue);
        const int32_t n = setQuad();
        switch (filler) {
        case fillFlatKind: fillFlat(face, n); break;
        case fillTextureKind: fillTexture(face, n, &texture); break;
        case fillTextureEnvironmentKind: fillTextureEnvironment(face, n, &texture, &environment); break;
        case fillColourEnvironmentKind: fillColourEnvironment(face, n, &environment); break;
        default: fillBumpEnvironment(face, n, &texture, &environment, &bump); break;
        }
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    reportPerPixel(state);
}

void fillArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"filler", "depth", "transparent"});
    for (int filler = 0; filler < 5; ++filler) {
        b->Args({filler, 0, 0});
        b->Args({filler, 1, 0});
        b->Args({filler, 0, 1});
    }
}
BENCHMARK(BM_Fill)->Apply(fillArguments);

// The depth-buffer clear is part of the depth runs above; its cost alone.
void BM_DepthClear(benchmark::State& state)
{
    for (auto _ : state) {
        std::fill(depth.begin(), depth.end(), depthClearValue);
        benchmark::ClobberMemory();
    }
    reportPerPixel(state);
}
BENCHMARK(BM_DepthClear);

void BM_FrameCopy(benchmark::State& state)
{
    for (auto _ : state) {
        std::memcpy(copyTarget.data(), frame.data(), frame.size() * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
    reportPerPixel(state);
}
BENCHMARK(BM_FrameCopy);

} // namespace

BENCHMARK_MAIN();
