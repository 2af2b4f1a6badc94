// The project's own elementary functions against the C library's: within one unit in
// the last place over a few million arguments spread over each function's domain,
// the same special values, and the same bits whatever the caller's rounding mode.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "math/elementary.h"

namespace {

// Doubles in the order of the number line, as integers: neighbours differ by one.
int64_t ordered(double d)
{
    // The bits of a positive double already rise with its value as a signed integer, while those
    // of a negative one run backwards from INT64_MIN. Subtracting from INT64_MIN turns them round:
    // -0 (INT64_MIN) becomes 0, the same as +0, and the smallest negative denormal (INT64_MIN + 1)
    // becomes -1.
    int64_t i;
    std::memcpy(&i, &d, sizeof i);
    return i < 0 ? std::numeric_limits<int64_t>::min() - i : i;
}

// Two NaNs count as equal whatever their bits; a NaN against a number gives the largest distance,
// so it fails any limit used here. Infinity lies one step past the largest finite double, so a
// limit of one lets those two stand for each other.
int64_t ulpsApart(double a, double b)
{
    if (std::isnan(a) && std::isnan(b)) return 0;
    if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<int64_t>::max();
    if (a == b) return 0;  // +0 and -0 are told apart by the special-value test
    // Values of opposite sign can lie almost 2^64 steps apart, which overflows int64_t, so the
    // difference is taken in 128 bits and capped on return.
    const __int128 d = static_cast<__int128>(ordered(a)) - ordered(b);
    const __int128 m = d < 0 ? -d : d;
    return m > std::numeric_limits<int64_t>::max() ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(m);
}

// Arguments per range; VORANTIX_MATH_ARGS raises it for a longer run.
int argumentCount()
{
    const char* s = std::getenv("VORANTIX_MATH_ARGS");
    // atoi gives 0 for text that is not a number, so such a setting falls back to the default just
    // as zero or a negative one does.
    return (s && std::atoi(s) > 0) ? std::atoi(s) : 150000;
}

using Fn = double (*)(double);

// One row of the comparison: a function of one double, its reference, and the interval the
// arguments are drawn from.
struct Range {
    const char* name;
    Fn ours;
    Fn system;
    double lo, hi;
    bool binaryExponent;  // lo..hi are powers of two; the sign is random
};

// Functions of two arguments are tested along one argument with the other fixed, so that they fit
// Fn.
double ourAtan2y(double y)
{
    return num_atan2(y, 0.7);
}
double systemAtan2y(double y)
{
    return std::atan2(y, 0.7);
}
double ourAtan2x(double x)
{
    return num_atan2(-0.3, x);
}
double systemAtan2x(double x)
{
    return std::atan2(-0.3, x);
}
// Rows with binaryExponent draw negative arguments too; the absolute value keeps them in the
// logarithm's domain.
double ourLogAbs(double x)
{
    return num_log(std::fabs(x));
}
double systemLogAbs(double x)
{
    return std::log(std::fabs(x));
}
// A negative base with the fractional exponent 2.37 would give NaN on both sides and test nothing,
// hence the absolute value.
double ourPowBase(double x)
{
    return num_pow(std::fabs(x), 2.37);
}
double systemPowBase(double x)
{
    return std::pow(std::fabs(x), 2.37);
}
// Over the row's -3000 to 3000 the result runs from about e^559 down to e^-559, so it neither
// overflows nor becomes denormal.
double ourPowExponent(double y)
{
    return num_pow(0.83, y);
}
double systemPowExponent(double y)
{
    return std::pow(0.83, y);
}
double ourSinf(double x)
{
    return num_sinf(static_cast<float>(x));
}
// The argument is narrowed exactly as in ourSinf, but the sine stays a double; the test rounds it
// to float before comparing.
double systemSinf(double x)
{
    return std::sin(static_cast<double>(static_cast<float>(x)));
}
double ourCosf(double x)
{
    return num_cosf(static_cast<float>(x));
}
double systemCosf(double x)
{
    return std::cos(static_cast<double>(static_cast<float>(x)));
}
// std::sin is an overloaded name; this wrapper and those after it give one plain double signature
// to store in Fn.
double sinD(double x)
{
    return std::sin(x);
}
double cosD(double x)
{
    return std::cos(x);
}
double tanD(double x)
{
    return std::tan(x);
}
double asinD(double x)
{
    return std::asin(x);
}
double acosD(double x)
{
    return std::acos(x);
}
double atanD(double x)
{
    return std::atan(x);
}
double expD(double x)
{
    return std::exp(x);
}

// Where a function has two rows, the first spreads arguments evenly over a small interval and the
// second evenly over binary exponents, reaching tiny and, where the domain allows, huge values.
// For asin and acos the exponent stops at 0, so the magnitude stays within 1.
const Range kRanges[] = {
    {"sin", num_sin, sinD, -10, 10, false},
    {"sin", num_sin, sinD, -40, 1023, true},
    {"cos", num_cos, cosD, -10, 10, false},
    {"cos", num_cos, cosD, -40, 1023, true},
    {"tan", num_tan, tanD, -10, 10, false},
    {"tan", num_tan, tanD, -40, 1023, true},
    {"asin", num_asin, asinD, -1, 1, false},
    {"asin", num_asin, asinD, -70, 0, true},
    {"acos", num_acos, acosD, -1, 1, false},
    {"acos", num_acos, acosD, -70, 0, true},
    {"atan", num_atan, atanD, -10, 10, false},
    {"atan", num_atan, atanD, -1000, 1000, true},
    {"atan2 of y", ourAtan2y, systemAtan2y, -1000, 1000, true},
    {"atan2 of x", ourAtan2x, systemAtan2x, -1000, 1000, true},
    {"exp", num_exp, expD, -745, 709, false},
    {"log", ourLogAbs, systemLogAbs, -1074, 1023, true},
    {"pow of x", ourPowBase, systemPowBase, -250, 250, true},
    {"pow of y", ourPowExponent, systemPowExponent, -3000, 3000, false},
    // The single-precision forms are the correctly rounded float of the double function.
    {"sinf", ourSinf, systemSinf, -10, 10, false},
    {"cosf", ourCosf, systemCosf, -10, 10, false},
};

TEST(Elementary, WithinOneUlpOfTheSystemLibrary)
{
    const int n = argumentCount();
    for (const Range& r : kRanges) {
        // Seeding afresh for each row makes its arguments independent of the other rows, so adding
        // or reordering rows doesn't change them.
        std::mt19937_64 rng(20270103);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        int64_t worst = 0;
        double worstAt = 0;
        long differ = 0;
        for (int i = 0; i < n; ++i) {
            double x = r.lo + (r.hi - r.lo) * u(rng);
            // Here x was drawn as an exponent. In the -40 to 1023 row a draw of 0.5 gives 491.5,
            // so the argument is plus or minus 2^491.5.
            if (r.binaryExponent) x = std::exp2(x) * ((rng() & 1) ? -1.0 : 1.0);
            double system = r.system(x);
            // The float functions return a float widened to double, so the reference must be
            // narrowed and widened likewise before distances mean anything.
            if (r.ours == ourSinf || r.ours == ourCosf) system = static_cast<float>(system);
            const int64_t d = ulpsApart(r.ours(x), system);
            if (d) ++differ;
            if (d > worst) {
                worst = d;
                worstAt = x;
            }
        }
        // A float ulp is 2^29 double ulps; the float forms may differ by one of those.
        const int64_t limit = (r.ours == ourSinf || r.ours == ourCosf) ? (int64_t(1) << 29) : 1;
        // The worst argument is printed in hexadecimal so that it can be reproduced to the last
        // bit.
        EXPECT_LE(worst, limit) << r.name << " over [" << r.lo << ", " << r.hi << "], at " << std::hexfloat << worstAt;
        // Both sides are nearly always correctly rounded: they agree on almost every argument.
        EXPECT_LT(differ, n / 100) << r.name << " over [" << r.lo << ", " << r.hi << "]";
    }
}

TEST(Elementary, SpecialValuesAsTheSystemLibrary)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double big = std::numeric_limits<double>::max();
    // Besides zeros, infinities and NaN, the list has 2 and 3 outside the domain of asin and acos,
    // the double nearest to half pi, where tan is huge, and 710 and -746, where exp overflows to
    // infinity and underflows to zero.
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             0.5,
                             -0.5,
                             2.0,
                             -2.0,
                             3.0,
                             -3.0,
                             1e-300,
                             -1e-300,
                             tiny,
                             -tiny,
                             big,
                             -big,
                             inf,
                             -inf,
                             nan,
                             0x1p-27,
                             0x1p-28,
                             0x1p20,
                             0x1.921fb54442d18p+0,
                             1e22,
                             710.0,
                             -746.0};
    struct Unary {
        const char* name;
        Fn ours;
        Fn system;
    } unary[] = {{"sin", num_sin, sinD},    {"cos", num_cos, cosD},    {"tan", num_tan, tanD},
                 {"asin", num_asin, asinD}, {"acos", num_acos, acosD}, {"atan", num_atan, atanD},
                 {"exp", num_exp, expD}};
    for (const Unary& f : unary)
        for (double x : values) {
            const double a = f.ours(x), b = f.system(x);
            EXPECT_LE(ulpsApart(a, b), 1) << f.name << "(" << x << ")";
            // A NaN on one side alone already fails the distance check; this line makes the report
            // say so.
            EXPECT_EQ(std::isnan(a), std::isnan(b)) << f.name << "(" << x << ")";
            // The distance treats +0 and -0 as equal, so the sign of a zero is checked separately:
            // sin(-0) must be -0.
            if (a == 0 && b == 0) {
                EXPECT_EQ(std::signbit(a), std::signbit(b)) << f.name << "(" << x << ")";
            }
        }
    // The logarithm needs no check of a zero's sign, as its only zero result is at 1. Negative
    // values must give NaN on both sides.
    for (double x : values) {
        const double a = num_log(x), b = std::log(x);
        EXPECT_LE(ulpsApart(a, b), 1) << "log(" << x << ")";
        EXPECT_EQ(std::isnan(a), std::isnan(b)) << "log(" << x << ")";
    }
    // Each value is paired with each other and with itself, in both orders; y is the first
    // argument of atan2 but the exponent of pow.
    for (double y : values)
        for (double x : values) {
            const double a = num_atan2(y, x), b = std::atan2(y, x);
            EXPECT_LE(ulpsApart(a, b), 1) << "atan2(" << y << ", " << x << ")";
            // Unlike the check for pow below, this has no guard for zero, so the sign must agree
            // on every result, a NaN included.
            EXPECT_EQ(std::signbit(a), std::signbit(b)) << "atan2(" << y << ", " << x << ")";
            const double p = num_pow(x, y), q = std::pow(x, y);
            EXPECT_LE(ulpsApart(p, q), 1) << "pow(" << x << ", " << y << ")";
            EXPECT_EQ(std::isnan(p), std::isnan(q)) << "pow(" << x << ", " << y << ")";
            if (p == 0 && q == 0) {
                EXPECT_EQ(std::signbit(p), std::signbit(q)) << "pow(" << x << ", " << y << ")";
            }
        }
}

// The frame loop rounds toward zero; the functions give the bits they give under rounding
// to nearest, and leave the caller's mode as it was.
TEST(Elementary, TheCallersRoundingChangesNoBit)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(-4.0, 4.0);
    for (int mode : {FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD}) {
        for (int i = 0; i < 2000; ++i) {
            // The arguments are formed before the mode changes.
            const double x = u(rng), y = u(rng), q = x / 4, e = x * 10, a = std::fabs(x);
            // These are computed under rounding to nearest, which each pass restores before the
            // next. Dividing x by 4 keeps q within -1 to 1 for asin and acos, and the absolute
            // value suits log and pow. Both arrays must list the same calls in the same order.
            const double expected[] = {num_sin(x),  num_cos(x),      num_tan(x), num_asin(q), num_acos(q),
                                       num_atan(x), num_atan2(y, x), num_exp(e), num_log(a),  num_pow(a, y)};
            std::fesetround(mode);
            const double got[] = {num_sin(x),  num_cos(x),      num_tan(x), num_asin(q), num_acos(q),
                                  num_atan(x), num_atan2(y, x), num_exp(e), num_log(a),  num_pow(a, y)};
            // The mode is read before it is reset, otherwise a function that changed it would go
            // unnoticed. The reset comes before the assertions because a failing ASSERT returns at
            // once and would leave the mode set for later tests.
            const int after = std::fegetround();
            std::fesetround(FE_TONEAREST);
            ASSERT_EQ(after, mode);
            // Comparing through ordered() demands equal bits, except that it does not tell +0 from
            // -0. The index k in a failure message counts the calls in the arrays from 0, so 3 is
            // asin.
            for (size_t k = 0; k < sizeof got / sizeof got[0]; ++k)
                ASSERT_EQ(ordered(got[k]), ordered(expected[k])) << "function " << k << " at " << x << ", " << y;
        }
    }
}

}  // namespace
