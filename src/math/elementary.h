// The elementary functions the engine calls (sines, tangents, arcs, exponentials), written
// here so that every platform gives the same bits: the C libraries of different systems
// (and of WebAssembly) differ from each other in the last bit of these functions, and a
// last bit can move a pixel. Each function works in double-double arithmetic (about 100
// bits) and rounds once at the end, so its result is the correctly rounded value in all
// but rare cases and never more than one unit in the last place from it. Each runs with
// rounding to nearest whatever the caller's rounding mode (the frame loop rounds toward
// zero) and restores the caller's mode before it returns; only +, -, *, / and sqrt are
// used, in an order the compiler may not change (no contraction, no fast-math).
#pragma once

double num_sin(double x);
double num_cos(double x);
double num_tan(double x);
double num_asin(double x);
double num_acos(double x);
double num_atan(double x);
double num_atan2(double y, double x);
double num_exp(double x);
double num_log(double x);
double num_pow(double x, double y);

// The single-precision forms: the double result rounded to a float.
float num_sinf(float x);
float num_cosf(float x);
