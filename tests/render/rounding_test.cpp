// The frame loop's rounding toward zero, seen where it changes a picture: the projected
// column of a vertex whose exact position is a whole column.
#include <gtest/gtest.h>

#include <cfenv>
#include <vector>

#include "math/rounding.h"
#include "render/project.h"
#include "render/screen.h"
#include "render/state.h"
#include "render/view.h"
#include "scene/scene.h"
#include "support/scene_tables.h"

namespace {

// One vertex at (1, 0, 20) seen by the user camera at the origin on a 640 x 480 screen:
// 600 x 1 / 20 + 320 is exactly column 350. Rounding to nearest, 1/20 becomes a float
// just above 0.05 and the column 350.00000...; rounding toward zero makes every step
// land just below, and the truncated column is 349.
int32_t projectedColumn()
{
    resetScene();
    reserveSceneTables();
    std::vector<MeshVertex> vertices(1);
    std::vector<FrameVertex> frame(1);
    vertices[0].localX = 1.0;
    vertices[0].localZ = 20.0;
    MeshObject object{};
    object.vertexCount = 1;
    object.vertices = vertices.data();
    object.frame = frame.data();
    object.role = rolePlain;
    mat_identity(object.transform);
    objects[0] = &object;
    objectCount = 1;
    frameSettings.screen = ScreenMode{0, 640, 480, 640 * 4, 32};
    screenCentreX = 320.0;
    screenCentreY = 240.0;
    ViewState view{};
    buildViewTransform(view, -1);
    projectScene();
    const int32_t column = frame[0].screenXi;
    resetScene();
    return column;
}

TEST(FrameRounding, TowardZeroGivesTheTruncatedColumn)
{
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_EQ(projectedColumn(), 350);  // what rounding to nearest gives
    useFrameRounding();
    EXPECT_EQ(std::fegetround(), FE_TOWARDZERO);
    EXPECT_EQ(projectedColumn(), 349);  // the frame loop's value
    std::fesetround(FE_TONEAREST);      // the other tests start from the default
}

}  // namespace
