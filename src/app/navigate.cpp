// Orbit, wheel and pan of the user camera, and the view printed as the renderer's
// options. The turns go through the engine's own elementary functions, so an orbit
// ends at the same eye on every platform.
#include "app/navigate.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/fit.h"
#include "app/input.h"
#include "app/settings.h"
#include "math/elementary.h"
#include "render/project.h"
#include "render/render.h"
#include "render/screen.h"
#include "render/state.h"
#include "render/target.h"
#include "render/view.h"
#include "scene/scene.h"

OrbitCentre orbitCentre;

namespace {

// The turntable of the orbit: the view's heading about the world's vertical and
// its elevation (positive looking down), in degrees, kept while the angles are
// the ones the orbit last set, so that rounding them never builds up.
double heading, elevation;
int32_t orbitAngles[3];
bool turntableKnown;

void multiply(const double a[3][3], const double b[3][3], double out[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

void turnX(double degrees, double r[3][3])
{
    const double s = num_sin(degrees * kPi / 180), c = num_cos(degrees * kPi / 180);
    const double m[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
    std::memcpy(r, m, sizeof m);
}

void turnY(double degrees, double r[3][3])
{
    const double s = num_sin(degrees * kPi / 180), c = num_cos(degrees * kPi / 180);
    const double m[3][3] = {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
    std::memcpy(r, m, sizeof m);
}

void turnZ(double degrees, double r[3][3])
{
    const double s = num_sin(degrees * kPi / 180), c = num_cos(degrees * kPi / 180);
    const double m[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    std::memcpy(r, m, sizeof m);
}

// The user camera's rotation as the view builds it (userRotation = Ry(yaw) .
// Rx(pitch) . Rz(roll)), here in doubles. Row i is camera axis i in world
// coordinates: 0 right, 1 up, 2 ahead.
void rotationOf(int32_t pitch, int32_t yaw, int32_t roll, double r[3][3])
{
    double x[3][3], y[3][3], z[3][3], xz[3][3];
    turnX(pitch, x);
    turnY(yaw, y);
    turnZ(roll, z);
    multiply(x, z, xz);
    multiply(y, xz, r);
}

void currentRotation(double r[3][3])
{
    rotationOf(viewState.pitch.load(), viewState.yaw.load(), viewState.roll.load(), r);
}

// Whole degrees nearest to `radians`.
int32_t wholeDegrees(double radians)
{
    return static_cast<int32_t>(std::lround(radians * 180 / kPi));
}

// The middle of the box about the shown vertices in the axes of the view just
// built, back in world coordinates; false when nothing is shown.
bool middleOfShownVertices(double centre[3])
{
    double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    bool any = false;
    for (int32_t o = 0; o < tableCount(objectCount, objectCapacity); ++o) {
        const MeshObject* object = objects[o];
        if (!object || object->role == roleMorphTarget || object->hidden || object->faceCount == 0 || !object->frame)
            continue;
        for (uint32_t i = 0; i < object->vertexCount; ++i) {
            const FrameVertex& v = object->frame[i];
            const double seen[3] = {v.camX, -v.camY, v.camZ};  // camY is kept with its sign turned
            if (!std::isfinite(seen[0]) || !std::isfinite(seen[1]) || !std::isfinite(seen[2])) continue;
            for (int k = 0; k < 3; ++k) {
                low[k] = std::fmin(low[k], seen[k]);
                high[k] = std::fmax(high[k], seen[k]);
            }
            any = true;
        }
    }
    if (!any) return false;
    // Back from the view's axes: userRotation is a rotation, so its transpose undoes it.
    for (int j = 0; j < 3; ++j) {
        double w = viewState.position[j];
        for (int i = 0; i < 3; ++i) w += userRotation.m[i][j] * (low[i] + high[i]) * 0.5;
        centre[j] = w;
    }
    return true;
}

// The fit's centre at the current frame: the middle of the scene as the fit view
// sees it, which the fit puts in the middle of the picture. The view is put back
// as it was.
void findOrbitCentre()
{
    const int32_t pitch = viewState.pitch.load(), yaw = viewState.yaw.load(), roll = viewState.roll.load();
    const float position[3] = {viewState.position[0], viewState.position[1], viewState.position[2]};
    const int32_t camera = cameraIndex;
    fitUserCamera();
    buildViewTransform(viewState, -1);
    projectScene();
    if (!middleOfShownVertices(orbitCentre.point))
        for (double& c : orbitCentre.point) c = 0.0;
    orbitCentre.known = true;
    viewState.pitch.store(pitch);
    viewState.yaw.store(yaw);
    viewState.roll.store(roll);
    for (int k = 0; k < 3; ++k) viewState.position[k] = position[k];
    cameraIndex = camera;
}

void useCentre()
{
    if (!orbitCentre.known) findOrbitCentre();
}

}  // namespace

void forgetOrbitCentre()
{
    orbitCentre.known = false;
}

void orbitView(double degreesRight, double degreesDown)
{
    if (degreesRight == 0.0 && degreesDown == 0.0) return;
    useCentre();
    const double* c = orbitCentre.point;
    double r[3][3];
    currentRotation(r);
    // The centre as the camera sees it stays where it is.
    const double offset[3] = {c[0] - viewState.position[0], c[1] - viewState.position[1], c[2] - viewState.position[2]};
    double seen[3];
    for (int i = 0; i < 3; ++i) seen[i] = r[i][0] * offset[0] + r[i][1] * offset[1] + r[i][2] * offset[2];

    const int32_t angles[3] = {viewState.pitch.load(), viewState.yaw.load(), viewState.roll.load()};
    if (!turntableKnown || std::memcmp(angles, orbitAngles, sizeof angles) != 0) {
        // From the way the view looks now (row 2 of the rotation).
        elevation = num_asin(std::fmax(-1.0, std::fmin(1.0, -r[2][1]))) * 180 / kPi;
        heading = num_atan2(r[2][0], r[2][2]) * 180 / kPi;
        turntableKnown = true;
    }
    heading += degreesRight;
    elevation = std::fmax(-maxElevation, std::fmin(maxElevation, elevation + degreesDown));

    // The turntable's rotation, Rx(elevation) . Ry(heading), as the view's three
    // angles: row 1 holds sin(pitch) at [2] and roll's sine and cosine (times
    // cos(pitch)) at [0] and [1]; column 2 yaw's, at rows 0 and 2.
    double x[3][3], y[3][3], m[3][3];
    turnX(elevation, x);
    turnY(heading, y);
    multiply(x, y, m);
    const int32_t pitch = wholeDegrees(num_asin(std::fmax(-1.0, std::fmin(1.0, m[1][2]))));
    const int32_t yaw = wholeDegrees(num_atan2(-m[0][2], m[2][2]));
    const int32_t roll = wholeDegrees(num_atan2(-m[1][0], m[1][1]));
    viewState.pitch.store(pitch);
    viewState.yaw.store(yaw);
    viewState.roll.store(roll);
    orbitAngles[0] = pitch;
    orbitAngles[1] = yaw;
    orbitAngles[2] = roll;

    currentRotation(r);
    for (int j = 0; j < 3; ++j) {
        const double back = r[0][j] * seen[0] + r[1][j] * seen[1] + r[2][j] * seen[2];
        viewState.position[j] = static_cast<float>(c[j] - back);
    }
}

void wheelView(int32_t notches)
{
    if (notches == 0) return;
    useCentre();
    const double* c = orbitCentre.point;
    double d[3], length = 0.0;
    for (int k = 0; k < 3; ++k) {
        d[k] = viewState.position[k] - c[k];
        length += d[k] * d[k];
    }
    length = std::sqrt(length);
    double factor = 1.0;
    for (; notches > 0; --notches) factor *= 0.9;
    for (; notches < 0; ++notches) factor *= 1.1;
    if (length * factor < nearestToCentre) {
        if (length <= nearestToCentre) return;
        factor = nearestToCentre / length;
    }
    for (int k = 0; k < 3; ++k) viewState.position[k] = static_cast<float>(c[k] + d[k] * factor);
}

void panView(int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0) return;
    useCentre();
    double r[3][3];
    currentRotation(r);
    double* c = orbitCentre.point;
    double depth = 0.0, length = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double d = c[k] - viewState.position[k];
        depth += r[2][k] * d;
        length += d * d;
    }
    if (depth <= 0.0) depth = std::sqrt(length);
    // A pixel at that depth spans depth / (projDistance * scale) units: the scale
    // the user view was last built with.
    const double unitsX = depth / (projDistance * (projScaleX > 0.0 ? projScaleX : 1.0));
    const double unitsY = depth / (projDistance * (projScaleY > 0.0 ? projScaleY : 1.0));
    for (int k = 0; k < 3; ++k) {
        const double move = -r[0][k] * dx * unitsX + r[1][k] * dy * unitsY;
        viewState.position[k] = static_cast<float>(viewState.position[k] + move);
        c[k] += move;
    }
}

void mouseHandler(const MouseEvent& event)
{
    if (cameraIndex != -1) return;  // the mouse steers the user camera alone
    switch (event.kind) {
    case mouseOrbit:
        orbitView(static_cast<double>(event.dx) / orbitPixelsPerDegree,
                  static_cast<double>(event.dy) / orbitPixelsPerDegree);
        break;
    case mousePan: panView(event.dx, event.dy); break;
    case mouseWheel: wheelView(event.dy); break;
    }
}

int formatViewOptions(const char* scenePath, char* out, size_t size)
{
    static const char* const modeNames[] = {"plain", "materials", "chrome", "lit", "lights"};
    const char* mode =
        chosenSettings.mode >= 0 && chosenSettings.mode < 5 ? modeNames[chosenSettings.mode] : "materials";
    char view[192];
    if (cameraIndex >= 0 && cameraIndex < cameraCount)
        std::snprintf(view, sizeof view, "--camera %d", cameraIndex);
    else
        std::snprintf(view, sizeof view, "--eye %.9g,%.9g,%.9g --angles %d,%d,%d",
                      static_cast<double>(viewState.position[0]), static_cast<double>(viewState.position[1]),
                      static_cast<double>(viewState.position[2]), viewState.pitch.load(), viewState.yaw.load(),
                      viewState.roll.load());
    int n = std::snprintf(out, size, "vorantix-render '");
    // The path in single quotes, each quote in it written as '\''.
    for (const char* p = scenePath ? scenePath : ""; *p; ++p) {
        const size_t at = static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size;
        const char one[2] = {*p, 0};
        n += std::snprintf(out + at, size - at, "%s", *p == '\'' ? "'\\''" : one);
    }
    const size_t at = static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size;
    n += std::snprintf(out + at, size - at, "' --size %dx%d --bits %d --mode %s%s%s %s --frames %.9g",
                       chosenSettings.screen.width, chosenSettings.screen.height, chosenSettings.screen.pixelBits, mode,
                       chosenSettings.twoSided ? " --two-sided" : "", chosenSettings.zBuffer ? " --zbuffer" : "", view,
                       static_cast<double>(currentFrame.load()));
    return n;
}
