// The fit view of the user camera.
#include "app/fit.h"

#include <cmath>

#include "app/input.h"
#include "render/project.h"
#include "render/screen.h"
#include "render/view.h"
#include "scene/animate.h"
#include "scene/scene.h"

void fitUserCamera(int32_t passes)
{
    cameraIndex = -1;
    viewState.pitch.store(fitPitch);
    viewState.yaw.store(fitYaw);
    viewState.roll.store(0);
    for (float& p : viewState.position) p = 0.0f;
    // With the eye at the origin the camera-space vertices are the scene turned
    // into the view's axes: r = userRotation * world.
    for (int32_t pass = 0; pass < passes; ++pass) animateScene();
    buildViewTransform(viewState, -1);
    projectScene();

    double low[2] = {HUGE_VAL, HUGE_VAL}, high[2] = {-HUGE_VAL, -HUGE_VAL};
    bool any = false;
    for (int32_t o = 0; o < objectCount; ++o) {
        const MeshObject* object = objects[o];
        if (!object || object->role == roleMorphTarget || object->hidden || object->faceCount == 0 || !object->frame)
            continue;
        for (uint32_t i = 0; i < object->vertexCount; ++i) {
            const FrameVertex& v = object->frame[i];
            const double r[2] = {v.camX, -v.camY};
            if (!std::isfinite(r[0]) || !std::isfinite(r[1]) || !std::isfinite(v.camZ)) continue;
            for (int k = 0; k < 2; ++k) {
                low[k] = std::fmin(low[k], r[k]);
                high[k] = std::fmax(high[k], r[k]);
            }
            any = true;
        }
    }
    if (!any) {
        viewState.position[2] = -420.0f;
        return;
    }

    // A point at (x, y, z) from the eye shows at projDistance * projScale * x / z
    // from the picture's centre; the eye goes back along the view until every
    // vertex is within fitFill of the half-width and half-height, and in front of
    // the near limit.
    const double centre[2] = {(low[0] + high[0]) * 0.5, (low[1] + high[1]) * 0.5};
    const double halfWidth = screenMode.width > 1 ? screenMode.width * 0.5 : 1.0;
    const double halfHeight = screenMode.height > 1 ? screenMode.height * 0.5 : 1.0;
    const double slopeX = projDistance * projScaleX / (halfWidth * fitFill);
    const double slopeY = projDistance * projScaleY / (halfHeight * fitFill);
    double eyeZ = HUGE_VAL;
    for (int32_t o = 0; o < objectCount; ++o) {
        const MeshObject* object = objects[o];
        if (!object || object->role == roleMorphTarget || object->hidden || object->faceCount == 0 || !object->frame)
            continue;
        for (uint32_t i = 0; i < object->vertexCount; ++i) {
            const FrameVertex& v = object->frame[i];
            if (!std::isfinite(v.camX) || !std::isfinite(v.camY) || !std::isfinite(v.camZ)) continue;
            const double needX = std::fabs(v.camX - centre[0]) * slopeX;
            const double needY = std::fabs(-v.camY - centre[1]) * slopeY;
            const double need = std::fmax(std::fmax(needX, needY), nearLimit + 1.0);
            eyeZ = std::fmin(eyeZ, v.camZ - need);
        }
    }

    // Back from the view's axes to the world's: userRotation is a rotation, so its
    // transpose undoes it.
    const double eye[3] = {centre[0], centre[1], eyeZ};
    for (int j = 0; j < 3; ++j) {
        double w = 0.0;
        for (int i = 0; i < 3; ++i) w += userRotation.m[i][j] * eye[i];
        viewState.position[j] = static_cast<float>(w);
    }
}
