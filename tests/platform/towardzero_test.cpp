// The emulated rounding toward zero against the processor's own: every operation on
// random operands of every magnitude, the ends of the range, subnormals, infinities
// and NaNs, gives the bits the processor gives with its rounding set toward zero.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "platform/towardzero.h"

namespace {

// Operands drawn from generators with fixed seeds go twice through the same operation: once on the
// processor with its rounding mode switched toward zero, once through the towardZero functions
// with towardZeroActive set. The two results are then compared bit by bit. The processor's mode
// and the flag are state shared by all the tests here, so both are put back before an assertion
// can leave a test. The last test depends on that, as it expects plain round-to-nearest results
// with the flag clear.
int operandCount()
{
    // Unset, zero, negative or non-numeric text gives the default of 200000, as atoi returns 0 for
    // text that doesn't start with a number. The count applies to each operation separately, not
    // to the whole test.
    const char* s = std::getenv("VORANTIX_ROUNDING_OPERANDS");
    return (s && std::atoi(s) > 0) ? std::atoi(s) : 200000;
}

uint64_t bitsOf(double d)
{
    // Copying the bytes avoids the undefined behaviour of reading a double through an integer
    // pointer.
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

uint32_t bitsOf(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Operands: random bit patterns (every exponent), values near one another (sums that
// cancel, quotients near 1), integers, and the special values.
struct Operands {
    // The seed is fixed, so a failing operand comes up again when the same build is run again.
    std::mt19937_64 rng{20270103};

    // May return infinity or NaN, and leaves last alone; next64 is the one that updates it.
    double f64()
    {
        switch (rng() % 6) {
        case 0:
        case 1: {
            const uint64_t u = rng();
            double d;
            std::memcpy(&d, &u, sizeof d);
            return d;
        }
        // A 53-bit integer over 2^53 is a fraction in [0, 1), scaled here by 2^-60 to 2^59. The
        // integer fits a double's significand, so nothing is rounded.
        case 2: return std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 120) - 60 - 53);
        // The signed shift by 0 to 59 keeps the sign and leaves integers of very different
        // lengths, from 64 bits down to 5.
        case 3: return static_cast<double>(static_cast<int64_t>(rng()) >> (rng() % 60));
        case 4: {
            const double special[] = {0.0,
                                      -0.0,
                                      1.0,
                                      -1.0,
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::max(),
                                      -std::numeric_limits<double>::max(),
                                      std::numeric_limits<double>::min(),
                                      std::numeric_limits<double>::denorm_min(),
                                      0x1p-1060,
                                      0x1.8p-1040,
                                      0x1p995,
                                      0x1p-960};
            return special[rng() % (sizeof special / sizeof special[0])];
        }
        // Moves last by up to 1000 steps of 2^-50 of itself, either way. From 1.0, a draw of 1001
        // gives 1 + 2^-50, four representable doubles above 1.
        default: return last * (1.0 + std::ldexp(static_cast<double>(static_cast<int64_t>(rng() % 2001) - 1000), -50));
        }
    }
    // The latest value from next64. It stays finite, since an infinity or NaN here would pass into
    // the values derived from it.
    double last = 1.0;
    double next64()
    {
        last = f64();
        if (!std::isfinite(last)) last = 1.0;
        return last;
    }
    float next32()
    {
        if (rng() % 4 == 0) {
            const uint32_t u = static_cast<uint32_t>(rng());
            float f;
            std::memcpy(&f, &u, sizeof f);
            return f;
        }
        // The two factors cancel for most doubles. One below about 2^-122 becomes subnormal on the
        // way and may lose low bits, and one below about 2^-175 ends as zero.
        return static_cast<float>(next64() * 0x1p-900 * 0x1p900);
    }
};

// The processor's result with its rounding toward zero. The operands pass through
// volatile memory so that no operation is folded or moved past the mode switches.
template <typename T, typename Op> T hardware(T a, T b, Op op)
{
    volatile T x = a, y = b;
    std::fesetround(FE_TOWARDZERO);
    volatile T r = op(x, y);
    // Nearest must be back before emulated runs on this thread; otherwise the emulation would run
    // under the very mode it is checked against.
    std::fesetround(FE_TONEAREST);
    return r;
}

template <typename T, typename Op> T emulated(T a, T b, Op op)
{
    // Only the flag changes here; the processor stays in its round-to-nearest mode.
    towardZeroActive = 1;
    const T r = op(a, b);
    towardZeroActive = 0;
    return r;
}

template <typename T> bool same(T a, T b)
{
    // Any NaN matches any other, whatever its sign or payload. All else is compared by bits, so
    // 0.0 and -0.0 differ, which == would miss.
    if (std::isnan(a) && std::isnan(b)) return true;
    return bitsOf(a) == bitsOf(b);
}

TEST(TowardZero, ArithmeticAsTheProcessorRoundsIt)
{
    Operands g;
    const int n = operandCount();
    struct F64 {
        const char* name;
        double (*ours)(double, double);
        double (*cpu)(double, double);
    } f64[] = {
        {"add", towardZeroAddF64, [](double a, double b) { return a + b; }},
        {"sub", towardZeroSubF64, [](double a, double b) { return a - b; }},
        {"mul", towardZeroMulF64, [](double a, double b) { return a * b; }},
        {"div", towardZeroDivF64, [](double a, double b) { return a / b; }},
        {"sqrt", [](double a, double) { return towardZeroSqrtF64(a); }, [](double a, double) { return std::sqrt(a); }},
    };
    for (const F64& op : f64)
        for (int i = 0; i < n; ++i) {
            // a is initialised first, so g.last is a itself. Every third b is therefore a times
            // 1.0000001, which makes differences cancel and quotients fall near 1.
            const double a = g.next64(), b = (i % 3 == 0) ? g.last * 1.0000001 : g.f64();
            const double want = hardware(a, b, op.cpu), got = emulated(a, b, op.ours);
            ASSERT_TRUE(same(want, got)) << op.name << std::hexfloat << " " << a << " " << b << ": " << want << " vs "
                                         << got;
        }
    // Subnormal and tiny operands times huge ones, whose products land inside the range.
    for (int i = 0; i < n; ++i) {
        // Lies below 2^-1074 to 2^-975 depending on the draw, so it may be subnormal or even zero.
        const double tiny =
            std::ldexp(static_cast<double>(g.rng() >> 11), -1074 - 53 + static_cast<int>(g.rng() % 100));
        // Adding 2^52 keeps the integer away from zero, so the value lies between 2^952 and 1.5 *
        // 2^1022 and is always finite.
        const double huge =
            std::ldexp(static_cast<double>(g.rng() >> 11) + 0x1p52, 900 + static_cast<int>(g.rng() % 70));
        for (const F64& op : f64) {
            const double want = hardware(tiny, huge, op.cpu), got = emulated(tiny, huge, op.ours);
            ASSERT_TRUE(same(want, got)) << op.name << std::hexfloat << " " << tiny << " " << huge;
            // The order matters for division: tiny / huge is too small for any subnormal and
            // becomes zero, while huge / tiny overflows, which toward zero gives the largest
            // finite value, or infinity if tiny is zero.
            const double want2 = hardware(huge, tiny, op.cpu), got2 = emulated(huge, tiny, op.ours);
            ASSERT_TRUE(same(want2, got2)) << op.name << std::hexfloat << " " << huge << " " << tiny;
        }
    }
    struct F32 {
        const char* name;
        float (*ours)(float, float);
        float (*cpu)(float, float);
    } f32[] = {
        {"add", towardZeroAddF32, [](float a, float b) { return a + b; }},
        {"sub", towardZeroSubF32, [](float a, float b) { return a - b; }},
        {"mul", towardZeroMulF32, [](float a, float b) { return a * b; }},
        {"div", towardZeroDivF32, [](float a, float b) { return a / b; }},
        {"sqrt", [](float a, float) { return towardZeroSqrtF32(a); }, [](float a, float) { return std::sqrt(a); }},
    };
    for (const F32& op : f32)
        for (int i = 0; i < n; ++i) {
            const float a = g.next32(), b = (i % 3 == 0) ? a * 1.0001f : g.next32();
            const float want = hardware(a, b, op.cpu), got = emulated(a, b, op.ours);
            ASSERT_TRUE(same(want, got)) << op.name << std::hexfloat << " " << a << " " << b << ": " << want << " vs "
                                         << got;
        }
}

// Products and quotients of normal operands whose results land at the edges the
// common case must hand over or still get right: the smallest normal (just above and
// below it, where the nearest result may round up to it), the largest finite value, and
// significands whose product rounds up to the next power of two; sums around 2^1022,
// sums that overflow and sums of subnormals.
TEST(TowardZero, EdgesOfTheCommonCase)
{
    std::mt19937_64 rng{20270104};
    // A significand in [1, 2): random, or within a few units of 1 or of 2.
    const auto significandOf = [&rng](int kind) {
        const uint64_t few = rng() % 8;
        // Kind 1 gives 1 plus 0 to 7 units of 2^-52. Kind 2 counts down from the all-ones
        // fraction: few = 0 gives 2 - 2^-52, the largest double below 2.
        const uint64_t bits = kind == 0 ? (rng() >> 12) : kind == 1 ? few : 0xfffffffffffffu - few;
        return 1.0 + std::ldexp(static_cast<double>(bits), -52);
    };
    struct Edge {
        const char* name;
        double (*ours)(double, double);
        double (*cpu)(double, double);
        int aExponent, resultExponent;  // of the operand a and of the result
    } edges[] = {
        {"mul at the smallest normal", towardZeroMulF64, [](double a, double b) { return a * b; }, -500, -1022},
        {"mul under the smallest normal", towardZeroMulF64, [](double a, double b) { return a * b; }, 300, -1023},
        {"mul at the largest", towardZeroMulF64, [](double a, double b) { return a * b; }, 700, 1023},
        {"mul near one", towardZeroMulF64, [](double a, double b) { return a * b; }, 0, 0},
        {"div at the smallest normal", towardZeroDivF64, [](double a, double b) { return a / b; }, -600, -1022},
        {"div under the smallest normal", towardZeroDivF64, [](double a, double b) { return a / b; }, -1000, -1023},
        {"div at the largest", towardZeroDivF64, [](double a, double b) { return a / b; }, 1000, 1023},
        {"div near one", towardZeroDivF64, [](double a, double b) { return a / b; }, 0, 0},
        {"add near 2^1022", towardZeroAddF64, [](double a, double b) { return a + b; }, 1021, 1021},
        {"sub near 2^1022", towardZeroSubF64, [](double a, double b) { return a - b; }, 1021, 1021},
        {"add overflowing", towardZeroAddF64, [](double a, double b) { return a + b; }, 1023, 1023},
        {"add of subnormals", towardZeroAddF64, [](double a, double b) { return a + b; }, -1022, -1022},
        {"sub of subnormals", towardZeroSubF64, [](double a, double b) { return a - b; }, -1022, -1022},
    };
    for (const Edge& edge : edges)
        for (int i = 0; i < 30000; ++i) {
            // Kinds repeat every 9 rounds and signs every 16, so any 144 rounds in a row pair each
            // combination of kinds with each combination of signs.
            const double a = std::ldexp(significandOf(i % 3), edge.aExponent) * ((i & 4) ? -1.0 : 1.0);
            const double sb = significandOf((i / 3) % 3) * ((i & 8) ? -1.0 : 1.0);
            // b puts the result's exponent at (or one off) the edge.
            const int bExponent = edge.ours == towardZeroDivF64   ? edge.aExponent - edge.resultExponent
                                  : edge.ours == towardZeroMulF64 ? edge.resultExponent - edge.aExponent
                                                                  : edge.resultExponent - static_cast<int>(rng() % 60);
            // For the first row b gets exponent -1022 + 500 = -522 or -523, so the product falls
            // on either side of 2^-1022. For sums b lies up to 60 powers of two under the result's
            // exponent, far enough that it may affect only the rounding.
            const double b = std::ldexp(sb, bExponent - static_cast<int>(rng() % 2));
            const double want = hardware(a, b, edge.cpu), got = emulated(a, b, edge.ours);
            ASSERT_TRUE(same(want, got)) << edge.name << std::hexfloat << " " << a << " " << b << ": " << want << " vs "
                                         << got;
        }
}

TEST(TowardZero, ConversionsAsTheProcessorRoundsThem)
{
    Operands g;
    const int n = operandCount();
    for (int i = 0; i < n; ++i) {
        const double d = g.next64();
        // The helpers take and return one type, so the float is widened back to double, which is
        // exact and hides no difference.
        ASSERT_TRUE(
            same(hardware(d, 0.0, [](double a, double) { return static_cast<double>(static_cast<float>(a)); }),
                 static_cast<double>(emulated(d, 0.0, [](double a, double) { return towardZeroDemoteF64(a); }))))
            << std::hexfloat << d;
        // Shifts of 0 to 63 give integers of every length. Those over 24 bits may not fit a float:
        // 16777219 becomes 16777218 toward zero but 16777220 to nearest.
        const int64_t w = static_cast<int64_t>(g.rng()) >> (g.rng() % 64);
        const uint64_t u = g.rng() >> (g.rng() % 64);
        const int32_t v = static_cast<int32_t>(w);
        // Operand and result types differ here, so the steps of hardware are written out by hand,
        // again with volatile on both sides of the mode switches.
        volatile int64_t vw = w;
        volatile uint64_t vu = u;
        volatile int32_t vv = v;
        volatile uint32_t vx = static_cast<uint32_t>(u);
        std::fesetround(FE_TOWARDZERO);
        volatile const float hw[] = {static_cast<float>(vw), static_cast<float>(vu), static_cast<float>(vv),
                                     static_cast<float>(vx)};
        // Only the 64-bit sources are tried, as a double holds any 32-bit integer exactly.
        volatile const double hd[] = {static_cast<double>(vw), static_cast<double>(vu)};
        std::fesetround(FE_TONEAREST);
        towardZeroActive = 1;
        const float ew[] = {towardZeroFromI64(w), towardZeroFromU64(u), towardZeroFromI32(v),
                            towardZeroFromU32(static_cast<uint32_t>(u))};
        const double ed[] = {towardZeroFromI64F64(w), towardZeroFromU64F64(u)};
        towardZeroActive = 0;
        // k names the source type in a failure: 0 is int64, 1 uint64, 2 int32, 3 uint32.
        for (int k = 0; k < 4; ++k) ASSERT_TRUE(same(hw[k], ew[k])) << k << " " << w << " " << u;
        for (int k = 0; k < 2; ++k) ASSERT_TRUE(same(hd[k], ed[k])) << k << " " << w << " " << u;
    }
}

TEST(TowardZero, RoundsToNearestWhileInactive)
{
    Operands g;
    for (int i = 0; i < 10000; ++i) {
        const double a = g.next64(), b = g.f64();
        ASSERT_TRUE(same(a * b, towardZeroMulF64(a, b)));
        ASSERT_TRUE(same(a / b, towardZeroDivF64(a, b)));
        const float x = g.next32(), y = g.next32();
        ASSERT_TRUE(same(x + y, towardZeroAddF32(x, y)));
        // std::nearbyint follows the processor's mode, which is nearest here, with halves going to
        // the even integer: 2.5 gives 2.
        ASSERT_TRUE(same(std::nearbyint(a), towardZeroNearestF64(a)));
    }
}

}  // namespace
