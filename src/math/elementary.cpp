#include "math/elementary.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "math/rounding.h"

// A value is carried as an unevaluated sum hi + lo with |lo| <= half an ulp of hi (a
// "double-double"). The error-free steps below are exact only under rounding to nearest,
// which every entry point sets first. The series are Taylor series: their leading terms
// are summed in double-double and the small tail in plain double, whose error then lies
// far below the last bit of the result.

namespace {

struct DD {
    double hi, lo;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// π/2, π/4 and π as double-doubles; π/2 also in four parts of which the first three have
// 33 significant bits, so that n times each of them is exact for n below 2^20.
const DD kPiOver2 = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
const DD kPiOver4 = {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55};
const DD kPi = {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
const double kPiOver2Part[4] = {0x1.921fb54400000p+0, 0x1.0b4611a600000p-34, 0x1.3198a2e000000p-69,
                                0x1.b839a252049c1p-104};
const double kTwoOverPi = 0x1.45f306dc9c883p-1;

// The binary digits of 2/π, 32 a word, the first word holding 2^-1 .. 2^-32: enough for
// the reduction of the largest double.
const uint32_t kTwoOverPiBits[44] = {
    0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561, 0xB7246E3A,
    0x424DD2E0, 0x06492EEA, 0x09D1921C, 0xFE1DEB1C, 0xB129A73E, 0xE88235F5, 0x2EBB4484, 0xE99C7026, 0xB45F7E41,
    0x3991D639, 0x835339F4, 0x9C845F8B, 0xBDF9283B, 0x1FF897FF, 0xDE05980F, 0xEF2F118B, 0x5A0A6D1F, 0x6D367ECF,
    0x27CB09B7, 0x4F463F66, 0x9E5FEA2D, 0x7527BAC7, 0xEBE5F17B, 0x3D0739F7, 0x8A5292EA, 0x6BFB5FB1, 0x1F8D5D08,
    0x56033046, 0xFC7B6BAB, 0xF0CFBC20, 0x9AF4361D, 0xA9E39161, 0x5EE61B08, 0x6599855F, 0x14A06A44};

// atan(k/8), k = 0 .. 8.
const DD kAtanOfEighths[9] = {{0.0, 0.0},
                              {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59},
                              {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},
                              {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56},
                              {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
                              {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58},
                              {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},
                              {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56},
                              {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55}};

// ln 2 as a double-double and in three parts of 42 significant bits (k times each of the
// first two is exact for |k| below 2^11).
const DD kLn2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
const double kLn2Part[3] = {0x1.62e42fefa3800p-1, 0x1.ef35793c76000p-45, 0x1.cc01f97b57a08p-87};
const double kInvLn2 = 0x1.71547652b82fep+0;

// --- error-free steps and double-double arithmetic --------------------------------------

DD twoSum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    const double e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

// |a| >= |b| (or a == 0).
DD quickTwoSum(double a, double b)
{
    const double s = a + b;
    const double e = b - (s - a);
    return {s, e};
}

// Veltkamp's split into two halves of 26 bits; |a| stays below 2^995 here.
void split(double a, double& h, double& l)
{
    const double c = 134217729.0 * a;
    h = c - (c - a);
    l = a - h;
}

DD twoProd(double a, double b)
{
    const double p = a * b;
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    const double e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    return {p, e};
}

DD dd(double a)
{
    return {a, 0.0};
}

DD ddNeg(DD a)
{
    return {-a.hi, -a.lo};
}

DD ddAdd(DD a, DD b)
{
    DD s = twoSum(a.hi, b.hi);
    const DD t = twoSum(a.lo, b.lo);
    s.lo += t.hi;
    s = quickTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return quickTwoSum(s.hi, s.lo);
}

DD ddSub(DD a, DD b)
{
    return ddAdd(a, ddNeg(b));
}

DD ddMul(DD a, DD b)
{
    DD p = twoProd(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return quickTwoSum(p.hi, p.lo);
}

DD ddMulD(DD a, double b)
{
    DD p = twoProd(a.hi, b);
    p.lo += a.lo * b;
    return quickTwoSum(p.hi, p.lo);
}

DD ddDiv(DD a, DD b)
{
    const double q1 = a.hi / b.hi;
    DD r = ddSub(a, ddMulD(b, q1));
    const double q2 = r.hi / b.hi;
    r = ddSub(r, ddMulD(b, q2));
    const double q3 = r.hi / b.hi;
    return ddAdd(quickTwoSum(q1, q2), dd(q3));
}

// a > 0.
DD ddSqrt(DD a)
{
    const double x = std::sqrt(a.hi);
    const DD r = ddSub(a, twoProd(x, x));
    return quickTwoSum(x, r.hi / (2.0 * x));
}

// The double nearest hi + lo.
double toDouble(DD a)
{
    return a.hi + a.lo;
}

// --- sine and cosine ---------------------------------------------------------------------

// x reduced to r = x - n·π/2 with |r| about π/4 or less; returns n mod 4.
int reduceLarge(double x, DD& r);

int reduceQuadrant(double x, DD& r)
{
    const double ax = std::fabs(x);
    if (ax <= kPiOver4.hi) {
        r = dd(x);
        return 0;
    }
    if (ax < 0x1p+20) {
        const double t = x * kTwoOverPi;
        const double n = static_cast<double>(static_cast<int64_t>(t + (t >= 0.0 ? 0.5 : -0.5)));
        // x - n·p0 is exact: the two lie within a factor of two of each other.
        DD v = twoSum(x - n * kPiOver2Part[0], -(n * kPiOver2Part[1]));
        v = ddAdd(v, dd(-(n * kPiOver2Part[2])));
        v = ddSub(v, twoProd(n, kPiOver2Part[3]));
        r = v;
        return static_cast<int>(static_cast<int64_t>(n) & 3);
    }
    return reduceLarge(x, r);
}

// Bits [pos, pos + count) of a little-endian array of 32-bit words, count <= 64.
uint64_t bitsAt(const uint32_t* words, int pos, int count)
{
    uint64_t v = 0;
    for (int i = count - 1; i >= 0; --i) {
        const int b = pos + i;
        v = (v << 1) | ((words[b >> 5] >> (b & 31)) & 1u);
    }
    return v;
}

// The reduction of |x| >= 2^20 with the digits of 2/π: x = m·2^(e-52) times the window of
// 256 digits that holds the last two bits of the integer part and 128 of the fraction.
int reduceLarge(double x, DD& r)
{
    const double ax = std::fabs(x);
    int e2 = 0;
    const double mant = std::frexp(ax, &e2);  // ax = mant·2^e2, mant in [1/2, 1)
    const int e = e2 - 1;                     // ax = m·2^(e-52)
    const uint64_t m = static_cast<uint64_t>(std::ldexp(mant, 53));
    // Word j of the digits has its last bit at 2^(e-52-32(j+1)) times m; the words before
    // j0 give multiples of 8 and are left out.
    const int j0 = (e - 55) >= 0 ? (e - 55) / 32 : 0;
    uint32_t window[8];
    for (int i = 0; i < 8; ++i) window[i] = kTwoOverPiBits[j0 + 7 - i];  // little-endian
    uint32_t product[10] = {};
    const uint32_t mw[2] = {static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32)};
    for (int k = 0; k < 2; ++k) {
        uint64_t carry = 0;
        for (int i = 0; i < 8; ++i) {
            const uint64_t p = static_cast<uint64_t>(window[i]) * mw[k] + product[i + k] + carry;
            product[i + k] = static_cast<uint32_t>(p);
            carry = p >> 32;
        }
        for (int i = 8 + k; carry != 0 && i < 10; ++i) {
            const uint64_t p = static_cast<uint64_t>(product[i]) + carry;
            product[i] = static_cast<uint32_t>(p);
            carry = p >> 32;
        }
    }
    // The binary point lies `point` bits above the product's lowest bit.
    const int point = 32 * (j0 + 8) - e + 52;
    int n = static_cast<int>(bitsAt(product, point, 2));
    uint64_t fracHi = bitsAt(product, point - 64, 64);
    uint64_t fracLo = bitsAt(product, point - 128, 64);
    double sign = 1.0;
    if (fracHi >> 63) {  // fraction of a half or more: one quadrant on, the rest negative
        n = (n + 1) & 3;
        fracLo = ~fracLo + 1;
        fracHi = ~fracHi + (fracLo == 0 ? 1 : 0);
        sign = -1.0;
    }
    auto wordsToDD = [](uint64_t w, double scale) {
        return twoSum(static_cast<double>(w >> 32) * 0x1p32 * scale, static_cast<double>(w & 0xffffffffu) * scale);
    };
    const DD f = ddAdd(wordsToDD(fracHi, 0x1p-64), wordsToDD(fracLo, 0x1p-128));
    r = ddMulD(ddMul(f, kPiOver2), sign);
    if (x < 0) {
        r = ddNeg(r);
        n = (4 - n) & 3;
    }
    return n;
}

// Taylor coefficients 1/k! as doubles, and the first few as double-doubles.
const double kInvFact[26] = {1.0,
                             1.0,
                             0x1p-1,
                             0x1.5555555555555p-3,
                             0x1.5555555555555p-5,
                             0x1.1111111111111p-7,
                             0x1.6c16c16c16c17p-10,
                             0x1.a01a01a01a01ap-13,
                             0x1.a01a01a01a01ap-16,
                             0x1.71de3a556c734p-19,
                             0x1.27e4fb7789f5cp-22,
                             0x1.ae64567f544e4p-26,
                             0x1.1eed8eff8d898p-29,
                             0x1.6124613a86d09p-33,
                             0x1.93974a8c07c9dp-37,
                             0x1.ae7f3e733b81fp-41,
                             0x1.ae7f3e733b81fp-45,
                             0x1.952c77030ad4ap-49,
                             0x1.6827863b97d97p-53,
                             0x1.2f49b46814157p-57,
                             0x1.e542ba4020225p-62,
                             0x1.71b8ef6dcf572p-66,
                             0x1.0ce396db7f853p-70,
                             0x1.761b41316381ap-75,
                             0x1.f2cf01972f578p-80,
                             0x1.3f3ccdd165fa9p-84};
const DD kInv3 = {0x1.5555555555555p-3, 0x1.5555555555555p-57};    // 1/3!
const DD kInv5 = {0x1.1111111111111p-7, 0x1.1111111111111p-63};    // 1/5!
const DD kInv4 = {0x1.5555555555555p-5, 0x1.5555555555555p-59};    // 1/4!
const DD kInv6 = {0x1.6c16c16c16c17p-10, -0x1.f49f49f49f49fp-65};  // 1/6!

// sin r for |r| up to about π/4 + ε.
DD sinKernel(DD r)
{
    const DD z = ddMul(r, r);
    double q = 0.0;  // the terms from r^7 on, over r^7 (alternating signs)
    for (int k = 23; k >= 7; k -= 2) q = ((k - 7) / 2 % 2 == 0 ? -kInvFact[k] : kInvFact[k]) + z.hi * q;
    DD a = ddAdd(kInv5, ddMulD(z, q));
    DD b = ddSub(ddMul(z, a), kInv3);
    return ddAdd(r, ddMul(r, ddMul(z, b)));
}

// cos r for |r| up to about π/4 + ε.
DD cosKernel(DD r)
{
    const DD z = ddMul(r, r);
    double q = 0.0;  // the terms from r^8 on, over r^8
    for (int k = 24; k >= 8; k -= 2) q = ((k - 8) / 2 % 2 == 0 ? kInvFact[k] : -kInvFact[k]) + z.hi * q;
    DD a = ddSub(ddMulD(z, q), kInv6);
    DD b = ddAdd(kInv4, ddMul(z, a));
    DD c = ddAdd(dd(-0.5), ddMul(z, b));
    return ddAdd(dd(1.0), ddMul(z, c));
}

double sinNearest(double x)
{
    if (std::isnan(x) || std::isinf(x)) return x - x;
    if (std::fabs(x) < 0x1p-27) return x;
    DD r;
    const int n = reduceQuadrant(x, r);
    switch (n) {
    case 0: return toDouble(sinKernel(r));
    case 1: return toDouble(cosKernel(r));
    case 2: return -toDouble(sinKernel(r));
    default: return -toDouble(cosKernel(r));
    }
}

double cosNearest(double x)
{
    if (std::isnan(x) || std::isinf(x)) return x - x;
    if (std::fabs(x) < 0x1p-27) return 1.0;
    DD r;
    const int n = reduceQuadrant(x, r);
    switch (n) {
    case 0: return toDouble(cosKernel(r));
    case 1: return -toDouble(sinKernel(r));
    case 2: return -toDouble(cosKernel(r));
    default: return toDouble(sinKernel(r));
    }
}

double tanNearest(double x)
{
    if (std::isnan(x) || std::isinf(x)) return x - x;
    if (std::fabs(x) < 0x1p-27) return x;
    DD r;
    const int n = reduceQuadrant(x, r);
    const DD s = sinKernel(r), c = cosKernel(r);
    return (n & 1) ? -toDouble(ddDiv(c, s)) : toDouble(ddDiv(s, c));
}

// --- arctangents -------------------------------------------------------------------------

// atan t for 0 <= t <= 1.
DD atanKernel(DD t)
{
    int k = static_cast<int>(t.hi * 8.0 + 0.5);
    if (k > 8) k = 8;
    const double c = k * 0.125;
    // u = (t - c) / (1 + t·c), |u| <= 1/16
    const DD u = ddDiv(ddSub(t, dd(c)), ddAdd(dd(1.0), ddMulD(t, c)));
    const DD z = ddMul(u, u);
    double q = 0.0;  // the terms from u^7 on, over u^7
    for (int j = 29; j >= 7; j -= 2) q = ((j - 7) / 2 % 2 == 0 ? -1.0 / j : 1.0 / j) + z.hi * q;
    const DD inv5 = {0x1.999999999999ap-3, -0x1.999999999999ap-57};
    const DD inv3 = {0x1.5555555555555p-2, 0x1.5555555555555p-56};
    DD a = ddAdd(inv5, ddMulD(z, q));
    DD b = ddSub(ddMul(z, a), inv3);
    const DD au = ddAdd(u, ddMul(u, ddMul(z, b)));
    return ddAdd(kAtanOfEighths[k], au);
}

// The angle of (x, y) for x, y >= 0 not both zero, as a double-double.
DD angleOf(DD y, DD x)
{
    if (y.hi <= x.hi) return atanKernel(ddDiv(y, x));
    return ddSub(kPiOver2, atanKernel(ddDiv(x, y)));
}

double atanNearest(double x)
{
    if (std::isnan(x)) return x;
    const double ax = std::fabs(x);
    if (ax < 0x1p-27) return x;
    if (ax > 0x1p+60) return std::copysign(kPiOver2.hi, x);
    const double a = toDouble(angleOf(dd(ax), dd(1.0)));
    return std::copysign(a, x);
}

double atan2Nearest(double y, double x)
{
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const double ax = std::fabs(x), ay = std::fabs(y);
    const bool xNegative = std::signbit(x);
    if (ay == 0.0) return xNegative ? std::copysign(kPi.hi, y) : y;
    if (ax == 0.0) return std::copysign(kPiOver2.hi, y);
    if (std::isinf(ax) || std::isinf(ay)) {
        double a;
        if (std::isinf(ax) && std::isinf(ay))
            a = xNegative ? toDouble(ddAdd(kPiOver2, kPiOver4)) : kPiOver4.hi;
        else if (std::isinf(ay))
            a = kPiOver2.hi;
        else
            a = xNegative ? kPi.hi : 0.0;
        return std::copysign(a, y);
    }
    // Scale both so that the larger lies in [1, 2): the steps below then neither
    // overflow nor lose bits, except where the smaller one vanishes next to it.
    int ex = 0, ey = 0;
    std::frexp(ax, &ex);
    std::frexp(ay, &ey);
    const int shift = 1 - (ex > ey ? ex : ey);
    const double sx = std::ldexp(ax, shift), sy = std::ldexp(ay, shift);
    double a;
    if (sy < 0x1p-900 || sx < 0x1p-900) {
        // One side is below 2^-900 of the other: the angle is that ratio (or π/2 less it).
        if (ay < ax) {
            const double ratio = ay / ax;
            a = xNegative ? toDouble(ddSub(kPi, dd(ratio))) : ratio;
        } else {
            a = xNegative ? toDouble(ddAdd(kPiOver2, dd(ax / ay))) : toDouble(ddSub(kPiOver2, dd(ax / ay)));
        }
    } else {
        const DD angle = angleOf(dd(sy), dd(sx));
        a = toDouble(xNegative ? ddSub(kPi, angle) : angle);
    }
    return std::copysign(a, y);
}

// sqrt(1 - x²) as a double-double, for |x| < 1.
DD cosineSide(double x)
{
    const DD w = ddMul(twoSum(1.0, -x), twoSum(1.0, x));
    return ddSqrt(w);
}

double asinNearest(double x)
{
    if (std::isnan(x)) return x;
    const double ax = std::fabs(x);
    if (ax > 1.0) return kNaN;
    if (ax < 0x1p-27) return x;
    if (ax == 1.0) return std::copysign(kPiOver2.hi, x);
    return std::copysign(toDouble(angleOf(dd(ax), cosineSide(ax))), x);
}

double acosNearest(double x)
{
    if (std::isnan(x)) return x;
    const double ax = std::fabs(x);
    if (ax > 1.0) return kNaN;
    if (x == 1.0) return 0.0;
    if (x == -1.0) return kPi.hi;
    if (ax < 0x1p-57) return kPiOver2.hi;
    const DD angle = angleOf(cosineSide(ax), dd(ax));
    return toDouble(x < 0 ? ddSub(kPi, angle) : angle);
}

// --- exponential and logarithm -----------------------------------------------------------

// e^x for a double-double x with |x| below 709.8; k receives the power of two apart.
DD expKernel(DD x, int& k)
{
    const double kd = static_cast<double>(static_cast<int64_t>(x.hi * kInvLn2 + (x.hi >= 0 ? 0.5 : -0.5)));
    k = static_cast<int>(kd);
    DD r = ddAdd(x, dd(-(kd * kLn2Part[0])));
    r = ddAdd(r, dd(-(kd * kLn2Part[1])));
    r = ddSub(r, twoProd(kd, kLn2Part[2]));
    // e^r with |r| <= 0.35: e^(r/256) from its series, then squared eight times,
    // carried as e^s - 1 so that the small part keeps its bits.
    const DD s = {std::ldexp(r.hi, -8), std::ldexp(r.lo, -8)};
    double q = 0.0;  // the terms from s^4 on, over s^4
    for (int j = 12; j >= 4; --j) q = kInvFact[j] + s.hi * q;
    const DD half = dd(0.5);
    const DD inv6 = kInv3;
    DD u = ddAdd(inv6, ddMulD(s, q));
    u = ddAdd(half, ddMul(s, u));
    u = ddAdd(s, ddMul(ddMul(s, s), u));  // e^s - 1
    for (int i = 0; i < 8; ++i) u = ddAdd(ddMulD(u, 2.0), ddMul(u, u));
    return ddAdd(dd(1.0), u);
}

double expNearest(double x)
{
    if (std::isnan(x)) return x;
    if (x > 709.782712893384) return kInf;
    if (x < -745.1332191019412) return 0.0;
    if (std::fabs(x) < 0x1p-54) return 1.0 + x;
    int k = 0;
    const DD v = expKernel(dd(x), k);
    return std::ldexp(toDouble(v), k);
}

// ln x for a finite x > 0, as a double-double.
DD logKernel(double x)
{
    int e = 0;
    double m = std::frexp(x, &e);  // x = m·2^e, m in [1/2, 1)
    if (m < 0.70710678118654752) {
        m *= 2.0;
        e -= 1;
    }
    // ln m = 2 atanh(s), s = (m - 1)/(m + 1), |s| <= 0.1716
    const DD s = ddDiv(twoSum(m, -1.0), twoSum(m, 1.0));
    const DD z = ddMul(s, s);
    double q = 0.0;  // the terms from s^7 on, over s^7
    for (int j = 47; j >= 7; j -= 2) q = 1.0 / j + z.hi * q;
    const DD inv5 = {0x1.999999999999ap-3, -0x1.999999999999ap-57};
    const DD inv3 = {0x1.5555555555555p-2, 0x1.5555555555555p-56};
    DD a = ddAdd(inv5, ddMulD(z, q));
    DD b = ddAdd(inv3, ddMul(z, a));
    const DD atanh = ddAdd(s, ddMul(s, ddMul(z, b)));
    const DD lnm = ddMulD(atanh, 2.0);
    return ddAdd(ddMulD(kLn2, static_cast<double>(e)), lnm);
}

double logNearest(double x)
{
    if (std::isnan(x)) return x;
    if (x < 0.0) return kNaN;
    if (x == 0.0) return -kInf;
    if (std::isinf(x)) return x;
    if (x == 1.0) return 0.0;
    return toDouble(logKernel(x));
}

bool isOddInteger(double y)
{
    if (std::fabs(y) >= 0x1p+53 || std::trunc(y) != y) return false;
    return std::fmod(y, 2.0) != 0.0;
}

double powNearest(double x, double y)
{
    if (y == 0.0 || x == 1.0) return 1.0;
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const bool yInteger = std::isinf(y) || std::trunc(y) == y;
    const bool yOdd = isOddInteger(y);
    if (std::isinf(y)) {
        const double ax = std::fabs(x);
        if (ax == 1.0) return 1.0;
        return ((ax < 1.0) == (y < 0)) ? kInf : 0.0;
    }
    if (x == 0.0) {
        const double r = (y < 0) ? kInf : 0.0;
        return yOdd ? std::copysign(r, x) : r;
    }
    if (std::isinf(x)) {
        const double r = (y < 0) ? 0.0 : kInf;
        return (x < 0 && yOdd) ? -r : r;
    }
    if (x < 0 && !yInteger) return kNaN;
    const double sign = (x < 0 && yOdd) ? -1.0 : 1.0;
    const double ax = std::fabs(x);
    if (ax == 1.0) return sign;
    if (std::fabs(y) > 0x1p+62) return ((ax > 1.0) == (y > 0)) ? sign * kInf : sign * 0.0;
    const DD l = ddMulD(logKernel(ax), y);
    if (l.hi > 709.782712893384) return sign * kInf;
    if (l.hi < -745.1332191019412) return sign * 0.0;
    int k = 0;
    const DD v = expKernel(l, k);
    return sign * std::ldexp(toDouble(v), k);
}

// The caller's rounding is set aside for the call and put back after it.
template <typename F> double nearest(F f)
{
    const int saved = enterNearestRounding();
    const double r = f();
    leaveNearestRounding(saved);
    return r;
}

}  // namespace

double num_sin(double x)
{
    return nearest([x] { return sinNearest(x); });
}

double num_cos(double x)
{
    return nearest([x] { return cosNearest(x); });
}

double num_tan(double x)
{
    return nearest([x] { return tanNearest(x); });
}

double num_asin(double x)
{
    return nearest([x] { return asinNearest(x); });
}

double num_acos(double x)
{
    return nearest([x] { return acosNearest(x); });
}

double num_atan(double x)
{
    return nearest([x] { return atanNearest(x); });
}

double num_atan2(double y, double x)
{
    return nearest([x, y] { return atan2Nearest(y, x); });
}

double num_exp(double x)
{
    return nearest([x] { return expNearest(x); });
}

double num_log(double x)
{
    return nearest([x] { return logNearest(x); });
}

double num_pow(double x, double y)
{
    return nearest([x, y] { return powNearest(x, y); });
}

float num_sinf(float x)
{
    return static_cast<float>(nearest([x] { return static_cast<double>(static_cast<float>(sinNearest(x))); }));
}

float num_cosf(float x)
{
    return static_cast<float>(nearest([x] { return static_cast<double>(static_cast<float>(cosNearest(x))); }));
}
