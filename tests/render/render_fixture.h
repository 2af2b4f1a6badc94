// Small scenes for the renderer's tests, built straight into the tables: meshes
// with their faces and materials, and loose vertices already in camera and
// screen space (their per-frame records) for the culling and clipping stages. The fixture owns every
// block the globals point at and detaches them again afterwards.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <vector>

#include "math/vecmath.h"
#include "render/project.h"
#include "render/render.h"
#include "render/screen.h"
#include "render/state.h"
#include "render/target.h"
#include "scene/scene.h"
#include "support/scene_tables.h"

struct CamPoint {
    double x, y, z;
};

struct RenderFixture : ::testing::Test {
    std::deque<FrameVertex> looseVertices;
    std::deque<std::vector<MeshVertex>> vertexBlocks;
    std::deque<std::vector<FrameVertex>> frameBlocks;
    std::deque<std::vector<MeshFace>> faceBlocks;
    std::deque<std::vector<int16_t>> materialBlocks;
    std::deque<std::vector<std::array<double, 3>>> normalBlocks;
    std::deque<MeshObject> meshes;
    std::vector<RenderFace> faceStore;
    std::vector<DepthEntry> depthStore;
    std::vector<FaceRows> rowStore;
    std::vector<uint8_t> firstBandStore, lastBandStore;

    void SetUp() override { reset(); }

    void TearDown() override
    {
        renderFaces = nullptr;
        depthList = nullptr;
        faceRows = nullptr;
        depthFirstBand = depthLastBand = nullptr;
        renderFaceCount = visibleFaceCount = 0;
        resetScene();
        reserveSceneTables();
    }

    // Program-start state: 640 x 480, user camera, Materials mode, options off,
    // render arrays with room for `capacity` faces.
    void reset(uint32_t capacity = 64)
    {
        resetScene();
        resetRenderState();
        reserveSceneTables();
        frameSettings.screen = ScreenMode{0, 640, 480, 640 * 4, 32};
        screenCentreX = 320.0;
        screenCentreY = 240.0;
        projScaleX = projScaleY = 1.0;
        projDistance = 600;
        nearLimit = 10;
        frameSettings.twoSided = 0;
        frameSettings.zBuffer = 0;
        frameSettings.mode = renderModeMaterials;
        faceStore.assign(capacity, RenderFace{});
        depthStore.assign(capacity, DepthEntry{});
        rowStore.assign(capacity, FaceRows{});
        faceRows = rowStore.data();
        firstBandStore.assign(capacity, 0);
        lastBandStore.assign(capacity, 0);
        renderFaces = faceStore.data();
        depthList = depthStore.data();
        depthFirstBand = firstBandStore.data();
        depthLastBand = lastBandStore.data();
        totalFaces = capacity;
        renderFaceCount = 0;
        visibleFaceCount = 0;
    }

    // A vertex in front of the near limit at screen position (x, y) and the given
    // integer depth.
    FrameVertex& screenVertex(float x, float y, int32_t depth = 100)
    {
        FrameVertex& v = looseVertices.emplace_back();
        v = FrameVertex{};
        v.screenX = x;
        v.screenY = y;
        v.screenXi = static_cast<int32_t>(x);
        v.screenYi = static_cast<int32_t>(y);
        v.depth = depth;
        v.camZ = depth;
        v.invZ = depth != 0 ? 1.0 / depth : 0.0;
        return v;
    }

    // A vertex behind the near limit.
    FrameVertex& behindVertex(float x = 0, float y = 0, int32_t depth = 5)
    {
        FrameVertex& v = screenVertex(x, y, depth);
        v.behindNear = 1;
        return v;
    }

    // A vertex at camera-space position p with texture and reflection
    // coordinates; behind when its integer depth is below the near limit, else
    // with 1/z and the coordinates over z as a frame makes them.
    FrameVertex& camVertex(CamPoint p, float texU = 0, float texV = 0, float reflU = 0, float reflV = 0)
    {
        FrameVertex& v = looseVertices.emplace_back();
        v = FrameVertex{};
        v.camX = p.x;
        v.camY = p.y;
        v.camZ = p.z;
        v.depth = static_cast<int32_t>(p.z);
        v.behindNear = v.depth < nearLimit;
        if (!v.behindNear) {
            v.screenX = static_cast<float>(600 * projScaleX * p.x / p.z + screenCentreX);
            v.screenY = static_cast<float>(600 * projScaleY * p.y / p.z + screenCentreY);
            v.screenXi = static_cast<int32_t>(v.screenX);
            v.screenYi = static_cast<int32_t>(v.screenY);
        }
        v.texU = texU;
        v.texV = texV;
        if (!v.behindNear) v.invZ = 1.0 / p.z;
        setCoordinates(v, texU, texV, reflU, reflV);
        return v;
    }

    // Texture and reflection coordinates of a vertex, and over z as a frame
    // makes them (from its invZ).
    static void setCoordinates(FrameVertex& v, float texU, float texV, float reflU, float reflV)
    {
        v.texU = texU;
        v.texV = texV;
        v.reflU = reflU;
        v.reflV = reflV;
        v.texUOverZ = overZ(texU, v.invZ);
        v.texVOverZ = overZ(texV, v.invZ);
        v.reflUOverZ = overZ(reflU, v.invZ);
        v.reflVOverZ = overZ(reflV, v.invZ);
    }

    // Appends a face to renderFaces, drawn as part of a plain mesh.
    RenderFace& addFace(FrameVertex& c0, FrameVertex& c1, FrameVertex& c2, uint8_t shading = shadeFlatColour,
                        uint8_t transparency = 0)
    {
        RenderFace& f = renderFaces[renderFaceCount++];
        f = RenderFace{};
        f.corner0 = &c0;
        f.corner1 = &c1;
        f.corner2 = &c2;
        f.shading = shading;
        f.transparency = transparency;
        f.drawn = rolePlain;
        return f;
    }

    // A mesh with the identity transform from local points and corner index
    // triples; materials per face (-1 for none), or all -1 when empty.
    MeshObject& addMesh(const std::vector<CamPoint>& points, const std::vector<std::array<int, 3>>& corners,
                        const std::vector<int16_t>& faceMaterials = {}, uint8_t role = rolePlain)
    {
        std::vector<MeshVertex>& v = vertexBlocks.emplace_back(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            v[i] = MeshVertex{};
            v[i].localX = points[i].x;
            v[i].localY = points[i].y;
            v[i].localZ = points[i].z;
        }
        std::vector<MeshFace>& f = faceBlocks.emplace_back(corners.size());
        for (size_t i = 0; i < corners.size(); ++i)
            f[i] = MeshFace{&v[corners[i][0]], &v[corners[i][1]], &v[corners[i][2]]};
        std::vector<int16_t>& m = materialBlocks.emplace_back(corners.size(), int16_t{-1});
        for (size_t i = 0; i < faceMaterials.size() && i < m.size(); ++i) m[i] = faceMaterials[i];
        std::vector<std::array<double, 3>>& n = normalBlocks.emplace_back(corners.size());

        MeshObject& obj = meshes.emplace_back();
        obj = MeshObject{};
        obj.vertexCount = static_cast<uint32_t>(points.size());
        obj.faceCount = static_cast<uint32_t>(corners.size());
        obj.vertices = v.data();
        obj.frame = frameBlocks.emplace_back(points.size()).data();
        obj.faces = f.data();
        obj.faceMaterials = m.data();
        obj.faceNormals = reinterpret_cast<double(*)[3]>(n.data());
        obj.role = role;
        mat_identity(obj.transform);
        objects[objectCount++] = &obj;
        totalVertices += obj.vertexCount;
        return obj;
    }
};
