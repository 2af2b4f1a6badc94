// The fit view: the user camera turned toward the scene and moved so that every
// shown vertex of the scene, as placed at the current frame, lies inside the
// picture with a small border. It looks the way the scene's first camera looks
// (the view its author framed) or, in a scene without cameras, along the one of
// the fixed fit directions whose fitted picture the scene's faces cover most.
// The player's F key, the options screen's "Camera: fit to the scene" and
// vorantix-render's --camera fit (and so the thumbnailer) use it.
// Writes viewState's position and angles and cameraIndex (app/input.h); it
// evaluates the scene at currentFrame itself, so it works before the first frame.
#pragma once
#include <cstdint>

// The user camera's angles in whole degrees (render/view.h's ViewState).
struct FitHeading {
    int32_t pitch, yaw, roll;
};

// The part of the picture's half-width and half-height the scene may take.
constexpr double fitFill = 0.9;

// The fixed directions of a scene without cameras: from the centre of a cube to
// its 6 faces, 12 edges and 8 corners, each an x, y and z step of -1, 0 or 1 in
// the engine's axes (y up, the start view looking along +z). The view from the
// front comes first, then from above, then from the front and above: among
// directions that cover the picture alike the first one is taken.
constexpr int fitDirectionCount = 26;
extern const int8_t fitDirections[fitDirectionCount][3];

// The user camera's angles whose view has the rows `rows` (right, up and forward,
// in world axes, as a view matrix's linear part holds them), to the whole degree.
FitHeading headingOfView(const double rows[3][3]);
// The heading looking along `direction` (need not be unit length) with the
// picture's top toward +y; looking straight down or up, its top is toward +z.
FitHeading headingAlong(const double direction[3]);

// Selects the user camera, turns it (the first scene camera's heading, or the
// best of the fixed directions) and places it. A scene with no shown vertex puts
// the camera at its start place, (0, 0, -420), looking from the front. The node
// evaluation runs `passes` times, as the frame that follows runs it (the offline
// renderer's settlingPasses; the player's one).
void fitUserCamera(int32_t passes = 1);
