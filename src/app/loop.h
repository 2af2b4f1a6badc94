// The steps of one frame that the player and the offline renderer share.
#pragma once
#include <cstdint>

#include "render/settings.h"

// Draws one frame with `settings` after the key command: the view of the active camera, the scene
// at the current animation frame, culling, normals, reflection coordinates (not in Plain mode),
// the depth sort (two or more visible faces) and drawing far to near.
// The player's order: the view is built before the scene is evaluated, so a scene
// camera's view lags its animation by one frame.
void drawFrame(const RenderSettings& settings);
// The same steps with the scene brought to the current frame before the view is built,
// so that a scene camera shows this frame's view: a frame drawn alone and the same frame
// inside any sequence give one picture. The offline renderer draws this way, with the
// node evaluation run `passes` times (scene/animate.h's settlingPasses).
void drawFrameSceneFirst(const RenderSettings& settings, int32_t passes);
// After presenting: the frame counter and the frame's time for the choice of threads
// (the depth buffer is cleared as the next frame starts).
void finishFrame();
