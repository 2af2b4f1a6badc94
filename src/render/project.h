// The projection: every drawable vertex transformed through the view
// (render/view), tested against the near limit and projected, after the scene
// is animated to the current frame (scene/animate). Owns the projection values: the scale is
// written by buildViewTransform every frame, the rest at start-up; read by the
// renderer (projection, normals, clipping) and by the user camera's move.
#pragma once
#include <cstdint>

// The scene at the current animation frame: animateScene (scene/animate.h),
// then projectScene.
void evaluateScene();
// Transform, near test and projection of every drawable vertex through viewMatrix.
void projectScene();
