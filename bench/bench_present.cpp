// Presentation's convert-and-clear pass for the four formats at 640x480 and
// 1024x768, beside a memcpy of the same 32-bit frame and beside the floor: a
// plain per-pixel loop that converts and clears the same buffer. After the runs
// a table gives ns per pixel and the ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "render/screen.h"
#include "render/target.h"
#include "video/present.h"

namespace {

enum Kind { kindPresent, kindFloor, kindMemcpy, kindCount };
const int formats[4] = {15, 16, 24, 32};
const int sizes[2][2] = {{640, 480}, {1024, 768}};

// ns per pixel of the last (the measured) run of each benchmark.
double nsPerPixel[kindCount][4][2];

int bytesPerPixel(int bits)
{
    return bits == 32 ? 4 : bits == 24 ? 3 : 2;
}

void setUp(int format, int size, std::vector<uint32_t>& display)
{
    const int w = sizes[size][0], h = sizes[size][1];
    releasePixelBuffers();
    zBuffer = 0;
    screenMode = {0x100, w, h, w * bytesPerPixel(formats[format]), formats[format]};
    allocatePixelBuffers();
    for (int i = 0; i < w * h; ++i) FrameBuffer[i] = static_cast<uint32_t>(i) * 2654435761u & 0xFFFFFF;
    display.assign(static_cast<size_t>(w) * h, 0);  // room for 4 bytes a pixel
}

// The floor: for each format the plain loop, one pixel a step, converting with
// the per-channel formula and clearing with a store of its own.
void floor15(uint8_t* display, size_t n)
{
    uint16_t* out = reinterpret_cast<uint16_t*>(display);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = FrameBuffer[i];
        FrameBuffer[i] = 0;
        out[i] = static_cast<uint16_t>((p >> 19 & 0x1F) << 10 | (p >> 11 & 0x1F) << 5 | (p >> 3 & 0x1F));
    }
}

void floor16(uint8_t* display, size_t n)
{
    uint16_t* out = reinterpret_cast<uint16_t*>(display);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = FrameBuffer[i];
        FrameBuffer[i] = 0;
        out[i] = static_cast<uint16_t>((p >> 19 & 0x1F) << 11 | (p >> 11 & 0x1F) << 6 | (p >> 3 & 0x1F));
    }
}

void floor24(uint8_t* display, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = FrameBuffer[i];
        FrameBuffer[i] = 0;
        display[3 * i] = static_cast<uint8_t>(p);
        display[3 * i + 1] = static_cast<uint8_t>(p >> 8);
        display[3 * i + 2] = static_cast<uint8_t>(p >> 16);
    }
}

void floor32(uint8_t* display, size_t n)
{
    uint32_t* out = reinterpret_cast<uint32_t*>(display);
    for (size_t i = 0; i < n; ++i) {
        out[i] = FrameBuffer[i];
        FrameBuffer[i] = 0;
    }
}

void floorPass(uint8_t* display, size_t n, int bits)
{
    if (bits == 15) floor15(display, n);
    if (bits == 16) floor16(display, n);
    if (bits == 24) floor24(display, n);
    if (bits == 32) floor32(display, n);
}

void run(benchmark::State& state, Kind kind)
{
    const int format = static_cast<int>(state.range(0)), size = static_cast<int>(state.range(1));
    std::vector<uint32_t> memory;
    setUp(format, size, memory);
    uint8_t* display = reinterpret_cast<uint8_t*>(memory.data());
    const size_t n = static_cast<size_t>(sizes[size][0]) * sizes[size][1];
    std::vector<uint32_t> source(FrameBuffer, FrameBuffer + n);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (kind == kindPresent) presentToMemory(display);
        if (kind == kindFloor) floorPass(display, n, formats[format]);
        if (kind == kindMemcpy) std::memcpy(display, source.data(), n * 4);
        benchmark::DoNotOptimize(display);
        benchmark::ClobberMemory();
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    nsPerPixel[kind][format][size] = ns / static_cast<double>(state.iterations()) / static_cast<double>(n);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n) * 4);
    state.counters["ns_per_pixel"] = nsPerPixel[kind][format][size];
    releasePixelBuffers();
}

void present(benchmark::State& state) { run(state, kindPresent); }
void floorLoop(benchmark::State& state) { run(state, kindFloor); }
void frameMemcpy(benchmark::State& state) { run(state, kindMemcpy); }

// Arguments: format index (15, 16, 24, 32 bits), size index (640x480, 1024x768).
void arguments(benchmark::internal::Benchmark* b)
{
    for (int f = 0; f < 4; ++f)
        for (int s = 0; s < 2; ++s) b->Args({f, s});
}
BENCHMARK(present)->Apply(arguments);
BENCHMARK(floorLoop)->Apply(arguments);
BENCHMARK(frameMemcpy)->Apply(arguments);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-6s %-10s %12s %12s %12s %14s %15s\n", "format", "size", "present ns/px",
                "floor ns/px", "memcpy ns/px", "present/floor", "present/memcpy");
    for (int f = 0; f < 4; ++f)
        for (int s = 0; s < 2; ++s) {
            const double p = nsPerPixel[kindPresent][f][s], fl = nsPerPixel[kindFloor][f][s],
                         m = nsPerPixel[kindMemcpy][f][s];
            if (p == 0.0 || fl == 0.0 || m == 0.0) continue;  // filtered out on the command line
            std::printf("%2d bit %4dx%-5d %12.3f %12.3f %12.3f %14.2f %15.2f\n", formats[f], sizes[s][0],
                        sizes[s][1], p, fl, m, p / fl, p / m);
        }
    return 0;
}
