// What the renderer's own files share and nobody above it sees: the one
// float-to-integer conversion of the frame loop, and whether this frame is
// drawn in bands (which culling, the sort and the drawing each ask).
#pragma once
#include <cstdint>

// Float-to-integer conversion truncating toward zero, as every conversion of the
// frame loop does. A plain cast is undefined outside the 32-bit range, so values
// beyond it saturate and NaN gives the most negative value (what the processor's
// own truncating conversion yields): a vertex with a non-finite depth then counts
// as behind the near limit.
inline int32_t truncateToInt(double v)
{
    if (v > -2147483649.0 && v < 2147483648.0) return static_cast<int32_t>(v);
    return v > 0 ? INT32_MAX : INT32_MIN;
}

// The entries' rows are 16-bit: taller screens are drawn on one thread.
constexpr int32_t maxBandedHeight = 65535;
// True when drawVisibleFaces draws in bands (more than one worker).
bool drawingInBands();
