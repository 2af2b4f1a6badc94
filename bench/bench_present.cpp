// Presentation's convert-and-clear pass for the four formats at 640x480 and
// 1024x768, beside three floors: a memcpy of the same 32-bit frame, a plain
// per-pixel loop that converts and clears the same buffer, and a hand-written
// SSE2 convert-and-clear loop for the same ISA (the pass must come close to
// this one). After the runs a table gives ns per pixel and the ratios.
#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "render/screen.h"
#include "render/state.h"
#include "render/target.h"
#include "video/present.h"

namespace {

enum Kind { kindPresent, kindFloor, kindMemcpy, kindSse2, kindCount };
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
    frameSettings.zBuffer = 0;
    frameSettings.screen = {0x100, w, h, w * bytesPerPixel(formats[format]), formats[format]};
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

// The SSE2 floor: eight pixels a step, loaded and cleared with 16-byte
// accesses; 15 and 16 bits pack each lane with shifts and masks and narrow the
// lanes with a signed pack (after sign-extending their low halves, so that no
// value saturates), 24 bits pack four pixels into three words, 32 bits copy.
// n is a multiple of 8 at both sizes.
template <int bits> void sse2Pass(uint8_t* display, size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i maskR = _mm_set1_epi32(bits == 15 ? 0x7C00 : 0xF800);
    const __m128i maskG = _mm_set1_epi32(bits == 15 ? 0x03E0 : 0x07C0);
    const __m128i maskB = _mm_set1_epi32(0x001F);
    __m128i* frame = reinterpret_cast<__m128i*>(FrameBuffer);
    for (size_t i = 0; i < n / 8; ++i) {
        const __m128i a = _mm_loadu_si128(frame + 2 * i);
        const __m128i b = _mm_loadu_si128(frame + 2 * i + 1);
        _mm_storeu_si128(frame + 2 * i, zero);
        _mm_storeu_si128(frame + 2 * i + 1, zero);
        if constexpr (bits == 32) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(display) + 2 * i, a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(display) + 2 * i + 1, b);
        } else if constexpr (bits == 24) {
            uint32_t p[8];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), b);
            uint32_t w[6];
            for (int h = 0; h < 2; ++h) {
                const uint32_t* q = p + 4 * h;
                w[3 * h] = (q[0] & 0xFFFFFF) | q[1] << 24;
                w[3 * h + 1] = (q[1] >> 8 & 0xFFFF) | q[2] << 16;
                w[3 * h + 2] = (q[2] >> 16 & 0xFF) | q[3] << 8;
            }
            std::memcpy(display + 24 * i, w, 24);
        } else {
            const int shiftR = bits == 15 ? 9 : 8, shiftG = bits == 15 ? 6 : 5;
            __m128i lanes[2];
            const __m128i in[2] = {a, b};
            for (int h = 0; h < 2; ++h) {
                const __m128i v = in[h];
                __m128i packed = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, shiftR), maskR),
                                              _mm_and_si128(_mm_srli_epi32(v, shiftG), maskG));
                packed = _mm_or_si128(packed, _mm_and_si128(_mm_srli_epi32(v, 3), maskB));
                lanes[h] = _mm_srai_epi32(_mm_slli_epi32(packed, 16), 16);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(display) + i, _mm_packs_epi32(lanes[0], lanes[1]));
        }
    }
}

void sse2Floor(uint8_t* display, size_t n, int bits)
{
    if (bits == 15) sse2Pass<15>(display, n);
    if (bits == 16) sse2Pass<16>(display, n);
    if (bits == 24) sse2Pass<24>(display, n);
    if (bits == 32) sse2Pass<32>(display, n);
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
        if (kind == kindSse2) sse2Floor(display, n, formats[format]);
        benchmark::DoNotOptimize(display);
        benchmark::ClobberMemory();
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    nsPerPixel[kind][format][size] = ns / static_cast<double>(state.iterations()) / static_cast<double>(n);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n) * 4);
    state.counters["ns_per_pixel"] = nsPerPixel[kind][format][size];
    releasePixelBuffers();
}

void present(benchmark::State& state)
{
    run(state, kindPresent);
}
void floorLoop(benchmark::State& state)
{
    run(state, kindFloor);
}
void frameMemcpy(benchmark::State& state)
{
    run(state, kindMemcpy);
}
void sse2Loop(benchmark::State& state)
{
    run(state, kindSse2);
}

// Arguments: format index (15, 16, 24, 32 bits), size index (640x480, 1024x768).
void arguments(benchmark::internal::Benchmark* b)
{
    for (int f = 0; f < 4; ++f)
        for (int s = 0; s < 2; ++s) b->Args({f, s});
}
BENCHMARK(present)->Apply(arguments);
BENCHMARK(floorLoop)->Apply(arguments);
BENCHMARK(frameMemcpy)->Apply(arguments);
BENCHMARK(sse2Loop)->Apply(arguments);

}  // namespace

// The SSE2 floor must make exactly presentation's bytes, or it is no floor.
bool sse2FloorMatches()
{
    bool same = true;
    for (int f = 0; f < 4; ++f) {
        std::vector<uint32_t> expected, got;
        setUp(f, 0, expected);
        const size_t n = static_cast<size_t>(sizes[0][0]) * sizes[0][1];
        const std::vector<uint32_t> source(FrameBuffer, FrameBuffer + n);
        presentToMemory(reinterpret_cast<uint8_t*>(expected.data()));
        std::memcpy(FrameBuffer, source.data(), n * 4);
        got.assign(expected.size(), 0);
        sse2Floor(reinterpret_cast<uint8_t*>(got.data()), n, formats[f]);
        same = same && got == expected;
        for (size_t i = 0; i < n; ++i) same = same && FrameBuffer[i] == 0;
        releasePixelBuffers();
    }
    return same;
}

int main(int argc, char** argv)
{
    if (!sse2FloorMatches()) {
        std::fprintf(stderr, "bench_present: the SSE2 floor does not make presentation's bytes\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-6s %-10s %13s %12s %12s %12s %14s %13s %15s\n", "format", "size", "present ns/px", "floor ns/px",
                "sse2 ns/px", "memcpy ns/px", "present/floor", "present/sse2", "present/memcpy");
    for (int f = 0; f < 4; ++f)
        for (int s = 0; s < 2; ++s) {
            const double p = nsPerPixel[kindPresent][f][s], fl = nsPerPixel[kindFloor][f][s],
                         v = nsPerPixel[kindSse2][f][s], m = nsPerPixel[kindMemcpy][f][s];
            if (p == 0.0 || fl == 0.0 || v == 0.0 || m == 0.0) continue;  // filtered out on the command line
            std::printf("%2d bit %4dx%-5d %13.3f %12.3f %12.3f %12.3f %14.2f %13.2f %15.2f\n", formats[f], sizes[s][0],
                        sizes[s][1], p, fl, v, m, p / fl, p / v, p / m);
        }
    return 0;
}
