// The mouse's examination of the scene with the user camera: a left drag orbits
// about a centre, the wheel moves toward it or away from it by a tenth of the
// distance, a right or middle drag pans by what the picture shows at the centre's
// depth. Owns the orbit centre; writes viewState (app/input.h). Runs on the frame
// loop's thread (the platform's mouse hook), between frames, and only while the
// user camera is the selected one.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

// The point the mouse orbits about and moves toward, in world coordinates. Until
// it is known the first use takes the fit's centre at the current frame (the
// middle of the scene as the fit view, app/fit.h, sees it and shows it), without
// moving the camera; a fit (F), the Enter reset and a new scene forget it. A pan
// moves it with the eye.
struct OrbitCentre {
    double point[3];
    bool known;
};
extern OrbitCentre orbitCentre;

// Window pixels of drag per degree of orbit.
constexpr int32_t orbitPixelsPerDegree = 2;
// The orbit turns the view as a turntable does: a drag across about the world's
// vertical axis, a drag up or down tilts it, never beyond looking straight down
// or up.
constexpr double maxElevation = 89.0;
// The wheel never brings the eye nearer the centre than this.
constexpr double nearestToCentre = 1.0;

// The mouse hook: drags orbit or pan, notches move.
void mouseHandler(const MouseEvent& event);
// The turntable turned by degreesRight about the vertical (the scene turns with
// the mouse, as a drag to the right turns it) and tilted by degreesDown, and the
// eye carried round the centre so that the centre keeps its place in the picture.
// The view's angles stay whole degrees, the nearest to the turntable's (so every
// view the mouse makes is one that --angles can give); a view of heading and
// tilt alone, such as the start view, the fit view or either turned by 90
// degrees, is met exactly.
void orbitView(double degreesRight, double degreesDown);
// `notches` toward the centre (negative: away), each a tenth of the distance.
void wheelView(int32_t notches);
// The picture dragged by dx, dy pixels: the eye and the centre move across the
// view so that a point at the centre's depth follows the mouse.
void panView(int32_t dx, int32_t dy);
void forgetOrbitCentre();

// The vorantix-render options that draw what the player shows now (size, format,
// mode, options, the camera or the user view, the animation frame), after the
// program name and the scene's path quoted for a shell. Returns the length, as
// snprintf does.
int formatViewOptions(const char* scenePath, char* out, size_t size);
