#include <gtest/gtest.h>

#include <cmath>

#include "render/normals.h"
#include "render/state.h"
#include "render_fixture.h"

namespace {

struct Normals : RenderFixture {
    // A mesh whose camera-space positions are `points`, every vertex marked,
    // visible and needing normals, as culling leaves a mesh on screen.
    MeshObject& cameraSpaceMesh(const std::vector<CamPoint>& points, const std::vector<std::array<int, 3>>& corners)
    {
        MeshObject& obj = addMesh(points, corners);
        for (uint32_t i = 0; i < obj.vertexCount; ++i) {
            obj.position[i].camX = points[i].x;
            obj.position[i].camY = points[i].y;
            obj.position[i].camZ = points[i].z;
            obj.frame[i].needsNormal = 1;
        }
        obj.visible = 1;
        obj.needsNormals = 1;
        return obj;
    }

    static void run()
    {
        computeVertexNormals();
        computeReflectionCoordinates();
    }
};

TEST_F(Normals, FaceNormalDirectionGivesTheReflectionCoordinates)
{
    // One triangle; N = (c2 - c0) x (c1 - c0), scaled to length 128, and the
    // coordinates 128 + N.x (column, reflV) and 128 + N.y (row, reflU), clamped.
    struct Case {
        const char* what;
        CamPoint c0, c1, c2;
        double nx, ny, nz;
        float reflV, reflU;
    };
    const Case cases[] = {
        {"facing the viewer", {0, 0, 100}, {10, 0, 100}, {0, 10, 100}, 0, 0, -128, 128, 128},
        {"along +y", {0, 0, 100}, {10, 0, 100}, {0, 0, 110}, 0, 128, 0, 128, 255},
        {"along -y", {0, 0, 100}, {0, 0, 110}, {10, 0, 100}, 0, -128, 0, 128, 0},
        {"along +x", {0, 0, 100}, {0, 0, 110}, {0, 10, 100}, 128, 0, 0, 255, 128},
        {"along -x", {0, 0, 100}, {0, 10, 100}, {0, 0, 110}, -128, 0, 0, 0, 128},
        {"diagonal",
         {0, 0, 100},
         {10, 0, 110},
         {0, 10, 100},
         128 / std::sqrt(2.0),
         0,
         -128 / std::sqrt(2.0),
         static_cast<float>(128 + 128 / std::sqrt(2.0)),
         128},
    };
    for (const Case& c : cases) {
        reset();
        MeshObject& obj = cameraSpaceMesh({c.c0, c.c1, c.c2}, {{0, 1, 2}});
        run();
        SCOPED_TRACE(c.what);
        for (uint32_t i = 0; i < 3; ++i) {
            const FrameNormal& v = obj.normal[i];
            EXPECT_NEAR(v.normalX, c.nx, 1e-4);
            EXPECT_NEAR(v.normalY, c.ny, 1e-4);
            EXPECT_NEAR(v.normalZ, c.nz, 1e-4);
            EXPECT_NEAR(v.reflV, c.reflV, 1e-3);
            EXPECT_NEAR(v.reflU, c.reflU, 1e-3);
        }
    }
}

TEST_F(Normals, OpposedFacesGiveTheZeroNormalAndTheMapCentre)
{
    // The same triangle twice with opposite windings: the sums cancel.
    MeshObject& obj = cameraSpaceMesh({{0, 0, 100}, {10, 0, 100}, {0, 10, 120}}, {{0, 1, 2}, {0, 2, 1}});
    run();
    for (uint32_t i = 0; i < 3; ++i) {
        const FrameNormal& v = obj.normal[i];
        EXPECT_EQ(v.normalX, 0.0);
        EXPECT_EQ(v.normalY, 0.0);
        EXPECT_EQ(v.normalZ, 0.0);
        EXPECT_EQ(v.reflU, 128.0f);
        EXPECT_EQ(v.reflV, 128.0f);
    }
}

TEST_F(Normals, SharedVertexSumsEveryFaceThatUsesIt)
{
    // Vertex 0 is shared by a large face facing the viewer (N = (0, 0, -400))
    // and a small one facing +x (N = (100, 0, 0)). Only vertex 0 is marked, as
    // when the second face was culled: it still counts, weighted by its area.
    MeshObject& obj =
        cameraSpaceMesh({{0, 0, 100}, {20, 0, 100}, {0, 20, 100}, {0, 0, 110}, {0, 10, 100}}, {{0, 1, 2}, {0, 3, 4}});
    for (uint32_t i = 1; i < obj.vertexCount; ++i) obj.frame[i].needsNormal = 0;
    obj.normal[3].normalX = 55.0;
    obj.normal[3].reflU = 77.0f;
    run();
    const double length = std::sqrt(100.0 * 100 + 400.0 * 400);
    const FrameNormal& v = obj.normal[0];
    EXPECT_NEAR(v.normalX, 128 * 100 / length, 1e-4);
    EXPECT_NEAR(v.normalY, 0.0, 1e-9);
    EXPECT_NEAR(v.normalZ, -128 * 400 / length, 1e-4);
    // Unmarked vertices are reset to zero and keep their old coordinates.
    EXPECT_EQ(obj.normal[3].normalX, 0.0);
    EXPECT_EQ(obj.normal[3].reflU, 77.0f);
}

TEST_F(Normals, SkippedObjectsAreLeftAlone)
{
    // Each case turns one condition off; normals and coordinates must stay as
    // they were. Plain mode skips the normals (the frame loop also skips the
    // coordinates then, so they are not run here).
    enum Off { plainMode, notVisible, noNormalsNeeded, morphTarget };
    for (Off off : {plainMode, notVisible, noNormalsNeeded, morphTarget}) {
        reset();
        MeshObject& obj = cameraSpaceMesh({{0, 0, 100}, {10, 0, 100}, {0, 10, 100}}, {{0, 1, 2}});
        for (uint32_t i = 0; i < 3; ++i) {
            obj.normal[i].normalZ = 3.0;
            obj.normal[i].reflU = obj.normal[i].reflV = 5.0f;
        }
        if (off == plainMode) frameSettings.mode = renderModePlain;
        if (off == notVisible) obj.visible = 0;
        if (off == noNormalsNeeded) obj.needsNormals = 0;
        if (off == morphTarget) obj.role = roleMorphTarget;
        computeVertexNormals();
        if (off != plainMode) computeReflectionCoordinates();
        SCOPED_TRACE(static_cast<int>(off));
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(obj.normal[i].normalZ, 3.0);
            EXPECT_EQ(obj.normal[i].reflU, 5.0f);
            EXPECT_EQ(obj.normal[i].reflV, 5.0f);
        }
    }
}

TEST_F(Normals, NonFiniteNormalsStayInsideTheMap)
{
    MeshObject& obj = cameraSpaceMesh({{0, 0, 100}, {NAN, 0, 100}, {0, 10, 100}}, {{0, 1, 2}});
    run();
    for (uint32_t i = 0; i < 3; ++i) {
        const FrameNormal& v = obj.normal[i];
        EXPECT_GE(v.reflU, 0.0f);
        EXPECT_LE(v.reflU, 255.0f);
        EXPECT_GE(v.reflV, 0.0f);
        EXPECT_LE(v.reflV, 255.0f);
    }
}

}  // namespace
