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
    // The per-frame records of the loose vertices and the meshes, in the order they
    // are made: frameVertices, framePositions and frameNormals until a test binds a
    // scene's own.
    static constexpr size_t recordRoom = 4096;
    std::vector<FrameVertex> frameStore;
    std::vector<FramePosition> positionStore;
    std::vector<FrameNormal> normalStore;
    // The mesh vertices behind the loose vertices' records (their map coordinates), as
    // one run: a mesh's faces are clipped once buildRenderFaces has bound its own.
    std::vector<MeshVertex> meshStore;
    RecordRun runStore[2];
    size_t recordCount = 0;
    std::deque<std::vector<MeshVertex>> vertexBlocks;
    std::deque<std::vector<MeshFace>> faceBlocks;
    std::deque<std::vector<int16_t>> materialBlocks;
    std::deque<MeshObject> meshes;
    std::vector<RenderFace> faceStore;
    std::vector<FaceLook> lookStore;  // faceLooks: one for each face addFace makes, after look 0
    std::vector<DepthEntry> depthStore;
    std::vector<FaceRows> rowStore;
    std::vector<uint8_t> firstBandStore, lastBandStore;

    void SetUp() override { reset(); }

    void TearDown() override
    {
        renderFaces = nullptr;
        faceLooks = nullptr;
        recordRuns = nullptr;
        recordRunCount = 0;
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
        lookStore.assign(capacity + 1, FaceLook{});
        lookStore.resize(1);
        faceLooks = lookStore.data();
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
        frameStore.assign(recordRoom, FrameVertex{});
        positionStore.assign(recordRoom, FramePosition{});
        normalStore.assign(recordRoom, FrameNormal{});
        meshStore.assign(recordRoom, MeshVertex{});
        runStore[0] = RecordRun{0, meshStore.data()};
        runStore[1] = RecordRun{static_cast<uint32_t>(recordRoom), nullptr};
        recordRuns = runStore;
        recordRunCount = 1;
        recordCount = 0;
        frameVertices = frameStore.data();
        framePositions = positionStore.data();
        frameNormals = normalStore.data();
    }

    // The next `count` records of the stores.
    uint32_t takeRecords(size_t count)
    {
        EXPECT_LE(recordCount + count, recordRoom);
        const uint32_t first = static_cast<uint32_t>(recordCount);
        recordCount += count;
        return first;
    }

    // The index of a loose vertex's (or a fixture mesh's) records.
    uint32_t indexOf(const FrameVertex& v) const { return static_cast<uint32_t>(&v - frameStore.data()); }
    FramePosition& positionOf(const FrameVertex& v) { return positionStore[indexOf(v)]; }
    FrameNormal& normalOf(const FrameVertex& v) { return normalStore[indexOf(v)]; }

    // A vertex in front of the near limit at screen position (x, y) and the given
    // integer depth.
    FrameVertex& screenVertex(float x, float y, int32_t depth = 100)
    {
        FrameVertex& v = frameStore[takeRecords(1)];
        v.screenX = x;
        v.screenY = y;
        v.screenXi = static_cast<int32_t>(x);
        v.screenYi = static_cast<int32_t>(y);
        v.depth = depth;
        positionOf(v).camZ = depth;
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
        FrameVertex& v = frameStore[takeRecords(1)];
        FramePosition& at = positionOf(v);
        at.camX = p.x;
        at.camY = p.y;
        at.camZ = p.z;
        v.depth = static_cast<int32_t>(p.z);
        v.behindNear = v.depth < nearLimit;
        if (!v.behindNear) {
            v.screenX = static_cast<float>(600 * projScaleX * p.x / p.z + screenCentreX);
            v.screenY = static_cast<float>(600 * projScaleY * p.y / p.z + screenCentreY);
            v.screenXi = static_cast<int32_t>(v.screenX);
            v.screenYi = static_cast<int32_t>(v.screenY);
        }
        if (!v.behindNear) v.invZ = 1.0 / p.z;
        setCoordinates(v, texU, texV, reflU, reflV);
        return v;
    }

    // Texture and reflection coordinates of a vertex, and over z as a frame
    // makes them (from its invZ).
    void setCoordinates(FrameVertex& v, float texU, float texV, float reflU, float reflV)
    {
        MeshVertex& at = meshStore[indexOf(v)];
        FrameNormal& n = normalOf(v);
        at.texU = texU;
        at.texV = texV;
        n.reflU = reflU;
        n.reflV = reflV;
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
        f.corner0 = indexOf(c0);
        f.corner1 = indexOf(c1);
        f.corner2 = indexOf(c2);
        f.shading = shading;
        EXPECT_LT(lookStore.size(), lookStore.capacity());
        f.look = static_cast<uint16_t>(lookStore.size());
        lookStore.push_back(FaceLook{});
        lookStore.back().transparency = transparency;
        f.drawn = true;
        f.transparent = transparency != 0;
        return f;
    }

    // The look of a face addFace made.
    FaceLook& lookOf(const RenderFace& f) { return lookStore[f.look]; }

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
            f[i] = MeshFace{static_cast<uint16_t>(corners[i][0]), static_cast<uint16_t>(corners[i][1]),
                            static_cast<uint16_t>(corners[i][2])};
        std::vector<int16_t>& m = materialBlocks.emplace_back(corners.size(), int16_t{-1});
        for (size_t i = 0; i < faceMaterials.size() && i < m.size(); ++i) m[i] = faceMaterials[i];

        MeshObject& obj = meshes.emplace_back();
        obj = MeshObject{};
        obj.vertexCount = static_cast<uint32_t>(points.size());
        obj.faceCount = static_cast<uint32_t>(corners.size());
        obj.vertices = v.data();
        const uint32_t first = takeRecords(points.size());
        obj.frame = frameStore.data() + first;
        obj.position = positionStore.data() + first;
        obj.normal = normalStore.data() + first;
        obj.faces = f.data();
        obj.faceMaterials = m.data();
        obj.role = role;
        mat_identity(obj.transform);
        objects[objectCount++] = &obj;
        totalVertices += obj.vertexCount;
        return obj;
    }
};
