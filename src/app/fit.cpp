// The fit view of the user camera.
#include "app/fit.h"

#include <cmath>

#include "app/input.h"
#include "math/elementary.h"
#include "render/project.h"
#include "render/screen.h"
#include "render/state.h"
#include "render/view.h"
#include "scene/animate.h"
#include "scene/scene.h"

const int8_t fitDirections[fitDirectionCount][3] = {
    // from the front, from above, from the front and above
    {0, 0, 1},
    {0, -1, 0},
    {0, -1, 1},
    // the other faces
    {0, 0, -1},
    {0, 1, 0},
    {1, 0, 0},
    {-1, 0, 0},
    // the other edges
    {1, -1, 0},
    {-1, -1, 0},
    {0, -1, -1},
    {1, 0, 1},
    {-1, 0, 1},
    {1, 0, -1},
    {-1, 0, -1},
    {0, 1, 1},
    {1, 1, 0},
    {-1, 1, 0},
    {0, 1, -1},
    // the corners
    {1, -1, 1},
    {-1, -1, 1},
    {1, -1, -1},
    {-1, -1, -1},
    {1, 1, 1},
    {-1, 1, 1},
    {1, 1, -1},
    {-1, 1, -1},
};

namespace {

int32_t wholeDegrees(double radians)
{
    return static_cast<int32_t>(std::round(radians * (180.0 / kPi)));
}

}  // namespace

// The user camera's rotation is Ry(yaw) Rx(pitch) Rz(roll) (render/evaluate.cpp), whose
// rows are
//   ( cy cz - sy sx sz,  cy sz + sy sx cz,  -sy cx )
//   (          -cx sz,            cx cz,      sx  )
//   ( sy cz + cy sx sz,  sy sz - cy sx cz,   cy cx )
// so the pitch comes from row 1's last entry, the yaw and the roll from the other
// entries of the last column and of row 1. At a pitch of +-90 degrees (cx = 0)
// only yaw + roll matters: the yaw is taken as 0 and row 0 gives the roll.
FitHeading headingOfView(const double rows[3][3])
{
    const double sx = std::fmax(-1.0, std::fmin(1.0, rows[1][2]));
    const double pitch = num_asin(sx);
    double yaw = 0.0, roll = 0.0;
    if (std::sqrt(rows[0][2] * rows[0][2] + rows[2][2] * rows[2][2]) > 1e-9) {
        yaw = num_atan2(-rows[0][2], rows[2][2]);
        roll = num_atan2(-rows[1][0], rows[1][1]);
    } else {
        roll = num_atan2(rows[0][1], rows[0][0]);
    }
    return {wholeDegrees(pitch), wholeDegrees(yaw), wholeDegrees(roll)};
}

namespace {

void cross(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void normalise(double v[3])
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k) v[k] /= length;
}

}  // namespace

FitHeading headingAlong(const double direction[3])
{
    // Rows right, up, forward with right = up x forward, as for the start view
    // (x right, y up, looking along +z).
    double rows[3][3];
    for (int k = 0; k < 3; ++k) rows[2][k] = direction[k];
    normalise(rows[2]);
    const bool vertical = direction[0] == 0.0 && direction[2] == 0.0;
    const double reference[3] = {0.0, vertical ? 0.0 : 1.0, vertical ? 1.0 : 0.0};
    cross(reference, rows[2], rows[0]);
    normalise(rows[0]);
    cross(rows[2], rows[0], rows[1]);
    return headingOfView(rows);
}

namespace {

// The view of scene camera `camera` as its record holds it now.
FitHeading cameraHeading(int32_t camera)
{
    buildViewTransform(viewState, camera);
    double rows[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rows[i][j] = viewMatrix.m[i][j];
    return headingOfView(rows);
}

}  // namespace

namespace {

bool shownObject(const MeshObject* object)
{
    return object && object->role != roleMorphTarget && !object->hidden && object->faceCount != 0 && object->frame;
}

bool finiteVertex(const FrameVertex& v)
{
    return std::isfinite(v.camX) && std::isfinite(v.camY) && std::isfinite(v.camZ);
}

// Where the eye goes in the view's axes: x and y of the middle of the scene, and
// z back along the view until everything fits.
struct FitPlace {
    double centre[2];
    double eyeZ;
};

// Turns the user camera to `heading` with the eye at the origin and projects
// the scene: the camera-space vertices are then the scene turned into the view's
// axes, r = userRotation * world (with camY negated, as always). False when no
// vertex is shown.
bool placeAlong(const FitHeading& heading, FitPlace& place)
{
    viewState.pitch.store(heading.pitch);
    viewState.yaw.store(heading.yaw);
    viewState.roll.store(heading.roll);
    for (float& p : viewState.position) p = 0.0f;
    buildViewTransform(viewState, -1);
    projectScene();

    double low[2] = {HUGE_VAL, HUGE_VAL}, high[2] = {-HUGE_VAL, -HUGE_VAL};
    bool any = false;
    for (int32_t o = 0; o < objectCount; ++o) {
        const MeshObject* object = objects[o];
        if (!shownObject(object)) continue;
        for (uint32_t i = 0; i < object->vertexCount; ++i) {
            const FrameVertex& v = object->frame[i];
            if (!finiteVertex(v)) continue;
            const double r[2] = {v.camX, -v.camY};
            for (int k = 0; k < 2; ++k) {
                low[k] = std::fmin(low[k], r[k]);
                high[k] = std::fmax(high[k], r[k]);
            }
            any = true;
        }
    }
    if (!any) return false;

    // A point at (x, y, z) from the eye shows at projDistance * projScale * x / z
    // from the picture's centre; the eye goes back along the view until every
    // vertex is within fitFill of the half-width and half-height, and in front of
    // the near limit.
    place.centre[0] = (low[0] + high[0]) * 0.5;
    place.centre[1] = (low[1] + high[1]) * 0.5;
    // The picture is the renderer's (frameSettings), whose projection the fit runs.
    const double halfWidth = frameSettings.screen.width > 1 ? frameSettings.screen.width * 0.5 : 1.0;
    const double halfHeight = frameSettings.screen.height > 1 ? frameSettings.screen.height * 0.5 : 1.0;
    const double slopeX = projDistance * projScaleX / (halfWidth * fitFill);
    const double slopeY = projDistance * projScaleY / (halfHeight * fitFill);
    place.eyeZ = HUGE_VAL;
    for (int32_t o = 0; o < objectCount; ++o) {
        const MeshObject* object = objects[o];
        if (!shownObject(object)) continue;
        for (uint32_t i = 0; i < object->vertexCount; ++i) {
            const FrameVertex& v = object->frame[i];
            if (!finiteVertex(v)) continue;
            const double needX = std::fabs(v.camX - place.centre[0]) * slopeX;
            const double needY = std::fabs(-v.camY - place.centre[1]) * slopeY;
            const double need = std::fmax(std::fmax(needX, needY), nearLimit + 1.0);
            place.eyeZ = std::fmin(place.eyeZ, v.camZ - need);
        }
    }
    return true;
}

// The picture is judged on a grid of coverColumns x coverRows cells: a cell is
// covered when the centre of a face drawn from the fitted eye lies over it.
constexpr int coverColumns = 64;
constexpr int coverRows = 48;

struct ScreenPoint {
    double x, y;
};

double edgeSide(const ScreenPoint& a, const ScreenPoint& b, double x, double y)
{
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

void coverTriangle(const ScreenPoint p[3], uint8_t cells[coverRows][coverColumns])
{
    const double cellWidth = frameSettings.screen.width / static_cast<double>(coverColumns);
    const double cellHeight = frameSettings.screen.height / static_cast<double>(coverRows);
    const double lowX = std::fmin(p[0].x, std::fmin(p[1].x, p[2].x));
    const double highX = std::fmax(p[0].x, std::fmax(p[1].x, p[2].x));
    const double lowY = std::fmin(p[0].y, std::fmin(p[1].y, p[2].y));
    const double highY = std::fmax(p[0].y, std::fmax(p[1].y, p[2].y));
    const int firstColumn = static_cast<int>(std::fmax(0.0, std::ceil(lowX / cellWidth - 0.5)));
    const int lastColumn = static_cast<int>(std::fmin(coverColumns - 1.0, std::floor(highX / cellWidth - 0.5)));
    const int firstRow = static_cast<int>(std::fmax(0.0, std::ceil(lowY / cellHeight - 0.5)));
    const int lastRow = static_cast<int>(std::fmin(coverRows - 1.0, std::floor(highY / cellHeight - 0.5)));
    for (int row = firstRow; row <= lastRow; ++row) {
        const double y = (row + 0.5) * cellHeight;
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const double x = (column + 0.5) * cellWidth;
            const double e0 = edgeSide(p[0], p[1], x, y);
            const double e1 = edgeSide(p[1], p[2], x, y);
            const double e2 = edgeSide(p[2], p[0], x, y);
            if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) cells[row][column] = 1;
        }
    }
}

// The cells covered by the faces the renderer would draw from the eye at `place`,
// with the vertices as placeAlong left them: one-sided faces only from their front
// (corners winding as the culling's facing test wants them).
int32_t coveredCells(const FitPlace& place)
{
    uint8_t cells[coverRows][coverColumns] = {};
    const double kx = projDistance * projScaleX;
    const double ky = projDistance * projScaleY;
    for (int32_t o = 0; o < objectCount; ++o) {
        const MeshObject* object = objects[o];
        if (!shownObject(object) || !object->faces) continue;
        for (uint32_t f = 0; f < object->faceCount; ++f) {
            const MeshFace& face = object->faces[f];
            const MeshVertex* corners[3] = {face.vertA, face.vertB, face.vertC};
            ScreenPoint p[3];
            bool drawn = true;
            for (int k = 0; k < 3 && drawn; ++k) {
                const auto index = corners[k] - object->vertices;
                if (!corners[k] || index < 0 || index >= object->vertexCount) {
                    drawn = false;
                    break;
                }
                const FrameVertex& v = object->frame[index];
                const double z = v.camZ - place.eyeZ;
                if (!finiteVertex(v) || !(z >= nearLimit)) {
                    drawn = false;
                    break;
                }
                p[k].x = kx * (v.camX - place.centre[0]) / z + frameSettings.screen.width / 2;
                p[k].y = ky * (v.camY + place.centre[1]) / z + frameSettings.screen.height / 2;
            }
            if (!drawn) continue;
            const double area = (p[2].x - p[0].x) * (p[1].y - p[0].y) - (p[1].x - p[0].x) * (p[2].y - p[0].y);
            if (!(area > 0) && !(frameSettings.twoSided && area < 0)) continue;
            coverTriangle(p, cells);
        }
    }
    int32_t covered = 0;
    for (const auto& row : cells)
        for (uint8_t cell : row) covered += cell;
    return covered;
}

}  // namespace

void fitUserCamera(int32_t passes)
{
    for (int32_t pass = 0; pass < passes; ++pass) animateScene();
    // The scene cameras' records now hold this frame's places.
    FitHeading heading{};
    FitPlace place{};
    bool shown = false;
    if (cameraCount > 0) {
        heading = cameraHeading(0);
        shown = placeAlong(heading, place);
    } else {
        int32_t best = -1;
        for (const int8_t(&step)[3] : fitDirections) {
            const double direction[3] = {static_cast<double>(step[0]), static_cast<double>(step[1]),
                                         static_cast<double>(step[2])};
            const FitHeading candidate = headingAlong(direction);
            FitPlace candidatePlace;
            if (!placeAlong(candidate, candidatePlace)) break;  // nothing shown from anywhere
            const int32_t covered = coveredCells(candidatePlace);
            if (covered > best) {
                best = covered;
                heading = candidate;
                place = candidatePlace;
                shown = true;
            }
        }
    }
    cameraIndex = -1;
    if (!shown) {
        const double front[3] = {0.0, 0.0, 1.0};
        const FitHeading start = headingAlong(front);
        viewState.pitch.store(start.pitch);
        viewState.yaw.store(start.yaw);
        viewState.roll.store(start.roll);
        viewState.position[0] = viewState.position[1] = 0.0f;
        viewState.position[2] = -420.0f;
        return;
    }
    viewState.pitch.store(heading.pitch);
    viewState.yaw.store(heading.yaw);
    viewState.roll.store(heading.roll);
    for (float& p : viewState.position) p = 0.0f;
    buildViewTransform(viewState, -1);

    // Back from the view's axes to the world's: userRotation is a rotation, so its
    // transpose undoes it.
    const double eye[3] = {place.centre[0], place.centre[1], place.eyeZ};
    for (int j = 0; j < 3; ++j) {
        double w = 0.0;
        for (int i = 0; i < 3; ++i) w += userRotation.m[i][j] * eye[i];
        viewState.position[j] = static_cast<float>(w);
    }
}
