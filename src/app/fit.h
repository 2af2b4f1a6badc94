// The fit view: the user camera turned to a fixed heading, looking down, and moved
// so that every shown vertex of the scene, as placed at the current frame, lies
// inside the picture with a small border. The player's F key, the options
// screen's "Camera: fit to the scene" and vorantix-render's --camera fit use it.
// Writes viewState's position and angles and cameraIndex (app/input.h); it
// evaluates the scene at currentFrame itself, so it works before the first frame.
#pragma once
#include <cstdint>

// The heading of the fit view, in whole degrees: looking down a little and from
// the front, so that a scene laid out on the ground plane shows its top.
constexpr int32_t fitPitch = 30;
constexpr int32_t fitYaw = 0;
// The part of the picture's half-width and half-height the scene may take.
constexpr double fitFill = 0.9;

// Selects the user camera, sets the fit heading and places the camera. A scene
// with no shown vertex puts the camera at its start place, (0, 0, -420), with
// that heading. The node evaluation runs `passes` times, as the frame that
// follows runs it (the offline renderer's settlingPasses; the player's one).
void fitUserCamera(int32_t passes = 1);
