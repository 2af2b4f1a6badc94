// Whole frames (drawFrame + presentToMemory + finishFrame) at 640 x 480 on 1,
// 2, 4, 8 and all cores' threads, side by side: a generated full-screen
// textured quad behind 2,000 and behind 20,000 small textured triangles, with
// the depth buffer, and the 12,096-face shared scene from its camera 0 with
// and without it. The thread counts take turns, round after round, so that a
// change in the machine's load touches them all alike; each figure is the
// median of the rounds. Prints frames per second and the speed-up over one
// thread. Arguments: the number of rounds (15); `all` for every thread count
// from 1 to the cores, or a list such as `1,2,15` (`-` keeps 1, 2, 4, 8 and
// all); and a word that picks the workloads whose names hold it (`d4r`,
// `depth`, `20,000`). Two more words measure the frame's fixed costs instead:
// `jobs` the hand-out of an empty job of 1, n and 2n items on n threads, and
// `cut` the cutting of the bands from the culling slices' histograms.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/input.h"
#include "app/loop.h"
#include "app/maps.h"
#include "platform/platform.h"
#include "render/bands.h"
#include "render/faces.h"
#include "render/project.h"
#include "render/render.h"
#include "render/sampled.h"
#include "render/screen.h"
#include "render/settings.h"
#include "render/state.h"
#include "render/target.h"
#include "render/view.h"
#include "scene/reader.h"
#include "scene/scene.h"
#include "video/present.h"

namespace {

constexpr int32_t width = 640, height = 480;

std::string sharedDir()
{
    std::string file = __FILE__;
    for (int up = 0; up < 2; ++up) file = file.substr(0, file.find_last_of('/'));
    return file + "/../shared";
}

MapImage texture, engineMap;

// Storage of a generated scene.
std::vector<MeshVertex> vertices;
std::vector<MeshFace> meshFaces;
std::vector<int16_t> faceMaterials;
std::vector<double> faceNormals;
MeshObject mesh;

void fillMaps()
{
    for (int k = 0; k < mapPixels; ++k) {
        const uint32_t row = k >> 8, col = k & 255;
        texture.pixels[k] = ((row >> 4 ^ col >> 4) & 1) ? 0x00C08040 : 0x00204080;
        engineMap.pixels[k] = ((row + col) & 255) * 0x010101u;
    }
}

// A quad far behind covering the whole screen, then `triangles` textured
// triangles of about 12 pixels a side at random places and depths in front.
void buildTriangles(int32_t triangles)
{
    resetScene();
    // The scene's tables hold only the entries reserved; the reader grows them
    // as it reads, and this scene is written by hand.
    if (!reserveObject(0) || !reserveMaterial(0)) std::abort();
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
    // The user camera looks along +z from z = -420 with a projection distance of 600.
    corner(vertices[0], -3000, -3000, 2000, 0, 0);
    corner(vertices[1], 3000, -3000, 2000, 255, 0);
    corner(vertices[2], -3000, 3000, 2000, 0, 255);
    corner(vertices[3], 3000, 3000, 2000, 255, 255);
    meshFaces.clear();
    meshFaces.push_back(MeshFace{&vertices[0], &vertices[1], &vertices[2]});
    meshFaces.push_back(MeshFace{&vertices[1], &vertices[3], &vertices[2]});
    for (int32_t t = 0; t < triangles; ++t) {
        const double z = depth(random);
        const double scale = (z + 420.0) / 600.0;  // units per pixel at that depth
        const double cx = across(random) * 320.0 * scale, cy = across(random) * 240.0 * scale;
        const double a = turn(random), r = 7.0 * scale;
        MeshVertex* v = &vertices[4 + 3 * static_cast<size_t>(t)];
        for (int k = 0; k < 3; ++k) {
            // Corners counter-clockwise in the scene, as front faces are.
            const double angle = a + k * 2.0943951;
            corner(v[k], cx + r * std::cos(angle), cy + r * std::sin(angle), z, static_cast<float>(k * 40),
                   static_cast<float>(k == 1 ? 40 : 0));
        }
        meshFaces.push_back(MeshFace{&v[0], &v[1], &v[2]});
    }
    faceMaterials.assign(meshFaces.size(), 0);
    faceNormals.assign(meshFaces.size() * 3, 0.0);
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
    mesh.faceNormals = reinterpret_cast<double(*)[3]>(faceNormals.data());
    mesh.role = rolePlain;
    mat_identity(mesh.transform);
    objects[0] = &mesh;
    objectCount = 1;
    totalFaces = mesh.faceCount;
    totalVertices = mesh.vertexCount;
}

struct Workload {
    const char* name;
    int32_t triangles;  // generated triangles, or -1 for the shared scene
    int32_t depthBuffer;
};

struct Frames {
    std::vector<uint32_t> pixels, depths;
    std::vector<uint8_t> display;
    std::vector<RenderFace> faces;
    std::vector<DepthEntry> entries;
    std::vector<FaceRows> rows;
    std::vector<uint8_t> firstBands, lastBands;
};

bool prepare(const Workload& w, Frames& f)
{
    if (w.triangles >= 0) {
        buildTriangles(w.triangles);
        cameraIndex = -1;
    } else {
        resetScene();
        const std::string path = sharedDir() + "/scenes/jml_d4r-end.3ds";
        if (access(path.c_str(), R_OK) != 0) return false;
        std::fflush(stdout);
        const int saved = dup(1), devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        loadScene(path.c_str());
        std::fflush(stdout);
        dup2(saved, 1);
        close(devNull);
        close(saved);
        cameraIndex = cameraCount > 0 ? 0 : -1;
    }
    if (!LightTable) buildLightTable();
    engineReflectionMap = &engineMap;
    renderSettings.screen = ScreenMode{0, width, height, width * 4, 32};
    screenCentreX = width / 2;
    screenCentreY = height / 2;
    projDistance = 600;
    nearLimit = 10;
    renderSettings.zBuffer = w.depthBuffer;
    renderSettings.twoSided = 0;
    renderSettings.mode = renderModeMaterials;
    viewState.position[0] = viewState.position[1] = 0.0f;
    viewState.position[2] = -420.0f;
    viewState.pitch = viewState.yaw = viewState.roll = 0;
    currentFrame = 0.0f;
    f.pixels.assign(static_cast<size_t>(width) * height, 0);
    f.depths.assign(static_cast<size_t>(width) * height, depthClearValue);
    f.display.assign(static_cast<size_t>(width) * height * 4, 0);
    FrameBuffer = f.pixels.data();
    DepthBuffer = w.depthBuffer ? f.depths.data() : nullptr;
    f.faces.assign(totalFaces ? totalFaces : 1, RenderFace{});
    f.entries.assign(totalFaces ? totalFaces : 1, DepthEntry{});
    renderFaces = f.faces.data();
    depthList = f.entries.data();
    f.rows.assign(totalFaces ? totalFaces : 1, FaceRows{});
    faceRows = f.rows.data();
    f.firstBands.assign(totalFaces ? totalFaces : 1, 0);
    f.lastBands.assign(totalFaces ? totalFaces : 1, 0);
    depthFirstBand = f.firstBands.data();
    depthLastBand = f.lastBands.data();
    buildRenderFaces();
    return true;
}

// Milliseconds per frame over `frames` frames.
double timeFrames(Frames& f, int32_t frames)
{
    const auto start = std::chrono::steady_clock::now();
    for (int32_t k = 0; k < frames; ++k) {
        drawFrame();
        presentToMemory(f.display.data());
        finishFrame();
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

// Nanoseconds per call of `step`, the median of `rounds` runs of 20,000.
template <typename Step> double nanosecondsPer(Step step, int32_t rounds)
{
    std::vector<double> ns;
    for (int32_t r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (int32_t k = 0; k < 20000; ++k) step();
        ns.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                     20000);
    }
    std::sort(ns.begin(), ns.end());
    return ns[ns.size() / 2];
}

void measureFixedCosts(const std::string& what, const std::vector<int32_t>& counts, int32_t rounds)
{
    if (what == "jobs") {
        std::printf("an empty job handed out and waited for, medians of %d rounds\n", rounds);
        for (int32_t n : counts) {
            platformStartWorkers(n);
            for (int32_t items : {1, n, 2 * n})
                std::printf("  %2d threads, %3d items: %6.0f ns\n", n, items,
                            nanosecondsPer([items] { platformRunItems([](int32_t) {}, items); }, rounds));
        }
        platformStartWorkers(1);
        return;
    }
    // Histograms like those of the shared scene: faces of 1 to 40 rows in the
    // middle rows, 400 to a slice.
    std::mt19937 random(5);
    std::printf("the bands cut from the slices' histograms (640 x 480), medians of %d rounds\n", rounds);
    for (int32_t n : counts) {
        const int32_t slices = slicesFor(n);
        for (int32_t k = 0; k < slices; ++k) {
            clearRowCosts(sliceRowCosts[k]);
            for (int32_t f = 0; f < 400; ++f) {
                const int32_t first = 130 + static_cast<int32_t>(random() % 190);
                const int32_t rows = 1 + static_cast<int32_t>(random() % 40);
                addFaceCost(sliceRowCosts[k], first, std::min(height, first + rows),
                            static_cast<int32_t>(random() % 64), height);
            }
        }
        std::printf("  %2d threads (%d slices): %6.0f ns\n", n, slices,
                    nanosecondsPer([n, slices] { cutBands(slices, bandsFor(n), height); }, rounds));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int32_t rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    fillMaps();
    std::vector<int32_t> counts{1, 2, 4, 8};
    const int32_t cores = std::min(platformCoreCount(), maxWorkers);
    const std::string list = argc > 2 ? argv[2] : "-";
    if (list == "all") {
        counts.clear();
        for (int32_t n = 1; n <= cores; ++n) counts.push_back(n);
    } else if (list != "-") {
        counts.clear();
        for (size_t at = 0; at < list.size();) {
            const size_t comma = std::min(list.find(',', at), list.size());
            const int32_t n = std::atoi(list.substr(at, comma - at).c_str());
            if (n >= 1 && n <= cores) counts.push_back(n);
            at = comma + 1;
        }
        if (counts.empty()) counts.push_back(1);
    }
    if (list == "-" || list == "all") {
        counts.erase(std::remove_if(counts.begin(), counts.end(), [&](int32_t n) { return n > cores; }), counts.end());
        if (std::find(counts.begin(), counts.end(), cores) == counts.end()) counts.push_back(cores);
    }
    const std::string only = argc > 3 ? argv[3] : "";
    if (only == "jobs" || only == "cut") {
        measureFixedCosts(only, counts, rounds);
        return 0;
    }
    const Workload workloads[] = {
        {"quad + 2,000 textured triangles, depth buffer", 2000, 1},
        {"quad + 20,000 textured triangles, depth buffer", 20000, 1},
        {"jml_d4r-end.3ds camera 0", -1, 0},
        {"jml_d4r-end.3ds camera 0, depth buffer", -1, 1},
    };
    std::printf("640 x 480, whole frames, medians of %d interleaved rounds (%d cores)\n", rounds, cores);
    for (const Workload& w : workloads) {
        if (!only.empty() && std::string(w.name).find(only) == std::string::npos) continue;
        Frames f;
        if (!prepare(w, f)) {
            std::printf("\n%s: skipped, ../shared/scenes is missing\n", w.name);
            continue;
        }
        // About 0.1 s a measurement on one thread.
        platformStartWorkers(1);
        timeFrames(f, 5);
        const double probe = timeFrames(f, 10);
        const int32_t frames = std::max<int32_t>(5, static_cast<int32_t>(100.0 / std::max(probe, 0.01)));
        std::vector<std::vector<double>> ms(counts.size());
        for (int32_t r = 0; r < rounds; ++r) {
            for (size_t c = 0; c < counts.size(); ++c) {
                platformStartWorkers(counts[c]);
                timeFrames(f, 2);
                ms[c].push_back(timeFrames(f, frames));
            }
        }
        std::printf("\n%s (%u faces, %u visible)\n", w.name, totalFaces, visibleFaceCount);
        std::printf("  %7s %10s %10s %9s\n", "threads", "ms/frame", "fps", "speed-up");
        double one = 0;
        for (size_t c = 0; c < counts.size(); ++c) {
            std::sort(ms[c].begin(), ms[c].end());
            const double median = ms[c][ms[c].size() / 2];
            if (c == 0) one = median;
            std::printf("  %7d %10.3f %10.0f %8.2fx\n", counts[c], median, 1000.0 / median, one / median);
        }
        platformStartWorkers(1);
        FrameBuffer = DepthBuffer = nullptr;
        renderFaces = nullptr;
        depthList = nullptr;
        faceRows = nullptr;
        depthFirstBand = depthLastBand = nullptr;
    }
    return 0;
}
