// The projection: every drawable vertex transformed through the view
// (render/view), tested against the near limit and projected, after the scene
// is animated to the current frame (scene/animate). Owns the projection values: the scale is
// written by buildViewTransform every frame, the rest at start-up; read by the
// renderer (projection, normals, clipping) and by the user camera's move.
#pragma once
#include <cstdint>

extern double projScaleX, projScaleY;
extern int32_t projDistance;  // 600
extern int32_t nearLimit;     // 10: a vertex is projected when its integer depth is at least this
extern double screenCentreX, screenCentreY;

// The scene at the current animation frame: animateScene (scene/animate.h),
// then projectScene.
void evaluateScene();
// Transform, near test and projection of every drawable vertex through viewMatrix.
void projectScene();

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
