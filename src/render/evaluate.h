// Per-frame scene evaluation: the view transform of the active camera, the
// scene animated to the current frame (scene/animate), and the transform, near
// test and projection of every vertex. Owns the projection values.
// Written by buildViewTransform and evaluateScene every frame; read by the
// renderer (culling, normals, clipping) and by the user camera's move.
#pragma once
#include <atomic>
#include <cstdint>

#include "math/vecmath.h"

extern Matrix34 viewMatrix;    // world to camera, this frame
extern Matrix34 userRotation;  // user camera rotation; rebuilt only while it is active
extern double projScaleX, projScaleY;
extern int32_t projDistance;  // 600
extern int32_t nearLimit;     // 10: a vertex is projected when its integer depth is at least this
extern double screenCentreX, screenCentreY;

// The user camera. Input (app/input.h) owns the one instance and changes it from
// the key handlers; the view transform reads its angles and position.
struct ViewState {
    float position[3];                      // start and reset value (0, 0, -420)
    std::atomic<int32_t> pitch, yaw, roll;  // whole degrees, unbounded
    std::atomic<int32_t> pendingMove[3];    // dx, dy, dz along the camera's own axes
    std::atomic<int32_t> speed;             // start value 6, steps of 2, never below 2
};

// The view of the active camera: scene camera `camera` (an index into the
// cameras), or the user camera `view` for -1 or an index that names no camera.
void buildViewTransform(const ViewState& view, int32_t camera);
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
