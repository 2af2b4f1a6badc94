// The Lights mode's per-vertex lighting: 20,000 vertices lit by 11 omni lights (the
// largest light count of the shared scenes) on one core, two at a time as the frames
// light their corners (lightPoints), beside a plain loop over the
// same points that only sums them, as the floor of touching the data. Meant to stay
// under 1 ms a frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "render/lighting.h"

namespace {

constexpr int vertexCount = 20000;
constexpr int lightCount = 11;

struct Points {
    std::vector<double> p, n;
    std::vector<float> out;
};

Points makePoints()
{
    Points s;
    s.p.resize(3 * vertexCount);
    s.n.resize(3 * vertexCount);
    s.out.resize(3 * vertexCount);
    for (int i = 0; i < vertexCount; ++i) {
        // Points on a sphere of radius 100, their normals outward.
        const double a = 0.01 * i, b = 0.0173 * i;
        const double n[3] = {std::cos(a) * std::sin(b), std::cos(b), std::sin(a) * std::sin(b)};
        for (int c = 0; c < 3; ++c) {
            s.n[3 * i + c] = n[c];
            s.p[3 * i + c] = 100 * n[c];
        }
    }
    return s;
}

void BM_LightVertices(benchmark::State& state)
{
    Points s = makePoints();
    std::vector<LightSource> lights(lightCount);
    for (int i = 0; i < lightCount; ++i) {
        LightSource& l = lights[i];
        l = LightSource{};
        l.x = 300 * std::cos(i * 0.6);
        l.y = 150.0 - 25 * i;
        l.z = 300 * std::sin(i * 0.6);
        l.red = l.green = l.blue = 0.3f;
    }
    LightingFrame frame{lights.data(), lightCount, {0.1f, 0.1f, 0.1f}, 0, 0, -500};
    SurfaceLook look{};
    for (int c = 0; c < 3; ++c) {
        look.ambient[c] = look.diffuse[c] = 180;
        look.specular[c] = 255;
    }
    look.exponent = 33;
    look.strength = 0.5f;
    for (auto _ : state) {
        lightPoints(frame, look, s.p.data(), s.n.data(), s.out.data(), vertexCount);
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LightVertices)->Unit(benchmark::kMicrosecond);

// The floor: every point and normal read once.
void BM_TouchVertices(benchmark::State& state)
{
    Points s = makePoints();
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < 3 * vertexCount; ++i) sum += s.p[i] + s.n[i];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_TouchVertices)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
