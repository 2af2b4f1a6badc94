// Rounding toward zero for a processor that has no rounding mode. The frame loop runs
// with every floating-point operation rounded toward zero (math/rounding.h); a PC's
// floating-point unit does that by itself once its mode is set, but WebAssembly rounds
// every operation to nearest. There, the build replaces each floating-point operation
// of the program by the call of the same name below (tools/web/towardzero.py), and each
// of these computes its result rounded to nearest, finds exactly on which side of the
// true result that lies, and steps one unit toward zero when it lies beyond it. While
// `towardZeroActive` is 0 they return the nearest result unchanged, so start-up still
// rounds to nearest. Every platform compiles them; the tests compare them with the
// processor's own rounding toward zero.
#pragma once
#include <cstdint>

extern "C" {

// 1 while the emulated operations round toward zero (set by useFrameRounding on a
// processor without a rounding mode; the elementary functions clear it for their
// own arithmetic and put it back).
extern int32_t towardZeroActive;

float towardZeroAddF32(float a, float b);
float towardZeroSubF32(float a, float b);
float towardZeroMulF32(float a, float b);
float towardZeroDivF32(float a, float b);
float towardZeroSqrtF32(float a);
double towardZeroAddF64(double a, double b);
double towardZeroSubF64(double a, double b);
double towardZeroMulF64(double a, double b);
double towardZeroDivF64(double a, double b);
double towardZeroSqrtF64(double a);
// The rare cases of the three above (operands or results out at the ends of the range,
// subnormals, zeros, infinities, NaNs), given the nearest result; kept out of line so
// that the common case is small enough to be inlined where it is called.
double towardZeroSlowAddF64(double a, double b, double sum);
double towardZeroSlowMulF64(double a, double b, double product);
double towardZeroSlowDivF64(double a, double b, double quotient);
// Conversions that round: a double to a float, and integers too wide for the target.
float towardZeroDemoteF64(double a);
float towardZeroFromI32(int32_t a);
float towardZeroFromU32(uint32_t a);
float towardZeroFromI64(int64_t a);
float towardZeroFromU64(uint64_t a);
double towardZeroFromI64F64(int64_t a);
double towardZeroFromU64F64(uint64_t a);
// Round to an integral value in the current mode (rint, nearbyint): truncation while
// rounding toward zero.
float towardZeroNearestF32(float a);
double towardZeroNearestF64(double a);
}
