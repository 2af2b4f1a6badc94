// Whole frames (drawFrame + presentToMemory + finishFrame) on a real scene and
// on a generated one of about 100,000 faces, at two display sizes, with and
// without the depth buffer, and with every object hidden (the flag pass only).
// Each run also times a memcpy of the frame buffer, the memory-bandwidth floor,
// and reports the frame's cost as a multiple of it (x_memcpy).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/loop.h"
#include "app/maps.h"
#include "render/faces.h"
#include "render/project.h"
#include "render/render.h"
#include "render/sampled.h"
#include "render/screen.h"
#include "render/state.h"
#include "render/target.h"
#include "render/view.h"
#include "scene/reader.h"
#include "scene/scene.h"
#include "video/present.h"

namespace {

// The shared folder beside the source tree, which holds the real scenes.
std::string sharedDir()
{
    std::string file = __FILE__;
    for (int up = 0; up < 2; ++up) file = file.substr(0, file.find_last_of('/'));
    return file + "/../shared";
}

enum SceneKind { sceneEnd, sceneGenerated };

SceneKind loadedScene;
bool anySceneLoaded = false;
MapImage syntheticMaps[3];  // texture, reflection, engine reflection

// Storage of the generated scene.
std::vector<MeshVertex> genVertices;
std::vector<MeshFace> genFaces;
std::vector<int16_t> genMaterials;
MeshObject genMesh;

void fillSyntheticMaps()
{
    for (int k = 0; k < mapPixels; ++k) {
        const uint32_t row = k >> 8, col = k & 255;
        syntheticMaps[0].pixels[k] = ((row >> 4 ^ col >> 4) & 1) ? 0x00C08040 : 0x00204080;
        syntheticMaps[1].pixels[k] = (row * 0x010000u) | (col * 0x000100u) | 0x40;
        syntheticMaps[2].pixels[k] = ((row + col) & 255) * 0x010101u;
    }
}

// A gently waving 224 x 224 grid of quads (100,352 faces) in the plane z = 0,
// facing the user camera's start view, with flat, transparent, textured and
// reflective materials in turn.
void buildGeneratedScene()
{
    const int cells = 224;
    static_assert((cells + 1) * (cells + 1) <= static_cast<int>(maxObjectVertices), "one object");
    const double size = 640.0 / cells;
    genVertices.assign(static_cast<size_t>(cells + 1) * (cells + 1), MeshVertex{});
    for (int y = 0; y <= cells; ++y) {
        for (int x = 0; x <= cells; ++x) {
            MeshVertex& v = genVertices[static_cast<size_t>(y) * (cells + 1) + x];
            v.localX = (x - cells / 2) * size;
            v.localY = (y - cells / 2) * size * 0.75;
            v.localZ = 20.0 * std::sin(x * 0.1) * std::cos(y * 0.13);
            v.texU = static_cast<float>(x * 8);
            v.texV = static_cast<float>(y * 8);
        }
    }
    genFaces.clear();
    genMaterials.clear();
    for (int y = 0; y < cells; ++y) {
        for (int x = 0; x < cells; ++x) {
            const uint16_t a = static_cast<uint16_t>(y * (cells + 1) + x);
            const uint16_t b = static_cast<uint16_t>(a + 1);
            const uint16_t c = static_cast<uint16_t>(a + cells + 1);
            const uint16_t d = static_cast<uint16_t>(c + 1);
            const int16_t m = static_cast<int16_t>((x / 8 + y / 8) % 4);
            genFaces.push_back(MeshFace{a, b, c});
            genFaces.push_back(MeshFace{b, d, c});
            genMaterials.push_back(m);
            genMaterials.push_back(m);
        }
    }
    // The scene's tables hold only the entries reserved; the reader grows them
    // as it reads, and this scene is written by hand.
    if (!reserveObject(0) || !reserveMaterial(3)) std::abort();

    const struct {
        int32_t r, g, b;
        uint8_t transparency;
        bool texture, reflection;
    } looks[4] = {{200, 40, 40, 0, false, false},
                  {40, 200, 40, 50, false, false},
                  {0, 0, 0, 0, true, false},
                  {0, 0, 0, 0, true, true}};
    for (int m = 0; m < 4; ++m) {
        Material& mat = materials[m];
        mat = Material{};
        mat.diffuseR = looks[m].r;
        mat.diffuseG = looks[m].g;
        mat.diffuseB = looks[m].b;
        mat.transparency = looks[m].transparency;
        mat.hasTexture = looks[m].texture;
        mat.textureMap = looks[m].texture ? &syntheticMaps[0] : nullptr;
        mat.hasReflection = looks[m].reflection;
        mat.reflectionMap = looks[m].reflection ? &syntheticMaps[1] : nullptr;
    }
    materialCount = 4;

    genMesh = MeshObject{};
    genMesh.vertexCount = static_cast<uint32_t>(genVertices.size());
    genMesh.faceCount = static_cast<uint32_t>(genFaces.size());
    genMesh.vertices = genVertices.data();
    genMesh.faces = genFaces.data();
    genMesh.faceMaterials = genMaterials.data();
    genMesh.role = rolePlain;
    mat_identity(genMesh.transform);
    objects[0] = &genMesh;
    objectCount = 1;
    totalFaces = genMesh.faceCount;
    totalVertices = genMesh.vertexCount;
}

void loadBenchScene(SceneKind kind)
{
    if (anySceneLoaded && loadedScene == kind) return;
    resetScene();
    if (kind == sceneEnd)
        loadScene((sharedDir() + "/scenes/jml_d4r-end.3ds").c_str());
    else
        buildGeneratedScene();
    loadedScene = kind;
    anySceneLoaded = true;
}

// Everything a frame needs, as the start-up prepares it, for one configuration.
struct FrameSetup {
    std::vector<uint32_t> pixels, depths;
    std::vector<uint8_t> display;
    std::vector<RenderFace> faces;
    std::vector<DepthEntry> entries;
    std::vector<int16_t> savedLinks;
};

void prepare(FrameSetup& s, SceneKind kind, int32_t width, int32_t height, int32_t depthBuffer, bool hidden)
{
    loadBenchScene(kind);
    if (!LightTable) buildLightTable();
    fillSyntheticMaps();
    engineReflectionMap = &syntheticMaps[2];

    frameSettings.screen = ScreenMode{0, width, height, width * 4, 32};
    screenCentreX = width / 2;
    screenCentreY = height / 2;
    projDistance = 600;
    nearLimit = 10;
    frameSettings.zBuffer = depthBuffer;
    frameSettings.twoSided = 0;
    frameSettings.mode = renderModeMaterials;
    viewState.position[0] = viewState.position[1] = 0.0f;
    viewState.position[2] = -420.0f;
    viewState.pitch = viewState.yaw = viewState.roll = 0;
    // The real scene is seen through its first camera when it has one.
    cameraIndex = kind == sceneEnd && cameraCount > 0 ? 0 : -1;
    currentFrame = 0.0f;

    s.pixels.assign(static_cast<size_t>(width) * height, 0);
    s.depths.assign(static_cast<size_t>(width) * height, depthClearValue);
    s.display.assign(static_cast<size_t>(width) * height * 4, 0);
    FrameBuffer = s.pixels.data();
    DepthBuffer = depthBuffer ? s.depths.data() : nullptr;
    s.faces.assign(totalFaces ? totalFaces : 1, RenderFace{});
    s.entries.assign(totalFaces ? totalFaces : 1, DepthEntry{});
    renderFaces = s.faces.data();
    depthList = s.entries.data();
    buildRenderFaces();

    // Hiding: object nodes would copy their hide state over the flag, so they
    // are unlinked for the run.
    s.savedLinks.clear();
    for (int32_t n = 0; n < nodeCount; ++n) s.savedLinks.push_back(nodes[n].link);
    for (int32_t o = 0; o < objectCount; ++o)
        if (objects[o]) objects[o]->hidden = hidden;
    if (hidden)
        for (int32_t n = 0; n < nodeCount; ++n)
            if (nodes[n].kind == nodeObject) nodes[n].link = -1;
}

void restore(FrameSetup& s)
{
    for (int32_t n = 0; n < nodeCount && n < static_cast<int32_t>(s.savedLinks.size()); ++n)
        nodes[n].link = s.savedLinks[n];
    for (int32_t o = 0; o < objectCount; ++o)
        if (objects[o]) objects[o]->hidden = 0;
    FrameBuffer = DepthBuffer = nullptr;
    renderFaces = nullptr;
    depthList = nullptr;
}

// Nanoseconds for one memcpy of the frame buffer, the best of many.
double memcpyNanoseconds(const FrameSetup& s)
{
    std::vector<uint32_t> target(s.pixels.size());
    double best = 1e30;
    for (int rep = 0; rep < 200; ++rep) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(target.data(), s.pixels.data(), s.pixels.size() * 4);
        benchmark::ClobberMemory();
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        if (ns < best) best = ns;
    }
    benchmark::DoNotOptimize(target.data());
    return best;
}

void BM_Frame(benchmark::State& state, SceneKind kind, bool hidden)
{
    const int32_t width = static_cast<int32_t>(state.range(0));
    const int32_t height = static_cast<int32_t>(state.range(1));
    FrameSetup s;
    prepare(s, kind, width, height, static_cast<int32_t>(state.range(2)), hidden);
    const double copyNs = memcpyNanoseconds(s);

    const float lastFrame = endFrame > 0 ? endFrame : 0.0f;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        drawFrame(frameSettings);
        presentToMemory(s.display.data());
        finishFrame();
        // The animation advances as the timer would, one frame per frame.
        float f = currentFrame.load() + 1.0f;
        if (f > lastFrame) f -= lastFrame > 0 ? lastFrame : f;
        currentFrame = f;
    }
    const double frameNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() /
                           static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["memcpy_fps"] = 1e9 / copyNs;
    state.counters["x_memcpy"] = frameNs / copyNs;
    state.counters["faces"] = totalFaces;
    state.counters["visible"] = visibleFaceCount;
    restore(s);
}

void frameSizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h", "zbuf"});
    for (int zbuf = 0; zbuf < 2; ++zbuf) {
        b->Args({640, 480, zbuf});
        b->Args({1024, 768, zbuf});
    }
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(BM_Frame, end_scene, sceneEnd, false)->Apply(frameSizes);
BENCHMARK_CAPTURE(BM_Frame, end_scene_hidden, sceneEnd, true)->Args({640, 480, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, generated_100k, sceneGenerated, false)->Apply(frameSizes);
BENCHMARK_CAPTURE(BM_Frame, generated_100k_hidden, sceneGenerated, true)
    ->Args({640, 480, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
