// The one boundary to the processor's vector instructions: pairs of doubles
// (F64x2) and 128-bit integer vectors (I32x4, also taken as 64-bit, 16-bit and
// 8-bit lanes), the few operations the renderer and the presentation make on
// them, the prefetch and the barriers that keep the compiler from reshaping a
// value. Every operation has two forms that give the same bits for every input:
// the SSE2 one (namespace sse2, on x86-64) and its portable scalar twin
// (namespace portable, always compiled, so that tests compare the two). The
// build takes the SSE2 forms where the processor has them, and the twins
// elsewhere or with VORANTIX_SCALAR defined (the CMake option of that name).
// No other file includes a vector intrinsics header.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__) && !defined(VORANTIX_SCALAR)
#define VORANTIX_SSE2 1
#include <emmintrin.h>
#else
#define VORANTIX_SSE2 0
#endif

namespace portable {

// Lanes in memory order: lane 0 is the lowest address (x86-64 and aarch64 are
// both little-endian, as the 64-bit and byte views below assume).
struct F64x2 {
    double lane[2];
};
struct I32x4 {
    uint32_t lane[4];
};

// Truncation toward zero into 32 bits; anything whose truncation lies outside
// the 32-bit range, and not-a-number, gives 0x80000000, as the SSE2 conversion
// does.
inline int32_t f64_truncToI32(double v)
{
    if (v > -2147483649.0 && v < 2147483648.0) return static_cast<int32_t>(v);
    return INT32_MIN;
}

inline F64x2 f64x2_load(const double* p)
{
    return F64x2{{p[0], p[1]}};
}
inline void f64x2_store(double* p, F64x2 v)
{
    p[0] = v.lane[0];
    p[1] = v.lane[1];
}
inline F64x2 f64x2_set(double low, double high)
{
    return F64x2{{low, high}};
}
inline F64x2 f64x2_splat(double v)
{
    return F64x2{{v, v}};
}
inline F64x2 f64x2_zero()
{
    return F64x2{{0.0, 0.0}};
}
// Two adjacent floats, widened.
inline F64x2 f64x2_fromFloats(const float* p)
{
    return F64x2{{static_cast<double>(p[0]), static_cast<double>(p[1])}};
}
inline F64x2 f64x2_add(F64x2 a, F64x2 b)
{
    return F64x2{{a.lane[0] + b.lane[0], a.lane[1] + b.lane[1]}};
}
inline F64x2 f64x2_sub(F64x2 a, F64x2 b)
{
    return F64x2{{a.lane[0] - b.lane[0], a.lane[1] - b.lane[1]}};
}
inline F64x2 f64x2_mul(F64x2 a, F64x2 b)
{
    return F64x2{{a.lane[0] * b.lane[0], a.lane[1] * b.lane[1]}};
}
inline F64x2 f64x2_div(F64x2 a, F64x2 b)
{
    return F64x2{{a.lane[0] / b.lane[0], a.lane[1] / b.lane[1]}};
}
inline double f64x2_low(F64x2 v)
{
    return v.lane[0];
}
inline double f64x2_high(F64x2 v)
{
    return v.lane[1];
}
inline F64x2 f64x2_splatLow(F64x2 v)
{
    return F64x2{{v.lane[0], v.lane[0]}};
}
inline F64x2 f64x2_splatHigh(F64x2 v)
{
    return F64x2{{v.lane[1], v.lane[1]}};
}
inline F64x2 f64x2_swap(F64x2 v)
{
    return F64x2{{v.lane[1], v.lane[0]}};
}

// Masks and bitwise operations work on the lanes' bit patterns.
inline uint64_t bitsOf(double v)
{
    return __builtin_bit_cast(uint64_t, v);
}
inline double doubleOf(uint64_t bits)
{
    return __builtin_bit_cast(double, bits);
}
inline double laneMask(bool set)
{
    return doubleOf(set ? ~0ull : 0ull);
}
inline F64x2 f64x2_cmpeq(F64x2 a, F64x2 b)
{
    return F64x2{{laneMask(a.lane[0] == b.lane[0]), laneMask(a.lane[1] == b.lane[1])}};
}
inline F64x2 f64x2_cmpge(F64x2 a, F64x2 b)
{
    return F64x2{{laneMask(a.lane[0] >= b.lane[0]), laneMask(a.lane[1] >= b.lane[1])}};
}
inline F64x2 f64x2_cmpgt(F64x2 a, F64x2 b)
{
    return F64x2{{laneMask(a.lane[0] > b.lane[0]), laneMask(a.lane[1] > b.lane[1])}};
}
// The larger (smaller) of each pair of lanes: b's where they are equal or either is
// not-a-number, as the SSE2 instructions choose.
inline F64x2 f64x2_max(F64x2 a, F64x2 b)
{
    return F64x2{{a.lane[0] > b.lane[0] ? a.lane[0] : b.lane[0], a.lane[1] > b.lane[1] ? a.lane[1] : b.lane[1]}};
}
inline F64x2 f64x2_min(F64x2 a, F64x2 b)
{
    return F64x2{{a.lane[0] < b.lane[0] ? a.lane[0] : b.lane[0], a.lane[1] < b.lane[1] ? a.lane[1] : b.lane[1]}};
}
// The correctly rounded square root of each lane.
inline F64x2 f64x2_sqrt(F64x2 v)
{
    return F64x2{{std::sqrt(v.lane[0]), std::sqrt(v.lane[1])}};
}
inline F64x2 f64x2_and(F64x2 a, F64x2 b)
{
    return F64x2{{doubleOf(bitsOf(a.lane[0]) & bitsOf(b.lane[0])), doubleOf(bitsOf(a.lane[1]) & bitsOf(b.lane[1]))}};
}
inline F64x2 f64x2_or(F64x2 a, F64x2 b)
{
    return F64x2{{doubleOf(bitsOf(a.lane[0]) | bitsOf(b.lane[0])), doubleOf(bitsOf(a.lane[1]) | bitsOf(b.lane[1]))}};
}
// ~a & b
inline F64x2 f64x2_andnot(F64x2 a, F64x2 b)
{
    return F64x2{{doubleOf(~bitsOf(a.lane[0]) & bitsOf(b.lane[0])), doubleOf(~bitsOf(a.lane[1]) & bitsOf(b.lane[1]))}};
}
// f64_truncToI32 of both lanes into lanes 0 and 1; lanes 2 and 3 are 0.
inline I32x4 f64x2_truncToI32(F64x2 v)
{
    return I32x4{
        {static_cast<uint32_t>(f64_truncToI32(v.lane[0])), static_cast<uint32_t>(f64_truncToI32(v.lane[1])), 0, 0}};
}
// Both lanes with the sign bit flipped (exact, not-a-number too).
inline F64x2 f64x2_negate(F64x2 v)
{
    return F64x2{{-v.lane[0], -v.lane[1]}};
}
// Both lanes rounded to floats (in the current rounding mode), their bit
// patterns in lanes 0 and 1; lanes 2 and 3 are 0.
inline I32x4 f64x2_toFloats(F64x2 v)
{
    return I32x4{{__builtin_bit_cast(uint32_t, static_cast<float>(v.lane[0])),
                  __builtin_bit_cast(uint32_t, static_cast<float>(v.lane[1])), 0, 0}};
}
// The floats in lanes 0 and 1, widened.
inline F64x2 f64x2_fromFloatLanes(I32x4 v)
{
    return F64x2{{static_cast<double>(__builtin_bit_cast(float, v.lane[0])),
                  static_cast<double>(__builtin_bit_cast(float, v.lane[1]))}};
}
// The lanes' bit patterns as an integer vector.
inline I32x4 f64x2_bits(F64x2 v)
{
    I32x4 r;
    std::memcpy(r.lane, v.lane, sizeof r.lane);
    return r;
}

inline I32x4 i32x4_zero()
{
    return I32x4{{0, 0, 0, 0}};
}
inline I32x4 i32x4_splat(int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    return I32x4{{u, u, u, u}};
}
inline I32x4 i32x4_set(int32_t a, int32_t b, int32_t c, int32_t d)
{
    return I32x4{
        {static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c), static_cast<uint32_t>(d)}};
}
// `v` in lane 0, the others 0.
inline I32x4 i32x4_fromInt(int32_t v)
{
    return I32x4{{static_cast<uint32_t>(v), 0, 0, 0}};
}
inline int32_t i32x4_first(I32x4 v)
{
    return static_cast<int32_t>(v.lane[0]);
}
inline I32x4 i32x4_load(const void* p)
{
    I32x4 r;
    std::memcpy(r.lane, p, sizeof r.lane);
    return r;
}
inline void i32x4_store(void* p, I32x4 v)
{
    std::memcpy(p, v.lane, sizeof v.lane);
}
// The same into 16-byte aligned memory.
inline void i32x4_storeAligned(void* p, I32x4 v)
{
    std::memcpy(p, v.lane, sizeof v.lane);
}
// Lanes 0 and 1 alone, 8 bytes.
inline void i32x4_storeLow(void* p, I32x4 v)
{
    std::memcpy(p, v.lane, 2 * sizeof v.lane[0]);
}
inline I32x4 i32x4_add(I32x4 a, I32x4 b)
{
    I32x4 r;
    for (int k = 0; k < 4; ++k) r.lane[k] = a.lane[k] + b.lane[k];
    return r;
}
inline I32x4 i32x4_sub(I32x4 a, I32x4 b)
{
    I32x4 r;
    for (int k = 0; k < 4; ++k) r.lane[k] = a.lane[k] - b.lane[k];
    return r;
}
inline I32x4 i32x4_and(I32x4 a, I32x4 b)
{
    I32x4 r;
    for (int k = 0; k < 4; ++k) r.lane[k] = a.lane[k] & b.lane[k];
    return r;
}
inline I32x4 i32x4_or(I32x4 a, I32x4 b)
{
    I32x4 r;
    for (int k = 0; k < 4; ++k) r.lane[k] = a.lane[k] | b.lane[k];
    return r;
}
inline I32x4 i32x4_xor(I32x4 a, I32x4 b)
{
    I32x4 r;
    for (int k = 0; k < 4; ++k) r.lane[k] = a.lane[k] ^ b.lane[k];
    return r;
}
// ~a & b
inline I32x4 i32x4_andnot(I32x4 a, I32x4 b)
{
    I32x4 r;
    for (int k = 0; k < 4; ++k) r.lane[k] = ~a.lane[k] & b.lane[k];
    return r;
}
// Signed compares: all ones where true.
inline I32x4 i32x4_cmpgt(I32x4 a, I32x4 b)
{
    I32x4 r;
    for (int k = 0; k < 4; ++k)
        r.lane[k] = static_cast<int32_t>(a.lane[k]) > static_cast<int32_t>(b.lane[k]) ? ~0u : 0u;
    return r;
}
inline I32x4 i32x4_cmplt(I32x4 a, I32x4 b)
{
    return i32x4_cmpgt(b, a);
}
inline I32x4 i32x4_cmpeq(I32x4 a, I32x4 b)
{
    I32x4 r;
    for (int k = 0; k < 4; ++k) r.lane[k] = a.lane[k] == b.lane[k] ? ~0u : 0u;
    return r;
}
// Shifts of each 32-bit lane by a constant count (below 32).
template <int count> I32x4 i32x4_shiftLeft(I32x4 v)
{
    I32x4 r;
    for (int k = 0; k < 4; ++k) r.lane[k] = v.lane[k] << count;
    return r;
}
template <int count> I32x4 i32x4_shiftRight(I32x4 v)
{
    I32x4 r;
    for (int k = 0; k < 4; ++k) r.lane[k] = v.lane[k] >> count;
    return r;
}
template <int count> I32x4 i32x4_shiftRightArith(I32x4 v)
{
    I32x4 r;
    for (int k = 0; k < 4; ++k) r.lane[k] = static_cast<uint32_t>(static_cast<int32_t>(v.lane[k]) >> count);
    return r;
}
// The whole vector moved by `lanes` 32-bit lanes towards the top (lane k to
// k + lanes), or towards lane 0; zeros come in.
template <int lanes> I32x4 i32x4_moveUp(I32x4 v)
{
    I32x4 r = i32x4_zero();
    for (int k = lanes; k < 4; ++k) r.lane[k] = v.lane[k - lanes];
    return r;
}
template <int lanes> I32x4 i32x4_moveDown(I32x4 v)
{
    I32x4 r = i32x4_zero();
    for (int k = 0; k + lanes < 4; ++k) r.lane[k] = v.lane[k + lanes];
    return r;
}
// Lane k of the result is lane `from_k` of v.
template <int from0, int from1, int from2, int from3> I32x4 i32x4_shuffle(I32x4 v)
{
    return I32x4{{v.lane[from0], v.lane[from1], v.lane[from2], v.lane[from3]}};
}
// Lanes 1 and 3 of a, then lanes 1 and 3 of b.
inline I32x4 i32x4_oddLanes(I32x4 a, I32x4 b)
{
    return I32x4{{a.lane[1], a.lane[3], b.lane[1], b.lane[3]}};
}
// Lanes 0 and 1 (or 2 and 3) of a and b in turn: a0 b0 a1 b1 (a2 b2 a3 b3).
inline I32x4 i32x4_interleaveLow(I32x4 a, I32x4 b)
{
    return I32x4{{a.lane[0], b.lane[0], a.lane[1], b.lane[1]}};
}
inline I32x4 i32x4_interleaveHigh(I32x4 a, I32x4 b)
{
    return I32x4{{a.lane[2], b.lane[2], a.lane[3], b.lane[3]}};
}
// The low (or high) 64-bit halves of a and b: a's, then b's.
inline I32x4 i64x2_interleaveLow(I32x4 a, I32x4 b)
{
    return I32x4{{a.lane[0], a.lane[1], b.lane[0], b.lane[1]}};
}
inline I32x4 i64x2_interleaveHigh(I32x4 a, I32x4 b)
{
    return I32x4{{a.lane[2], a.lane[3], b.lane[2], b.lane[3]}};
}
// Bit k: the top bit of lane k.
inline uint32_t i32x4_signMask(I32x4 v)
{
    uint32_t m = 0;
    for (int k = 0; k < 4; ++k) m |= (v.lane[k] >> 31) << k;
    return m;
}
// Lane k: table[index lane k]; the caller keeps every index within the table.
inline I32x4 i32x4_gather(const uint32_t* table, I32x4 index)
{
    return I32x4{{table[index.lane[0]], table[index.lane[1]], table[index.lane[2]], table[index.lane[3]]}};
}

// The same vector as two 64-bit lanes.
inline uint64_t lane64(I32x4 v, int k)
{
    return static_cast<uint64_t>(v.lane[2 * k]) | static_cast<uint64_t>(v.lane[2 * k + 1]) << 32;
}
inline I32x4 fromLanes64(uint64_t low, uint64_t high)
{
    return I32x4{{static_cast<uint32_t>(low), static_cast<uint32_t>(low >> 32), static_cast<uint32_t>(high),
                  static_cast<uint32_t>(high >> 32)}};
}
inline I32x4 i64x2_splat(int64_t v)
{
    return fromLanes64(static_cast<uint64_t>(v), static_cast<uint64_t>(v));
}
inline I32x4 i64x2_sub(I32x4 a, I32x4 b)
{
    return fromLanes64(lane64(a, 0) - lane64(b, 0), lane64(a, 1) - lane64(b, 1));
}
template <int count> I32x4 i64x2_shiftRight(I32x4 v)
{
    return fromLanes64(lane64(v, 0) >> count, lane64(v, 1) >> count);
}

// Signed saturation: a 32-bit lane into 16 bits, a 16-bit lane into 8.
inline uint32_t saturate16(uint32_t lane)
{
    const int32_t v = static_cast<int32_t>(lane);
    return static_cast<uint16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}
inline uint32_t saturate8(uint32_t half)
{
    const int32_t v = static_cast<int16_t>(static_cast<uint16_t>(half));
    return static_cast<uint8_t>(v < -128 ? -128 : (v > 127 ? 127 : v));
}
// The 32-bit lanes of a, then of b, narrowed into eight 16-bit lanes.
inline I32x4 i32x4_pack16(I32x4 a, I32x4 b)
{
    return I32x4{
        {saturate16(a.lane[0]) | saturate16(a.lane[1]) << 16, saturate16(a.lane[2]) | saturate16(a.lane[3]) << 16,
         saturate16(b.lane[0]) | saturate16(b.lane[1]) << 16, saturate16(b.lane[2]) | saturate16(b.lane[3]) << 16}};
}
// The 16-bit lanes of a, then of b, narrowed into sixteen 8-bit lanes.
inline I32x4 i16x8_pack8(I32x4 a, I32x4 b)
{
    I32x4 r;
    const I32x4* from[2] = {&a, &b};
    for (int k = 0; k < 4; ++k) {
        const uint32_t low = from[k / 2]->lane[(k % 2) * 2], high = from[k / 2]->lane[(k % 2) * 2 + 1];
        r.lane[k] = saturate8(low) | saturate8(low >> 16) << 8 | saturate8(high) << 16 | saturate8(high >> 16) << 24;
    }
    return r;
}
// The 16-bit lanes of a, then of b, narrowed into sixteen 8-bit lanes with unsigned
// saturation (a lane below 0 gives 0, above 255 gives 255).
inline uint32_t saturateU8(uint32_t half)
{
    const int32_t v = static_cast<int16_t>(static_cast<uint16_t>(half));
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}
inline I32x4 i16x8_packUnsigned8(I32x4 a, I32x4 b)
{
    I32x4 r;
    const I32x4* from[2] = {&a, &b};
    for (int k = 0; k < 4; ++k) {
        const uint32_t low = from[k / 2]->lane[(k % 2) * 2], high = from[k / 2]->lane[(k % 2) * 2 + 1];
        r.lane[k] =
            saturateU8(low) | saturateU8(low >> 16) << 8 | saturateU8(high) << 16 | saturateU8(high >> 16) << 24;
    }
    return r;
}
// The low (bytes 0 to 7) or high (8 to 15) half's bytes, each widened with zeros into
// a 16-bit lane.
inline I32x4 i8x16_widenHalf(I32x4 v, int half)
{
    I32x4 r;
    for (int k = 0; k < 4; ++k) {
        const uint32_t source = v.lane[2 * half + k / 2] >> (16 * (k % 2));
        r.lane[k] = (source & 0xFFu) | ((source >> 8) & 0xFFu) << 16;
    }
    return r;
}
inline I32x4 i8x16_widenLow(I32x4 v)
{
    return i8x16_widenHalf(v, 0);
}
inline I32x4 i8x16_widenHigh(I32x4 v)
{
    return i8x16_widenHalf(v, 1);
}
// The low 16 bits of each 16-bit lane's product.
inline I32x4 i16x8_mulLow(I32x4 a, I32x4 b)
{
    I32x4 r;
    for (int k = 0; k < 4; ++k) {
        const uint32_t low = ((a.lane[k] & 0xFFFFu) * (b.lane[k] & 0xFFFFu)) & 0xFFFFu;
        const uint32_t high = ((a.lane[k] >> 16) * (b.lane[k] >> 16)) & 0xFFFFu;
        r.lane[k] = low | high << 16;
    }
    return r;
}
// Each 16-bit lane shifted right by a constant count (below 16), zeros coming in.
template <int count> I32x4 i16x8_shiftRight(I32x4 v)
{
    I32x4 r;
    for (int k = 0; k < 4; ++k) r.lane[k] = ((v.lane[k] & 0xFFFFu) >> count) | (((v.lane[k] >> 16) >> count) << 16);
    return r;
}
inline I32x4 i8x16_splat(int8_t v)
{
    const uint32_t b = static_cast<uint8_t>(v);
    return i32x4_splat(static_cast<int32_t>(b * 0x01010101u));
}
// Signed compare of each byte: 0xFF where a's is greater.
inline I32x4 i8x16_cmpgt(I32x4 a, I32x4 b)
{
    I32x4 r = i32x4_zero();
    for (int k = 0; k < 16; ++k) {
        const int8_t x = static_cast<int8_t>(a.lane[k / 4] >> (8 * (k % 4)));
        const int8_t y = static_cast<int8_t>(b.lane[k / 4] >> (8 * (k % 4)));
        if (x > y) r.lane[k / 4] |= 0xFFu << (8 * (k % 4));
    }
    return r;
}
// Bit k: the top bit of byte k.
inline uint32_t i8x16_signMask(I32x4 v)
{
    uint32_t m = 0;
    for (int k = 0; k < 16; ++k) m |= ((v.lane[k / 4] >> (8 * (k % 4) + 7)) & 1u) << k;
    return m;
}

// Asks for the line holding p; the asm keeps a loop of nothing but prefetches,
// which the compiler would otherwise drop as a loop without effects.
inline void fetchLine(const void* p)
{
    asm volatile("" : : "r"(p));
    __builtin_prefetch(p);
}
// The float as it is stored: no wider intermediate survives this.
inline void roundToFloat(float& v)
{
    asm("" : "+m"(v));
}

}  // namespace portable

#if VORANTIX_SSE2
namespace sse2 {

using F64x2 = __m128d;
using I32x4 = __m128i;

// The empty asm hides the value from the compiler, which would otherwise fold
// a constant out-of-range conversion by the C rules (where it is undefined)
// instead of the instruction's.
inline int32_t f64_truncToI32(double v)
{
    __m128d x = _mm_set_sd(v);
    asm("" : "+x"(x));
    return _mm_cvttsd_si32(x);
}

inline F64x2 f64x2_load(const double* p)
{
    return _mm_loadu_pd(p);
}
inline void f64x2_store(double* p, F64x2 v)
{
    _mm_storeu_pd(p, v);
}
inline F64x2 f64x2_set(double low, double high)
{
    return _mm_set_pd(high, low);
}
inline F64x2 f64x2_splat(double v)
{
    return _mm_set1_pd(v);
}
inline F64x2 f64x2_zero()
{
    return _mm_setzero_pd();
}
inline F64x2 f64x2_fromFloats(const float* p)
{
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
inline F64x2 f64x2_add(F64x2 a, F64x2 b)
{
    return _mm_add_pd(a, b);
}
inline F64x2 f64x2_sub(F64x2 a, F64x2 b)
{
    return _mm_sub_pd(a, b);
}
inline F64x2 f64x2_mul(F64x2 a, F64x2 b)
{
    return _mm_mul_pd(a, b);
}
inline F64x2 f64x2_div(F64x2 a, F64x2 b)
{
    return _mm_div_pd(a, b);
}
inline double f64x2_low(F64x2 v)
{
    return _mm_cvtsd_f64(v);
}
inline double f64x2_high(F64x2 v)
{
    return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
}
inline F64x2 f64x2_splatLow(F64x2 v)
{
    return _mm_unpacklo_pd(v, v);
}
inline F64x2 f64x2_splatHigh(F64x2 v)
{
    return _mm_unpackhi_pd(v, v);
}
inline F64x2 f64x2_swap(F64x2 v)
{
    return _mm_shuffle_pd(v, v, 1);
}
inline F64x2 f64x2_cmpeq(F64x2 a, F64x2 b)
{
    return _mm_cmpeq_pd(a, b);
}
inline F64x2 f64x2_cmpge(F64x2 a, F64x2 b)
{
    return _mm_cmpge_pd(a, b);
}
inline F64x2 f64x2_cmpgt(F64x2 a, F64x2 b)
{
    return _mm_cmpgt_pd(a, b);
}
inline F64x2 f64x2_max(F64x2 a, F64x2 b)
{
    return _mm_max_pd(a, b);
}
inline F64x2 f64x2_min(F64x2 a, F64x2 b)
{
    return _mm_min_pd(a, b);
}
inline F64x2 f64x2_sqrt(F64x2 v)
{
    return _mm_sqrt_pd(v);
}
inline F64x2 f64x2_and(F64x2 a, F64x2 b)
{
    return _mm_and_pd(a, b);
}
inline F64x2 f64x2_or(F64x2 a, F64x2 b)
{
    return _mm_or_pd(a, b);
}
inline F64x2 f64x2_andnot(F64x2 a, F64x2 b)
{
    return _mm_andnot_pd(a, b);
}
inline I32x4 f64x2_truncToI32(F64x2 v)
{
    asm("" : "+x"(v));
    return _mm_cvttpd_epi32(v);
}
inline F64x2 f64x2_negate(F64x2 v)
{
    return _mm_xor_pd(v, _mm_set1_pd(-0.0));
}
inline I32x4 f64x2_toFloats(F64x2 v)
{
    return _mm_castps_si128(_mm_cvtpd_ps(v));
}
inline F64x2 f64x2_fromFloatLanes(I32x4 v)
{
    return _mm_cvtps_pd(_mm_castsi128_ps(v));
}
inline I32x4 f64x2_bits(F64x2 v)
{
    return _mm_castpd_si128(v);
}

inline I32x4 i32x4_zero()
{
    return _mm_setzero_si128();
}
inline I32x4 i32x4_splat(int32_t v)
{
    return _mm_set1_epi32(v);
}
inline I32x4 i32x4_set(int32_t a, int32_t b, int32_t c, int32_t d)
{
    return _mm_setr_epi32(a, b, c, d);
}
inline I32x4 i32x4_fromInt(int32_t v)
{
    return _mm_cvtsi32_si128(v);
}
inline int32_t i32x4_first(I32x4 v)
{
    return _mm_cvtsi128_si32(v);
}
inline I32x4 i32x4_load(const void* p)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void i32x4_store(void* p, I32x4 v)
{
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}
inline void i32x4_storeAligned(void* p, I32x4 v)
{
    _mm_store_si128(static_cast<__m128i*>(p), v);
}
inline void i32x4_storeLow(void* p, I32x4 v)
{
    _mm_storel_epi64(static_cast<__m128i*>(p), v);
}
inline I32x4 i32x4_add(I32x4 a, I32x4 b)
{
    return _mm_add_epi32(a, b);
}
inline I32x4 i32x4_sub(I32x4 a, I32x4 b)
{
    return _mm_sub_epi32(a, b);
}
inline I32x4 i32x4_and(I32x4 a, I32x4 b)
{
    return _mm_and_si128(a, b);
}
inline I32x4 i32x4_or(I32x4 a, I32x4 b)
{
    return _mm_or_si128(a, b);
}
inline I32x4 i32x4_xor(I32x4 a, I32x4 b)
{
    return _mm_xor_si128(a, b);
}
inline I32x4 i32x4_andnot(I32x4 a, I32x4 b)
{
    return _mm_andnot_si128(a, b);
}
inline I32x4 i32x4_cmpgt(I32x4 a, I32x4 b)
{
    return _mm_cmpgt_epi32(a, b);
}
inline I32x4 i32x4_cmplt(I32x4 a, I32x4 b)
{
    return _mm_cmplt_epi32(a, b);
}
inline I32x4 i32x4_cmpeq(I32x4 a, I32x4 b)
{
    return _mm_cmpeq_epi32(a, b);
}
template <int count> I32x4 i32x4_shiftLeft(I32x4 v)
{
    return _mm_slli_epi32(v, count);
}
template <int count> I32x4 i32x4_shiftRight(I32x4 v)
{
    return _mm_srli_epi32(v, count);
}
template <int count> I32x4 i32x4_shiftRightArith(I32x4 v)
{
    return _mm_srai_epi32(v, count);
}
template <int lanes> I32x4 i32x4_moveUp(I32x4 v)
{
    return _mm_slli_si128(v, 4 * lanes);
}
template <int lanes> I32x4 i32x4_moveDown(I32x4 v)
{
    return _mm_srli_si128(v, 4 * lanes);
}
template <int from0, int from1, int from2, int from3> I32x4 i32x4_shuffle(I32x4 v)
{
    return _mm_shuffle_epi32(v, _MM_SHUFFLE(from3, from2, from1, from0));
}
inline I32x4 i32x4_oddLanes(I32x4 a, I32x4 b)
{
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}
inline I32x4 i32x4_interleaveLow(I32x4 a, I32x4 b)
{
    return _mm_unpacklo_epi32(a, b);
}
inline I32x4 i32x4_interleaveHigh(I32x4 a, I32x4 b)
{
    return _mm_unpackhi_epi32(a, b);
}
inline I32x4 i64x2_interleaveLow(I32x4 a, I32x4 b)
{
    return _mm_unpacklo_epi64(a, b);
}
inline I32x4 i64x2_interleaveHigh(I32x4 a, I32x4 b)
{
    return _mm_unpackhi_epi64(a, b);
}
inline uint32_t i32x4_signMask(I32x4 v)
{
    return static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(v)));
}
// The indices leave the vector as two 64-bit halves, each split in two.
inline I32x4 i32x4_gather(const uint32_t* table, I32x4 index)
{
    const uint64_t low = static_cast<uint64_t>(_mm_cvtsi128_si64(index));
    const uint64_t high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index)));
    const I32x4 t0 = _mm_cvtsi32_si128(static_cast<int>(table[static_cast<uint32_t>(low)]));
    const I32x4 t1 = _mm_cvtsi32_si128(static_cast<int>(table[low >> 32]));
    const I32x4 t2 = _mm_cvtsi32_si128(static_cast<int>(table[static_cast<uint32_t>(high)]));
    const I32x4 t3 = _mm_cvtsi32_si128(static_cast<int>(table[high >> 32]));
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(t0, t1), _mm_unpacklo_epi32(t2, t3));
}
inline I32x4 i64x2_splat(int64_t v)
{
    return _mm_set1_epi64x(v);
}
inline I32x4 i64x2_sub(I32x4 a, I32x4 b)
{
    return _mm_sub_epi64(a, b);
}
template <int count> I32x4 i64x2_shiftRight(I32x4 v)
{
    return _mm_srli_epi64(v, count);
}
inline I32x4 i32x4_pack16(I32x4 a, I32x4 b)
{
    return _mm_packs_epi32(a, b);
}
inline I32x4 i16x8_pack8(I32x4 a, I32x4 b)
{
    return _mm_packs_epi16(a, b);
}
inline I32x4 i16x8_packUnsigned8(I32x4 a, I32x4 b)
{
    return _mm_packus_epi16(a, b);
}
inline I32x4 i8x16_widenLow(I32x4 v)
{
    return _mm_unpacklo_epi8(v, _mm_setzero_si128());
}
inline I32x4 i8x16_widenHigh(I32x4 v)
{
    return _mm_unpackhi_epi8(v, _mm_setzero_si128());
}
inline I32x4 i16x8_mulLow(I32x4 a, I32x4 b)
{
    return _mm_mullo_epi16(a, b);
}
template <int count> I32x4 i16x8_shiftRight(I32x4 v)
{
    return _mm_srli_epi16(v, count);
}
inline I32x4 i8x16_splat(int8_t v)
{
    return _mm_set1_epi8(static_cast<char>(v));
}
inline I32x4 i8x16_cmpgt(I32x4 a, I32x4 b)
{
    return _mm_cmpgt_epi8(a, b);
}
inline uint32_t i8x16_signMask(I32x4 v)
{
    return static_cast<uint32_t>(_mm_movemask_epi8(v));
}

// A prefetch the compiler keeps: it drops a loop of nothing but
// __builtin_prefetch as a loop without effects.
inline void fetchLine(const void* p)
{
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
}
// The float in a vector register: the optimiser can no longer keep it, or
// the products it comes from, in double precision.
inline void roundToFloat(float& v)
{
    asm("" : "+x"(v));
}

}  // namespace sse2
using namespace sse2;
#else
using namespace portable;
#endif

// Hides an integer from the optimiser, so that a choice made from it by masks
// is not compiled back into a branch (an empty asm on a general register, the
// same on every processor).
inline void hideFromOptimiser(uintptr_t& v)
{
    asm("" : "+r"(v));
}
