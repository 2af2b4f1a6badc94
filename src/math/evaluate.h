// Per-frame scene evaluation: the view transform of the active camera, the node
// hierarchy with its tracks at the current frame, morphing, and the transform,
// near test and projection of every vertex. Owns the projection values.
// Written by buildViewTransform and evaluateScene every frame; read by the
// renderer (culling, normals, clipping) and by the user camera's move.
#pragma once
#include <cstdint>

#include "math/vecmath.h"

extern Matrix34 viewMatrix;     // world to camera, this frame
extern Matrix34 userRotation;   // user camera rotation; rebuilt only while it is active
extern double projScaleX, projScaleY;
extern int32_t projDistance;    // 600
extern int32_t nearLimit;       // 10: a vertex is projected when its integer depth is at least this
extern double screenCentreX, screenCentreY;

void buildViewTransform();
// The scene at the current animation frame: animateScene, then projectScene.
void evaluateScene();
// The node hierarchy with its tracks, morphing, and the results copied into the object
// and camera records (the scene cameras' positions, targets, roll and field of view).
void animateScene();
// Transform, near test and projection of every drawable vertex through viewMatrix.
void projectScene();
void morphObjects(float frame);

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
