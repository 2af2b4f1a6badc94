// What bench_threads and bench_llvmpipe share: the generated scene, a quad far
// behind covering the whole 640 x 480 screen, then small textured triangles of
// about 12 pixels a side at random places and depths in front, all with one
// checkered 256 x 256 texture, seen by the user camera looking along +z from
// z = -420 with a projection distance of 600; and the frame's buffers and
// lists, with the view and the options, for whichever scene is loaded.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/input.h"
#include "image/mapimage.h"
#include "math/vecmath.h"
#include "render/faces.h"
#include "render/project.h"
#include "render/render.h"
#include "render/screen.h"
#include "render/state.h"
#include "render/target.h"
#include "render/view.h"
#include "scene/scene.h"

namespace benchScene {

constexpr double eyeZ = -420.0, projection = 600.0;

inline MapImage texture;

// Storage of the generated scene.
inline std::vector<MeshVertex> vertices;
inline std::vector<MeshFace> meshFaces;
inline std::vector<int16_t> faceMaterials;
inline MeshObject mesh;

inline void fillTexture()
{
    for (int k = 0; k < mapPixels; ++k) {
        const uint32_t row = k >> 8, col = k & 255;
        texture.pixels[k] = ((row >> 4 ^ col >> 4) & 1) ? 0x00C08040 : 0x00204080;
    }
}

// The scene's vertices, three or four to a face: the quad's four, then three
// for each of `triangles` triangles (the same ones for the same count).
inline void buildVertices(int32_t triangles)
{
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> across(-1.0, 1.0), depth(0.0, 400.0), turn(0.0, 6.2831853);
    vertices.assign(4 + 3 * static_cast<size_t>(triangles), MeshVertex{});
    auto corner = [](MeshVertex& v, double x, double y, double z, float u, float w) {
        v.localX = x;
        v.localY = y;
        v.localZ = z;
        v.texU = u;
        v.texV = w;
    };
    corner(vertices[0], -3000, -3000, 2000, 0, 0);
    corner(vertices[1], 3000, -3000, 2000, 255, 0);
    corner(vertices[2], -3000, 3000, 2000, 0, 255);
    corner(vertices[3], 3000, 3000, 2000, 255, 255);
    for (int32_t t = 0; t < triangles; ++t) {
        const double z = depth(random);
        const double scale = (z - eyeZ) / projection;  // units per pixel at that depth
        const double cx = across(random) * 320.0 * scale, cy = across(random) * 240.0 * scale;
        const double a = turn(random), r = 7.0 * scale;
        MeshVertex* v = &vertices[4 + 3 * static_cast<size_t>(t)];
        for (int k = 0; k < 3; ++k) {
            // Corners counter-clockwise in the scene, as front faces are.
            const double angle = a + k * 2.0943951;
            corner(v[k], cx + r * std::cos(angle), cy + r * std::sin(angle), z, static_cast<float>(k * 40),
                   static_cast<float>(k == 1 ? 40 : 0));
        }
    }
}

// The scene as the engine's one object with one textured material.
inline void buildTriangles(int32_t triangles)
{
    resetScene();
    // The scene's tables hold only the entries reserved; the reader grows them
    // as it reads, and this scene is written by hand.
    if (!reserveObject(0) || !reserveMaterial(0)) std::abort();
    buildVertices(triangles);
    meshFaces.clear();
    meshFaces.push_back(MeshFace{0, 1, 2});
    meshFaces.push_back(MeshFace{1, 3, 2});
    // One object: its corners are 16-bit indices.
    if (4 + 3 * static_cast<uint32_t>(triangles) > maxObjectVertices) std::abort();
    for (int32_t t = 0; t < triangles; ++t) {
        const uint16_t v = static_cast<uint16_t>(4 + 3 * t);
        meshFaces.push_back(MeshFace{v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2)});
    }
    faceMaterials.assign(meshFaces.size(), 0);
    Material& m = materials[0];
    m = Material{};
    m.hasTexture = true;
    m.textureMap = &texture;
    materialCount = 1;
    mesh = MeshObject{};
    mesh.vertexCount = static_cast<uint32_t>(vertices.size());
    mesh.faceCount = static_cast<uint32_t>(meshFaces.size());
    mesh.vertices = vertices.data();
    mesh.faces = meshFaces.data();
    mesh.faceMaterials = faceMaterials.data();
    mesh.role = rolePlain;
    mat_identity(mesh.transform);
    objects[0] = &mesh;
    objectCount = 1;
    totalFaces = mesh.faceCount;
    totalVertices = mesh.vertexCount;
}

// The frame's own storage, held by the benchmark.
struct Frames {
    std::vector<uint32_t> pixels, depths;
    std::vector<uint8_t> display;
    std::vector<RenderFace> faces;
    std::vector<DepthEntry> entries;
    std::vector<FaceRows> rows;
    std::vector<uint8_t> firstBands, lastBands;
};

// Sets the screen (32 bits), the user view and the options, points the
// renderer at `f`'s buffers and lists for the scene now loaded, and builds its
// face list.
inline void setUpFrames(Frames& f, int32_t width, int32_t height, int32_t depthBuffer)
{
    frameSettings.screen = ScreenMode{0, width, height, width * 4, 32};
    screenCentreX = width / 2;
    screenCentreY = height / 2;
    projDistance = static_cast<int32_t>(projection);
    nearLimit = 10;
    frameSettings.zBuffer = depthBuffer;
    frameSettings.twoSided = 0;
    frameSettings.mode = renderModeMaterials;
    viewState.position[0] = viewState.position[1] = 0.0f;
    viewState.position[2] = static_cast<float>(eyeZ);
    viewState.pitch = viewState.yaw = viewState.roll = 0;
    currentFrame = 0.0f;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    f.pixels.assign(pixels, 0);
    f.depths.assign(pixels, depthClearValue);
    f.display.assign(pixels * 4, 0);
    FrameBuffer = f.pixels.data();
    DepthBuffer = depthBuffer ? f.depths.data() : nullptr;
    const size_t faces = totalFaces ? totalFaces : 1;
    f.faces.assign(faces, RenderFace{});
    f.entries.assign(faces, DepthEntry{});
    renderFaces = f.faces.data();
    depthList = f.entries.data();
    f.rows.assign(faces, FaceRows{});
    faceRows = f.rows.data();
    f.firstBands.assign(faces, 0);
    f.lastBands.assign(faces, 0);
    depthFirstBand = f.firstBands.data();
    depthLastBand = f.lastBands.data();
}

// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg has them.
inline std::string loadAverage()
{
    char text[64] = "?";
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        float one = 0, five = 0, fifteen = 0;
        if (std::fscanf(file, "%f %f %f", &one, &five, &fifteen) == 3)
            std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
        std::fclose(file);
    }
    return text;
}

// Unhooks the renderer from the storage of the last setUpFrames.
inline void releaseFrames()
{
    FrameBuffer = DepthBuffer = nullptr;
    renderFaces = nullptr;
    depthList = nullptr;
    faceRows = nullptr;
    depthFirstBand = depthLastBand = nullptr;
}

}  // namespace benchScene
