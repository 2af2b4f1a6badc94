/*
 * Runs the vector operations of render/simd.h in their sse2 and portable forms on the same inputs
 * and requires the same results. Values from two tables of edge cases are loaded into both forms,
 * and one operation at a time is applied to both. Results go through bytesOf for an exact
 * comparison, or through sameDoubles where one NaN may stand for another. The narrowing of doubles
 * is also tried under two rounding modes, a thread-wide state that must be put back before the
 * checks go on. A build without SSE2 has nothing to compare and reports one skipped test.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "render/simd.h"

namespace {

#if VORANTIX_SSE2

// The bytes of either form of a vector, to compare them bit for bit.
struct Bytes {
    uint8_t b[16];
    // The defaulted comparison goes through the array element by element, which is what EXPECT_EQ
    // needs to compare two results.
    bool operator==(const Bytes&) const = default;
};

// Copies the object representation with memcpy, so the same code reads an sse2 or a portable
// vector without depending on how either declares its lanes.
template <typename V> Bytes bytesOf(const V& v)
{
    // A smaller type would make the copy read past its end, and a larger one would leave its tail
    // uncompared.
    static_assert(sizeof(V) == 16);
    Bytes r;
    std::memcpy(r.b, &v, 16);
    return r;
}

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// Bytes. A failed EXPECT_EQ then prints the vector as hex digits in memory order.
void PrintTo(const Bytes& v, std::ostream* os)
{
    // Sixteen bytes take 32 digits and a terminator, 33 characters in all.
    char text[40];
    // Three characters are two digits and a terminator. The next round starts at 2 * k and
    // overwrites that terminator, so only the last one, at index 32, remains.
    for (int k = 0; k < 16; ++k) std::snprintf(text + 2 * k, 3, "%02x", v.b[k]);
    *os << text;
}

// Two pairs of doubles the same lane by lane: the same bits, or both not a
// number. Which operand's payload an operation on two of them passes on is
// the compiler's choice (it may swap the operands of a sum or a product) and
// nothing the renderer reads.
template <typename A, typename B> bool sameDoubles(const A& a, const B& b)
{
    double x[2], y[2];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    // Comparing the bits keeps 0.0 and -0.0 apart, which == would not. Only when the bits differ
    // does it matter whether both lanes are NaN.
    for (int k = 0; k < 2; ++k)
        if (std::bit_cast<uint64_t>(x[k]) != std::bit_cast<uint64_t>(y[k]) && !(std::isnan(x[k]) && std::isnan(y[k])))
            return false;
    return true;
}

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Doubles at the edges of what the conversions and compares treat apart.
const std::vector<double> doubles = {
    0.0,          -0.0,          0.5,           -0.5,          1.0,          -1.0,  2147483647.0, 2147483647.99,
    2147483648.0, -2147483648.0, -2147483648.9, -2147483649.0, 4294967296.5, 1e300, -1e300,       5e-324,
    65536.0,      3.0e9,         inf,           -inf,          nan,          -nan,  123.456,      -98765.4321};

// 32-bit lanes around the saturations, the sign and the byte compares.
const std::vector<int32_t> ints = {0,     1,      -1,     127,    128,        -128,      -129,
                                   32767, 32768,  -32768, -32769, 0x12345678, INT32_MAX, INT32_MIN,
                                   65535, 0x7F00, 0x80FF, -256,   0x41E00000};

// Passes the ordered pairs, a value with itself included: 24 values give 576 calls, so both (0.0,
// -0.0) and (-0.0, 0.0) occur.
template <typename Op> void forEachPair(Op op)
{
    for (double a : doubles)
        for (double b : doubles) op(a, b);
}

TEST(Simd, EveryDoubleOperationGivesTheBitsOfItsScalarTwin)
{
    forEachPair([](double a, double b) {
        // Adds the pair to the message of a failure below, since the expectations themselves do
        // not name their inputs.
        SCOPED_TRACE(testing::Message() << a << ", " << b);
        // The second vector holds the pair reversed, so one call computes a op b in lane 0 and b
        // op a in lane 1. Operations that depend on operand order are thus tried both ways at
        // once.
        const double in[2] = {a, b}, other[2] = {b, a};
        const sse2::F64x2 x = sse2::f64x2_load(in), y = sse2::f64x2_load(other);
        const portable::F64x2 px = portable::f64x2_load(in), py = portable::f64x2_load(other);
        // The table straddles the int32 limits: 2147483647.99 still truncates to 2147483647, while
        // 2147483648.0, the infinities and NaN have no int32 value, and the two forms must agree
        // on those too.
        EXPECT_EQ(sse2::f64_truncToI32(a), portable::f64_truncToI32(a));
        // Arithmetic can produce NaN from ordinary table values, such as infinity minus infinity,
        // hence the looser comparison for these four and for the square root.
        EXPECT_TRUE(sameDoubles(sse2::f64x2_add(x, y), portable::f64x2_add(px, py)));
        EXPECT_TRUE(sameDoubles(sse2::f64x2_sub(x, y), portable::f64x2_sub(px, py)));
        EXPECT_TRUE(sameDoubles(sse2::f64x2_mul(x, y), portable::f64x2_mul(px, py)));
        EXPECT_TRUE(sameDoubles(sse2::f64x2_div(x, y), portable::f64x2_div(px, py)));
        // Compare results are masks, and a lane of all ones read as a double is a NaN. sameDoubles
        // would accept it against any other NaN, so masks are compared by bytes.
        EXPECT_EQ(bytesOf(sse2::f64x2_cmpeq(x, y)), bytesOf(portable::f64x2_cmpeq(px, py)));
        EXPECT_EQ(bytesOf(sse2::f64x2_cmpge(x, y)), bytesOf(portable::f64x2_cmpge(px, py)));
        EXPECT_EQ(bytesOf(sse2::f64x2_cmpgt(x, y)), bytesOf(portable::f64x2_cmpgt(px, py)));
        EXPECT_TRUE(sameDoubles(sse2::f64x2_sqrt(x), portable::f64x2_sqrt(px)));
        // Byte equality also fixes which operand is returned when neither is greater, as for 0.0
        // against -0.0 or a pair with a NaN.
        EXPECT_EQ(bytesOf(sse2::f64x2_max(x, y)), bytesOf(portable::f64x2_max(px, py)));
        EXPECT_EQ(bytesOf(sse2::f64x2_min(x, y)), bytesOf(portable::f64x2_min(px, py)));
        EXPECT_EQ(bytesOf(sse2::f64x2_and(x, y)), bytesOf(portable::f64x2_and(px, py)));
        EXPECT_EQ(bytesOf(sse2::f64x2_or(x, y)), bytesOf(portable::f64x2_or(px, py)));
        EXPECT_EQ(bytesOf(sse2::f64x2_andnot(x, y)), bytesOf(portable::f64x2_andnot(px, py)));
        // Two doubles fill only half of the 16 bytes with 32-bit results. The other half is
        // compared as well, so both forms must leave the same there.
        EXPECT_EQ(bytesOf(sse2::f64x2_truncToI32(x)), bytesOf(portable::f64x2_truncToI32(px)));
        EXPECT_EQ(bytesOf(sse2::f64x2_bits(x)), bytesOf(portable::f64x2_bits(px)));
        EXPECT_EQ(bytesOf(sse2::f64x2_negate(x)), bytesOf(portable::f64x2_negate(px)));
        // The narrowing rounds as the frame loop's rounding mode says, and
        // widening back is exact.
        for (int mode : {FE_TONEAREST, FE_TOWARDZERO}) {
            // The mode changes the result: 1e300 narrows to infinity when rounding to nearest, but
            // to the largest finite float when rounding toward zero.
            std::fesetround(mode);
            const sse2::I32x4 narrowed = sse2::f64x2_toFloats(x);
            const portable::I32x4 portableNarrowed = portable::f64x2_toFloats(px);
            // Restored before any expectation runs, so the remaining operations of this pair and
            // the later tests do not inherit rounding toward zero.
            std::fesetround(FE_TONEAREST);
            EXPECT_EQ(bytesOf(narrowed), bytesOf(portableNarrowed)) << "rounding mode " << mode;
            EXPECT_TRUE(
                sameDoubles(sse2::f64x2_fromFloatLanes(narrowed), portable::f64x2_fromFloatLanes(portableNarrowed)));
        }
        EXPECT_EQ(bytesOf(sse2::f64x2_swap(x)), bytesOf(portable::f64x2_swap(px)));
        EXPECT_EQ(bytesOf(sse2::f64x2_splatLow(x)), bytesOf(portable::f64x2_splatLow(px)));
        EXPECT_EQ(bytesOf(sse2::f64x2_splatHigh(x)), bytesOf(portable::f64x2_splatHigh(px)));
        EXPECT_EQ(bytesOf(sse2::f64x2_set(a, b)), bytesOf(portable::f64x2_set(a, b)));
        // Narrowed once and shared, so that a difference can come only from the widening.
        const float floats[2] = {static_cast<float>(a), static_cast<float>(b)};
        EXPECT_EQ(bytesOf(sse2::f64x2_fromFloats(floats)), bytesOf(portable::f64x2_fromFloats(floats)));
        double out[2], portableOut[2];
        sse2::f64x2_store(out, sse2::f64x2_splat(a));
        portable::f64x2_store(portableOut, portable::f64x2_splat(a));
        // memcmp treats a NaN as equal to its own bits and tells the two zeros apart; comparing
        // the doubles with == would fail on both counts.
        EXPECT_EQ(std::memcmp(out, portableOut, sizeof out), 0);
        EXPECT_EQ(std::bit_cast<uint64_t>(sse2::f64x2_high(x)), std::bit_cast<uint64_t>(portable::f64x2_high(px)));
        EXPECT_EQ(std::bit_cast<uint64_t>(sse2::f64x2_low(x)), std::bit_cast<uint64_t>(portable::f64x2_low(px)));
    });
}

TEST(Simd, EveryIntegerOperationGivesTheBitsOfItsScalarTwin)
{
    // Vectors of four lanes taken in turn from the table, so that every value
    // meets every other in some lane.
    const size_t n = ints.size();
    // A table for the gathers, each entry different.
    std::vector<uint32_t> table(65536);
    // The multiplier is odd, so multiplying modulo 2^32 maps different indices to different
    // entries, and a gather from a wrong index cannot go unnoticed.
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint32_t>(i) * 2654435761u;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            // With i = 1 and j = 2 this gives 1, -1, 127, -32769, and b gives -1, 1, INT32_MIN,
            // 127. Lanes 0 and 1 hold the pair in both orders; the other two bring in further
            // values.
            const int32_t a[4] = {ints[i], ints[j], ints[(i + j) % n], ints[(i * 7 + 3) % n]};
            const int32_t b[4] = {ints[j], ints[i], ints[(i * 3 + j * 5) % n], ints[(j + 1) % n]};
            SCOPED_TRACE(testing::Message() << a[0] << " " << a[1] << " " << a[2] << " " << a[3] << " / " << b[0] << " "
                                            << b[1] << " " << b[2] << " " << b[3]);
            const sse2::I32x4 x = sse2::i32x4_load(a), y = sse2::i32x4_load(b);
            const portable::I32x4 px = portable::i32x4_load(a), py = portable::i32x4_load(b);
            // Includes sums past the int32 range, such as INT32_MAX plus 1 at i = 12 and j = 1,
            // where both forms must give the same bits.
            EXPECT_EQ(bytesOf(sse2::i32x4_add(x, y)), bytesOf(portable::i32x4_add(px, py)));
            EXPECT_EQ(bytesOf(sse2::i32x4_sub(x, y)), bytesOf(portable::i32x4_sub(px, py)));
            EXPECT_EQ(bytesOf(sse2::i32x4_and(x, y)), bytesOf(portable::i32x4_and(px, py)));
            EXPECT_EQ(bytesOf(sse2::i32x4_or(x, y)), bytesOf(portable::i32x4_or(px, py)));
            EXPECT_EQ(bytesOf(sse2::i32x4_xor(x, y)), bytesOf(portable::i32x4_xor(px, py)));
            EXPECT_EQ(bytesOf(sse2::i32x4_andnot(x, y)), bytesOf(portable::i32x4_andnot(px, py)));
            EXPECT_EQ(bytesOf(sse2::i32x4_cmpgt(x, y)), bytesOf(portable::i32x4_cmpgt(px, py)));
            EXPECT_EQ(bytesOf(sse2::i32x4_cmplt(x, y)), bytesOf(portable::i32x4_cmplt(px, py)));
            EXPECT_EQ(bytesOf(sse2::i32x4_cmpeq(x, y)), bytesOf(portable::i32x4_cmpeq(px, py)));
            // Shift counts, move distances and shuffle orders are template arguments, so these
            // lines cover just the values they name; another value needs a line of its own.
            EXPECT_EQ(bytesOf(sse2::i32x4_shiftLeft<16>(x)), bytesOf(portable::i32x4_shiftLeft<16>(px)));
            EXPECT_EQ(bytesOf(sse2::i32x4_shiftRight<9>(x)), bytesOf(portable::i32x4_shiftRight<9>(px)));
            EXPECT_EQ(bytesOf(sse2::i32x4_shiftRightArith<16>(x)), bytesOf(portable::i32x4_shiftRightArith<16>(px)));
            EXPECT_EQ(bytesOf(sse2::i32x4_moveUp<1>(x)), bytesOf(portable::i32x4_moveUp<1>(px)));
            EXPECT_EQ(bytesOf(sse2::i32x4_moveUp<3>(x)), bytesOf(portable::i32x4_moveUp<3>(px)));
            EXPECT_EQ(bytesOf(sse2::i32x4_moveDown<1>(x)), bytesOf(portable::i32x4_moveDown<1>(px)));
            EXPECT_EQ(bytesOf(sse2::i32x4_shuffle<0, 2, 1, 3>(x)), bytesOf(portable::i32x4_shuffle<0, 2, 1, 3>(px)));
            EXPECT_EQ(bytesOf(sse2::i32x4_shuffle<0, 2, 3, 3>(x)), bytesOf(portable::i32x4_shuffle<0, 2, 3, 3>(px)));
            EXPECT_EQ(bytesOf(sse2::i32x4_oddLanes(x, y)), bytesOf(portable::i32x4_oddLanes(px, py)));
            EXPECT_EQ(bytesOf(sse2::i32x4_interleaveLow(x, y)), bytesOf(portable::i32x4_interleaveLow(px, py)));
            EXPECT_EQ(bytesOf(sse2::i32x4_interleaveHigh(x, y)), bytesOf(portable::i32x4_interleaveHigh(px, py)));
            EXPECT_EQ(bytesOf(sse2::i64x2_interleaveLow(x, y)), bytesOf(portable::i64x2_interleaveLow(px, py)));
            EXPECT_EQ(bytesOf(sse2::i64x2_interleaveHigh(x, y)), bytesOf(portable::i64x2_interleaveHigh(px, py)));
            EXPECT_EQ(bytesOf(sse2::i32x4_shiftRightArith<31>(x)), bytesOf(portable::i32x4_shiftRightArith<31>(px)));
            EXPECT_EQ(sse2::i32x4_signMask(x), portable::i32x4_signMask(px));
            // Indices within the table: the low 16 bits of each lane.
            const sse2::I32x4 index = sse2::i32x4_and(x, sse2::i32x4_splat(0xFFFF));
            const portable::I32x4 portableIndex = portable::i32x4_and(px, portable::i32x4_splat(0xFFFF));
            EXPECT_EQ(bytesOf(sse2::i32x4_gather(table.data(), index)),
                      bytesOf(portable::i32x4_gather(table.data(), portableIndex)));
            EXPECT_EQ(sse2::i32x4_first(x), portable::i32x4_first(px));
            EXPECT_EQ(bytesOf(sse2::i32x4_pack16(x, y)), bytesOf(portable::i32x4_pack16(px, py)));
            // From here the same 128 bits also serve as 16-bit and 8-bit lanes. The int 0x80FF,
            // for example, holds a 16-bit lane of -32513, well below the signed byte range.
            EXPECT_EQ(bytesOf(sse2::i16x8_pack8(x, y)), bytesOf(portable::i16x8_pack8(px, py)));
            EXPECT_EQ(bytesOf(sse2::i16x8_packUnsigned8(x, y)), bytesOf(portable::i16x8_packUnsigned8(px, py)));
            EXPECT_EQ(bytesOf(sse2::i8x16_widenLow(x)), bytesOf(portable::i8x16_widenLow(px)));
            EXPECT_EQ(bytesOf(sse2::i8x16_widenHigh(x)), bytesOf(portable::i8x16_widenHigh(px)));
            EXPECT_EQ(bytesOf(sse2::i16x8_mulLow(x, y)), bytesOf(portable::i16x8_mulLow(px, py)));
            EXPECT_EQ(bytesOf(sse2::i16x8_shiftRight<8>(x)), bytesOf(portable::i16x8_shiftRight<8>(px)));
            EXPECT_EQ(bytesOf(sse2::i8x16_cmpgt(x, y)), bytesOf(portable::i8x16_cmpgt(px, py)));
            EXPECT_EQ(sse2::i8x16_signMask(x), portable::i8x16_signMask(px));
            EXPECT_EQ(bytesOf(sse2::i64x2_sub(x, y)), bytesOf(portable::i64x2_sub(px, py)));
            EXPECT_EQ(bytesOf(sse2::i64x2_shiftRight<31>(x)), bytesOf(portable::i64x2_shiftRight<31>(px)));
            EXPECT_EQ(bytesOf(sse2::i32x4_set(a[0], a[1], a[2], a[3])),
                      bytesOf(portable::i32x4_set(a[0], a[1], a[2], a[3])));
            EXPECT_EQ(bytesOf(sse2::i32x4_splat(a[0])), bytesOf(portable::i32x4_splat(a[0])));
            EXPECT_EQ(bytesOf(sse2::i32x4_fromInt(a[0])), bytesOf(portable::i32x4_fromInt(a[0])));
            // Joins a[0] as the high half and a[1] as the low half. The unsigned cast stops sign
            // extension: 1 and -1 give 0x00000001FFFFFFFF, where a plain -1 would set the high
            // half to ones.
            EXPECT_EQ(bytesOf(sse2::i64x2_splat(static_cast<int64_t>(a[0]) << 32 | static_cast<uint32_t>(a[1]))),
                      bytesOf(portable::i64x2_splat(static_cast<int64_t>(a[0]) << 32 | static_cast<uint32_t>(a[1]))));
            // The cast keeps the low byte, so 0x12345678 gives 0x78 and 128 gives -128.
            EXPECT_EQ(bytesOf(sse2::i8x16_splat(static_cast<int8_t>(a[0]))),
                      bytesOf(portable::i8x16_splat(static_cast<int8_t>(a[0]))));
            int32_t stored[4], portableStored[4];
            sse2::i32x4_store(stored, x);
            portable::i32x4_store(portableStored, px);
            EXPECT_EQ(std::memcmp(stored, portableStored, sizeof stored), 0);
            // Zeroed first, because any element the store leaves unwritten is still compared below
            // and would otherwise be indeterminate.
            int32_t low[4] = {}, portableLow[4] = {};
            sse2::i32x4_storeLow(low, x);
            portable::i32x4_storeLow(portableLow, px);
            EXPECT_EQ(std::memcmp(low, portableLow, sizeof low), 0);
            // An aligned SSE2 store faults on an address that is not a multiple of 16, and a plain
            // int32_t array promises only the alignment of its elements.
            alignas(16) int32_t aligned[4], portableAligned[4];
            sse2::i32x4_storeAligned(aligned, x);
            portable::i32x4_storeAligned(portableAligned, px);
            EXPECT_EQ(std::memcmp(aligned, portableAligned, sizeof aligned), 0);
        }
}

#else

TEST(Simd, EveryOperationGivesTheBitsOfItsScalarTwin)
{
    // A skip shows up in the test report, so a run that compared nothing is not mistaken for one
    // that passed.
    GTEST_SKIP() << "this build has only the portable forms";
}

#endif

}  // namespace
