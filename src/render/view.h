// The view of the active camera: the user camera's record, and the world-to-
// camera transform built from it or from a scene camera every frame. Written by
// buildViewTransform (viewMatrix, userRotation, the projection scale); read by
// the projection and by the user camera's move.
#pragma once
#include <atomic>
#include <cstdint>

#include "math/vecmath.h"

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
