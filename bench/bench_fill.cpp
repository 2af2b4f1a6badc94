// Span fillers on a full-screen 640 x 480 quad that recedes from left to right
// (z 100 to 300, the maps tiled several times), in ns per pixel, beside a
// memcpy of the frame buffer as the memory-bandwidth floor. The Gouraud textured
// filler is meant to stay within 1.5 times the texture filler's time per pixel.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "image/mapimage.h"
#include "render/fill.h"
#include "render/lighting.h"
#include "render/render.h"
#include "render/screen.h"
#include "render/state.h"
#include "render/target.h"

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
    frameSettings.screen.width = width;
    frameSettings.screen.height = height;
    FrameBuffer = frame.data();
    DepthBuffer = depth.data();
    frameSettings.zBuffer = depthTest ? 1 : 0;
    uint32_t seed = 12345;
    for (int i = 0; i < mapPixels; ++i) {
        seed = seed * 1664525u + 1013904223u;
        texture.pixels[i] = seed >> 8;
        environment.pixels[i] = (seed >> 4) & 0x00FFFFFF;
        bump.pixels[i] = (seed >> 16) & 0x0303;
    }
}

// A working-polygon corner as a frame prepares it: 1/z and the coordinates over z.
WorkVertex corner(float x, float y, double z, float u, float v, float reflU, float reflV)
{
    WorkVertex w{};
    w.screenX = x;
    w.screenY = y;
    w.screenXi = static_cast<int32_t>(x);
    w.screenYi = static_cast<int32_t>(y);
    w.invZ = 1.0 / z;
    w.texU = overZ(u, w.invZ);
    w.texV = overZ(v, w.invZ);
    w.reflU = overZ(reflU, w.invZ);
    w.reflV = overZ(reflV, w.invZ);
    return w;
}

// The fillers rewrite the corners, so every call starts from a fresh copy.
int32_t setQuad()
{
    wholeFrame.polygon[0] = corner(0, 0, 100, 0, 0, 20, 30);
    wholeFrame.polygon[1] = corner(0, height, 100, 0, 1024, 230, 40);
    wholeFrame.polygon[2] = corner(width, height, 300, 1536, 1024, 220, 240);
    wholeFrame.polygon[3] = corner(width, 0, 300, 1536, 0, 30, 210);
    wholeFrame.cornerCount = 4;
    return 4;
}

// Time per pixel, shown with its SI prefix (ns, ps).
void reportPerPixel(benchmark::State& state)
{
    state.counters["per_pixel"] = benchmark::Counter(pixels * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

enum Filler { flat, textureFiller, textureEnvironment, colourEnvironment, bumpEnvironment, gouraud, gouraudTexture };

// Lit corner colours over z for the quad's corners: red, green, blue and white.
void litQuad(LitCorner* colours)
{
    const double rgb[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int k = 0; k < 4; ++k) {
        const double invZ = wholeFrame.polygon[k].invZ;
        colours[k] = LitCorner{rgb[k][0] * invZ, rgb[k][1] * invZ, rgb[k][2] * invZ};
    }
}

void runFiller(Filler filler, const RenderFace& face)
{
    const int32_t n = setQuad();
    LitCorner colours[4];
    litQuad(colours);
    switch (filler) {
    case flat: fillFlat(wholeFrame, face, n); break;
    case textureFiller: fillTexture(wholeFrame, face, n, &texture); break;
    case textureEnvironment: fillTextureEnvironment(wholeFrame, face, n, &texture, &environment); break;
    case colourEnvironment: fillColourEnvironment(wholeFrame, face, n, &environment); break;
    case bumpEnvironment: fillBumpEnvironment(wholeFrame, face, n, &texture, &environment, &bump); break;
    case gouraud: fillGouraud(wholeFrame, face, n, nullptr, colours); break;
    case gouraudTexture: fillGouraud(wholeFrame, face, n, &texture, colours); break;
    }
}

// One filler over the full screen; with the depth buffer, its clear is included
// (BM_DepthClear shows that part alone).
void fillScreen(benchmark::State& state, Filler filler, bool depthTest, uint8_t transparency)
{
    prepareScreen(depthTest);
    RenderFace face{};
    face.colour = 0x00406080;
    face.transparency = transparency;
    for (auto _ : state) {
        if (depthTest) std::fill(depth.begin(), depth.end(), depthClearValue);
        runFiller(filler, face);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    reportPerPixel(state);
}

void BM_DepthClear(benchmark::State& state)
{
    for (auto _ : state) {
        std::fill(depth.begin(), depth.end(), depthClearValue);
        benchmark::ClobberMemory();
    }
    reportPerPixel(state);
}
BENCHMARK(BM_DepthClear);

// The memory-bandwidth floor: one copy of the frame buffer.
void BM_FrameCopy(benchmark::State& state)
{
    for (auto _ : state) {
        std::memcpy(copyTarget.data(), frame.data(), frame.size() * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
    reportPerPixel(state);
}
BENCHMARK(BM_FrameCopy);

}  // namespace

int main(int argc, char** argv)
{
    struct Case {
        const char* name;
        Filler filler;
    };
    const Case fillers[] = {
        {"fillFlat", flat},
        {"fillTexture", textureFiller},
        {"fillTextureEnvironment", textureEnvironment},
        {"fillColourEnvironment", colourEnvironment},
        {"fillBumpEnvironment", bumpEnvironment},
        {"fillGouraud", gouraud},
        {"fillGouraudTexture", gouraudTexture},
    };
    for (const Case& c : fillers) {
        benchmark::RegisterBenchmark((std::string(c.name) + "/opaque").c_str(), fillScreen, c.filler, false, 0);
        benchmark::RegisterBenchmark((std::string(c.name) + "/transparent").c_str(), fillScreen, c.filler, false, 1);
        benchmark::RegisterBenchmark((std::string(c.name) + "/depth").c_str(), fillScreen, c.filler, true, 0);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
