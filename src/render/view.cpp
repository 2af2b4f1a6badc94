// The view transform of the active camera: the user camera from its angles and
// position, or a scene camera towards its target, with the projection scale
// each gives.
#include "render/view.h"

#include <cmath>

#include "math/elementary.h"
#include "math/vecmath.h"
#include "render/project.h"
#include "render/screen.h"
#include "render/state.h"
#include "scene/animate.h"
#include "scene/scene.h"

namespace {

void setRows(Matrix34& m, float a00, float a01, float a02, float a10, float a11, float a12, float a20, float a21,
             float a22)
{
    mat_identity(m);
    m.m[0][0] = a00;
    m.m[0][1] = a01;
    m.m[0][2] = a02;
    m.m[1][0] = a10;
    m.m[1][1] = a11;
    m.m[1][2] = a12;
    m.m[2][0] = a20;
    m.m[2][1] = a21;
    m.m[2][2] = a22;
}

// The projection's scales before a scene camera's focal factor. With square
// pixels the smaller of the two serves both axes: the largest 4:3 rectangle
// inside the picture shows what a 4:3 picture shows, and the rest of the picture
// widens or heightens the view.
void baseScales(double width, double height, double& scaleX, double& scaleY)
{
    scaleX = width * (1.0 / 640);
    scaleY = height * (1.0 / 480);
    if (!frameSettings.screen.squarePixels) return;
    if (scaleX < scaleY)
        scaleY = scaleX;
    else
        scaleX = scaleY;
}

// userRotation = Ry(yaw) . Rx(pitch) . Rz(roll); the eye is moved to the origin first.
void buildUserView(const ViewState& view, double width, double height)
{
    const double pitch = view.pitch.load() * kPi * (1.0 / 180);
    const double yaw = view.yaw.load() * kPi * (1.0 / 180);
    const double roll = view.roll.load() * kPi * (1.0 / 180);
    const float sx = static_cast<float>(num_sin(pitch)), cx = static_cast<float>(num_cos(pitch));
    const float sy = static_cast<float>(num_sin(yaw)), cy = static_cast<float>(num_cos(yaw));
    const float sz = static_cast<float>(num_sin(roll)), cz = static_cast<float>(num_cos(roll));

    baseScales(width, height, projScaleX, projScaleY);

    Matrix34 rx, ry, rz;
    setRows(rx, 1, 0, 0, 0, cx, sx, 0, -sx, cx);
    setRows(ry, cy, 0, -sy, 0, 1, 0, sy, 0, cy);
    setRows(rz, cz, sz, 0, -sz, cz, 0, 0, 0, 1);
    mat_identity(userRotation);
    mat_mul(userRotation, ry, userRotation);
    mat_mul(userRotation, rx, userRotation);
    mat_mul(userRotation, rz, userRotation);
    mat_translate(-view.position[0], -view.position[1], -view.position[2], userRotation, viewMatrix);
}

// The view from a scene camera towards its target; row 2 of the linear part is
// the unit viewing direction.
void buildCameraView(const CameraRecord& cam, double width, double height)
{
    const double dx = cam.targetX - cam.posX;
    const double dy = cam.targetY - cam.posY;
    const double dz = cam.targetZ - cam.posZ;
    const float dist = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));

    const float focal = static_cast<float>(0.5 / num_tan(cam.fov * 0.5 * (1.0 / 180) * kPi));
    double scaleX, scaleY;
    baseScales(width, height, scaleX, scaleY);
    projScaleX = scaleX * focal;
    projScaleY = scaleY * focal;

    // A target on the camera itself gives no direction: look level along +z.
    // dist is rounded to a float, so dy / dist may step just past 1: clamp it
    // into the arcsine's domain.
    double sinPitch = 0.0;
    if (dist != 0.0f) {
        sinPitch = dy / dist;
        if (sinPitch > 1.0) sinPitch = 1.0;
        if (sinPitch < -1.0) sinPitch = -1.0;
    }
    const double heading = -num_atan2(dx, dz);
    const double pitch = num_asin(sinPitch);
    const double bank = -cam.roll * kPi * (1.0 / 180);
    const float sa = static_cast<float>(num_sin(heading)), ca = static_cast<float>(num_cos(heading));
    const float sb = static_cast<float>(num_sin(pitch)), cb = static_cast<float>(num_cos(pitch));
    const float sg = static_cast<float>(num_sin(bank)), cg = static_cast<float>(num_cos(bank));

    setRows(viewMatrix, static_cast<float>(static_cast<double>(sa) * sb * sg + static_cast<double>(ca) * cg),
            static_cast<float>(static_cast<double>(cb) * sg),
            static_cast<float>(static_cast<double>(sa) * cg - static_cast<double>(ca) * sb * sg),
            static_cast<float>(static_cast<double>(sa) * sb * cg - static_cast<double>(ca) * sg),
            static_cast<float>(static_cast<double>(cb) * cg),
            static_cast<float>(-static_cast<double>(ca) * sb * cg - static_cast<double>(sa) * sg),
            static_cast<float>(-static_cast<double>(sa) * cb), sb, static_cast<float>(static_cast<double>(ca) * cb));
    mat_translate(-cam.posX, -cam.posY, -cam.posZ, viewMatrix, viewMatrix);
}

}  // namespace

void buildViewTransform(const ViewState& view, int32_t camera)
{
    const double width = frameSettings.screen.width;
    const double height = frameSettings.screen.height;
    // An index that names no camera of this scene shows the user camera.
    const CameraRecord* cam = camera == -1 ? nullptr : linkedCamera(camera);
    if (cam)
        buildCameraView(*cam, width, height);
    else
        buildUserView(view, width, height);
}
