#include "platform/towardzero.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Each operation first rounds to nearest (the only rounding these are ever run with)
// and then decides from an exact remainder whether the true result lies nearer zero
// than that; if so the answer is the next value toward zero. The remainders come from
// error-free steps (a sum's error by Knuth's two-sum, a product's by Veltkamp's split)
// or, for single precision, from double precision where the products are exact. Far
// out at the ends of the range, where those steps would overflow or lose bits, the
// operands are scaled by powers of two first.

int32_t towardZeroActive = 0;

namespace {

// The next value toward zero of a nonzero x (infinity gives the largest finite value).
float stepF32(float x)
{
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    --u;
    std::memcpy(&x, &u, sizeof u);
    return x;
}

double stepF64(double x)
{
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    --u;
    std::memcpy(&x, &u, sizeof u);
    return x;
}

double fromBits(uint64_t u)
{
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

uint64_t bitsOf(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// The bits of |d|: ordered as the magnitudes are, a NaN above infinity.
uint64_t magnitudeBits(double d)
{
    return bitsOf(d) & 0x7fffffffffffffffu;
}

uint64_t exponentField(uint64_t u)
{
    return (u >> 52) & 0x7ff;
}

// A normal number's exponent field: neither zero and subnormals (0) nor infinities and
// NaNs (0x7ff).
bool normalField(uint64_t e)
{
    return e - 1 < 0x7fe;
}

// A normal number's 53-bit significand, the leading one included.
uint64_t significand(uint64_t u)
{
    return (u & 0xfffffffffffffu) | 0x10000000000000u;
}

// The float toward zero of the double d plus a remainder e smaller than half of d's
// last place (e = 0 when d is exact).
float floatTowardZero(double d, double e)
{
    const float f = static_cast<float>(d);
    if (!std::isfinite(d)) return f;
    if (static_cast<double>(f) == d) return (e != 0.0 && (e < 0.0) != (d < 0.0)) ? stepF32(f) : f;
    return std::fabs(static_cast<double>(f)) > std::fabs(d) ? stepF32(f) : f;
}

// The exact error of a * b, for operands whose product lies well inside the range.
double productError(double a, double b, double p)
{
    const double ca = 134217729.0 * a, cb = 134217729.0 * b;
    const double ah = ca - (ca - a), al = a - ah;
    const double bh = cb - (cb - b), bl = b - bh;
    return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// m·2^exponent toward zero, where m is a double in [1/4, 2) with the exact remainder
// `below` (> 0 when the true value is larger in magnitude than m, < 0 when smaller) and
// the result lies under the smallest normal double: truncated to the subnormal grid.
double subnormalTowardZero(double m, double below, int exponent)
{
    const double am = std::fabs(m);
    const uint64_t M = static_cast<uint64_t>(std::ldexp(am, 54));  // exact: m has 53 bits at most from 2^-54
    const int drop = 54 - (exponent + 1074);                       // bits under 2^-1074
    uint64_t n = 0;
    if (drop < 64) {
        n = M >> drop;
        const uint64_t rest = M - (n << drop);
        const bool smaller = (below != 0.0) && ((below < 0.0) != (m < 0.0));
        if (rest == 0 && smaller && n > 0) --n;
    }
    return std::copysign(std::ldexp(static_cast<double>(n), -1074), m);
}

}  // namespace

extern "C" {

float towardZeroAddF32(float a, float b)
{
    const float r = a + b;
    if (!towardZeroActive || !std::isfinite(r)) {
        if (towardZeroActive && std::isinf(r) && std::isfinite(a) && std::isfinite(b)) return stepF32(r);
        return r;
    }
    const double x = a, y = b;
    const double s = x + y;
    const double yy = s - x;
    const double e = (x - (s - yy)) + (y - yy);
    return floatTowardZero(s, e);
}

float towardZeroSubF32(float a, float b)
{
    return towardZeroAddF32(a, -b);
}

float towardZeroMulF32(float a, float b)
{
    const float r = a * b;
    if (!towardZeroActive || !std::isfinite(a) || !std::isfinite(b)) return r;
    return floatTowardZero(static_cast<double>(a) * b, 0.0);  // exact: 24 + 24 bits
}

float towardZeroDivF32(float a, float b)
{
    const float r = a / b;
    if (!towardZeroActive || !std::isfinite(a) || !std::isfinite(b) || b == 0.0f) return r;
    if (std::isinf(r)) return stepF32(r);
    if (r == 0.0f) return r;
    // r·b is exact in double; r lies beyond the quotient when it reaches past a.
    return std::fabs(static_cast<double>(r) * b) > std::fabs(static_cast<double>(a)) ? stepF32(r) : r;
}

float towardZeroSqrtF32(float a)
{
    const float r = std::sqrt(a);
    if (!towardZeroActive || !(a > 0.0f) || std::isinf(a)) return r;
    return static_cast<double>(r) * r > static_cast<double>(a) ? stepF32(r) : r;
}

[[gnu::noinline]] double towardZeroSlowAddF64(double a, double b, double s)
{
    // An infinite sum of finite operands overflowed: toward zero it is the largest value.
    return (std::isinf(s) && std::isfinite(a) && std::isfinite(b)) ? stepF64(s) : s;
}

double towardZeroAddF64(double a, double b)
{
    const double s = a + b;
    if (!towardZeroActive) return s;
    const uint64_t us = bitsOf(s);
    if (exponentField(us) == 0x7ff) return towardZeroSlowAddF64(a, b, s);
    // With the larger operand first, Dekker's fast two-sum gives the sum's error exactly
    // whenever the sum is finite (subnormals included): s - big is exact, and so is
    // small minus it.
    const bool aLarger = magnitudeBits(a) >= magnitudeBits(b);
    const double big = aLarger ? a : b, small = aLarger ? b : a;
    const double t = s - big;
    // The error small - t has the other sign than s (s lies beyond a + b) when small
    // lies below t for a positive s, above it for a negative one. A zero s is the exact
    // sum: with subnormals, no nonzero sum rounds to zero.
    const bool beyond = s > 0.0 ? small < t : small > t;
    return fromBits(us - beyond);
}

double towardZeroSubF64(double a, double b)
{
    return towardZeroAddF64(a, -b);
}

[[gnu::noinline]] double towardZeroSlowMulF64(double a, double b, double p)
{
    if (!std::isfinite(a) || !std::isfinite(b)) return p;
    if (std::isinf(p)) return stepF64(p);
    if (a == 0.0 || b == 0.0) return p;
    // Scaled into [1/2, 1) each, the product and its error are exact again.
    int ea = 0, eb = 0;
    const double ma = std::frexp(a, &ea), mb = std::frexp(b, &eb);
    const double ps = ma * mb;
    const double es = productError(ma, mb, ps);
    const int exponent = ea + eb;
    const double scaled = std::ldexp(ps, exponent);
    if (std::fabs(scaled) >= 0x1p-1022) return (es != 0.0 && (es < 0.0) != (ps < 0.0)) ? stepF64(scaled) : scaled;
    return subnormalTowardZero(ps, es, exponent);
}

double towardZeroMulF64(double a, double b)
{
    const double p = a * b;
    if (!towardZeroActive) return p;
    const uint64_t ua = bitsOf(a), ub = bitsOf(b), up = bitsOf(p);
    const uint64_t ea = exponentField(ua), eb = exponentField(ub), ep = exponentField(up);
    // Operands and product all normal: with a = ma·2^(ea-1075), b and p alike, the
    // product's error in units of 2^(ea+eb-2150) is ma·mb - mp·2^k, k = ep-ea-eb+1075
    // (52 to 54). It is at most half of p's last place, under 2^54, so the low 64 bits of
    // that difference, taken as signed, are the error itself.
    if (!normalField(ea) || !normalField(eb) || !normalField(ep)) return towardZeroSlowMulF64(a, b, p);
    const uint64_t k = ep - ea - eb + 1075;
    const uint64_t error = significand(ua) * significand(ub) - (significand(up) << k);
    // A negative error: p lies beyond the product.
    return fromBits(up - (error >> 63));
}

[[gnu::noinline]] double towardZeroSlowDivF64(double a, double b, double q)
{
    if (!std::isfinite(a) || !std::isfinite(b) || b == 0.0 || a == 0.0) return q;
    if (std::isinf(q)) return stepF64(q);
    int ea = 0, eb = 0;
    const double ma = std::frexp(a, &ea), mb = std::frexp(b, &eb);
    const double qs = ma / mb;  // in (1/2, 2)
    const double p = qs * mb;
    const double r = (ma - p) - productError(qs, mb, p);  // ma - qs·mb, its sign exact
    // The true quotient is qs + r/mb; `below` is the sign of r/mb.
    const double below = (r == 0.0) ? 0.0 : ((r < 0.0) == (mb < 0.0) ? 1.0 : -1.0);
    if (std::fabs(q) >= 0x1p-1022) return (below != 0.0 && (below < 0.0) != (q < 0.0)) ? stepF64(q) : q;
    return subnormalTowardZero(qs, below, ea - eb);
}

double towardZeroDivF64(double a, double b)
{
    const double q = a / b;
    if (!towardZeroActive) return q;
    const uint64_t ua = bitsOf(a), ub = bitsOf(b), uq = bitsOf(q);
    const uint64_t ea = exponentField(ua), eb = exponentField(ub), eq = exponentField(uq);
    // Operands and quotient all normal: ma·2^s = mq·mb + r exactly, s = ea-eb-eq+1075
    // (52 or 53), where the remainder r is under mb/2 < 2^52 in magnitude, so the low 64
    // bits of ma·2^s - mq·mb, taken as signed, are r itself.
    if (!normalField(ea) || !normalField(eb) || !normalField(eq)) return towardZeroSlowDivF64(a, b, q);
    const uint64_t s = ea - eb - eq + 1075;
    const uint64_t remainder = (significand(ua) << s) - significand(uq) * significand(ub);
    // A negative remainder: q lies beyond the quotient.
    return fromBits(uq - (remainder >> 63));
}

double towardZeroSqrtF64(double a)
{
    const double s = std::sqrt(a);
    if (!towardZeroActive || !(a > 0.0) || std::isinf(a)) return s;
    // Operands near the ends are scaled by an even power of two; the root scales back
    // exactly.
    const int scale = a < 0x1p-900 ? 1000 : a > 0x1p900 ? -1000 : 0;
    const double x = std::ldexp(a, scale);
    const double r = scale ? std::sqrt(x) : s;
    const double p = r * r;
    const double d = (x - p) - productError(r, r, p);
    const double root = d < 0.0 ? stepF64(r) : r;
    return std::ldexp(root, -scale / 2);
}

float towardZeroDemoteF64(double a)
{
    const float f = static_cast<float>(a);
    if (!towardZeroActive) return f;
    // f lies beyond a when its magnitude is larger (an infinity or a NaN never is).
    const uint64_t magnitude = magnitudeBits(a);
    return magnitudeBits(static_cast<double>(f)) > magnitude && magnitude < 0x7ff0000000000000u ? stepF32(f) : f;
}

float towardZeroFromI32(int32_t a)
{
    const float f = static_cast<float>(a);
    if (!towardZeroActive) return f;
    return std::fabs(static_cast<double>(f)) > std::fabs(static_cast<double>(a)) ? stepF32(f) : f;
}

float towardZeroFromU32(uint32_t a)
{
    const float f = static_cast<float>(a);
    if (!towardZeroActive) return f;
    return static_cast<double>(f) > static_cast<double>(a) ? stepF32(f) : f;
}

float towardZeroFromI64(int64_t a)
{
    const float f = static_cast<float>(a);
    if (!towardZeroActive || a == std::numeric_limits<int64_t>::min()) return f;
    if (f >= 0x1p63f) return stepF32(f);
    const int64_t back = static_cast<int64_t>(f);
    const bool beyond = (a >= 0) ? back > a : back < a;
    return beyond ? stepF32(f) : f;
}

float towardZeroFromU64(uint64_t a)
{
    const float f = static_cast<float>(a);
    if (!towardZeroActive) return f;
    if (f >= 0x1p64f) return stepF32(f);
    return static_cast<uint64_t>(f) > a ? stepF32(f) : f;
}

double towardZeroFromI64F64(int64_t a)
{
    const double d = static_cast<double>(a);
    if (!towardZeroActive || a == std::numeric_limits<int64_t>::min()) return d;
    if (d >= 0x1p63) return stepF64(d);
    const int64_t back = static_cast<int64_t>(d);
    const bool beyond = (a >= 0) ? back > a : back < a;
    return beyond ? stepF64(d) : d;
}

double towardZeroFromU64F64(uint64_t a)
{
    const double d = static_cast<double>(a);
    if (!towardZeroActive) return d;
    if (d >= 0x1p64) return stepF64(d);
    return static_cast<uint64_t>(d) > a ? stepF64(d) : d;
}

float towardZeroNearestF32(float a)
{
    return towardZeroActive ? std::trunc(a) : std::nearbyint(a);
}

double towardZeroNearestF64(double a)
{
    return towardZeroActive ? std::trunc(a) : std::nearbyint(a);
}
}
