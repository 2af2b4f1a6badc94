// A scene built straight into the tables, with the screen and the user camera
// set: the fixture of the view, animation, morphing and projection tests.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "app/input.h"
#include "math/tracks.h"
#include "math/vecmath.h"
#include "render/project.h"
#include "render/screen.h"
#include "render/state.h"
#include "render/view.h"
#include "scene/reader.h"
#include "scene/scene.h"
#include "support/scene_tables.h"

struct Point {
    double x, y, z;
};

// A scene built straight into the tables: meshes, nodes and one-key tracks.
// Owns every block the tables point at.
struct SceneFixture : ::testing::Test {
    std::deque<std::vector<MeshVertex>> vertexBlocks;
    std::deque<std::vector<FrameVertex>> frameBlocks;
    std::deque<std::vector<MorphVertex>> morphBlocks;
    std::deque<MeshObject> meshes;
    std::deque<TrackKey> keys;

    // A scene that an earlier test of the program loaded is let go first.
    static void SetUpTestSuite() { releaseScene(); }

    void SetUp() override
    {
        resetScene();
        reserveSceneTables();
        frameSettings.screen = ScreenMode{0, 640, 480, 640 * 4, 32};
        screenCentreX = 320.0;
        screenCentreY = 240.0;
        projDistance = 600;
        nearLimit = 10;
        cameraIndex = -1;
        placeUser(Point{0, 0, 0}, 0, 0, 0);
    }

    // The tables point into blocks this fixture owns: they are emptied before
    // the blocks go, so that no later test of the program frees or reads them.
    void TearDown() override { resetScene(); }

    static void placeUser(Point eye, int32_t pitch, int32_t yaw, int32_t roll)
    {
        viewState.position[0] = static_cast<float>(eye.x);
        viewState.position[1] = static_cast<float>(eye.y);
        viewState.position[2] = static_cast<float>(eye.z);
        viewState.pitch = pitch;
        viewState.yaw = yaw;
        viewState.roll = roll;
    }

    // A plain mesh with the identity transform, appended to objects.
    MeshObject& addObject(const std::vector<Point>& points, uint8_t role = rolePlain)
    {
        std::vector<MeshVertex>& v = vertexBlocks.emplace_back(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            v[i] = MeshVertex{};
            v[i].localX = points[i].x;
            v[i].localY = points[i].y;
            v[i].localZ = points[i].z;
        }
        MeshObject& obj = meshes.emplace_back();
        obj = MeshObject{};
        obj.vertexCount = static_cast<uint32_t>(points.size());
        obj.vertices = v.data();
        obj.frame = frameBlocks.emplace_back(points.size()).data();
        if (role == roleMorphing) obj.morph = morphBlocks.emplace_back(points.size()).data();
        obj.role = role;
        mat_identity(obj.transform);
        objects[objectCount++] = &obj;
        return obj;
    }

    int32_t addNode(uint16_t kind, int16_t parent, int16_t link)
    {
        KeyframeNode& node = nodes[nodeCount];
        node = KeyframeNode{};
        node.kind = kind;
        node.parent = parent;
        node.link = link;
        return nodeCount++;
    }

    int32_t addCamera(Point pos, Point target, float fov, float roll)
    {
        CameraRecord& cam = cameras[cameraCount];
        cam = CameraRecord{};
        cam.posX = pos.x;
        cam.posY = pos.y;
        cam.posZ = pos.z;
        cam.targetX = target.x;
        cam.targetY = target.y;
        cam.targetZ = target.z;
        cam.fov = fov;
        cam.roll = roll;
        return cameraCount++;
    }

    TrackKey& addKey(KeyTrack& track, int16_t frame)
    {
        TrackKey& k = keys.emplace_back();
        k = TrackKey{};
        track_append_key(&track, &k, frame);
        return k;
    }

    void vectorKey(KeyTrack& track, Point p)
    {
        TrackKey& k = addKey(track, 0);
        k.vector = Vec3d{p.x, p.y, p.z};
        k.value[1] = static_cast<float>(p.x);
        k.value[2] = static_cast<float>(p.y);
        k.value[3] = static_cast<float>(p.z);
    }

    void scalarKey(KeyTrack& track, float v)
    {
        TrackKey& k = addKey(track, 0);
        k.scalar = v;
        k.value[1] = v;
    }

    // An object node standing still at `at`, unscaled.
    int32_t addObjectNode(int16_t parent, int16_t link, Point at)
    {
        const int32_t n = addNode(nodeObject, parent, link);
        vectorKey(positionTracks[n], at);
        vectorKey(scaleTracks[n], Point{1, 1, 1});
        return n;
    }
};
