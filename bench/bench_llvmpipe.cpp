// Whole frames of the engine beside llvmpipe, Mesa's software OpenGL through
// OSMesa, on the same geometry at 640 x 480: a full-screen textured quad
// behind 2,000 or 20,000 small textured triangles with the depth test, at
// equal thread counts (llvmpipe's through LP_NUM_THREADS, so each of its
// measurements runs in a fresh child process that makes its own context).
// The engine's frame is drawFrame + presentToMemory + finishFrame; llvmpipe's
// a clear of colour and depth, one draw of the triangles from a vertex buffer
// (nearest texels, perspective-correct) and glFinish. The engine and llvmpipe
// at each thread count take turns, round after round, so that a change in the
// machine's load touches them all alike; each figure is the median of the
// rounds. Arguments: the rounds (5), the thread counts (`1,4,15`, or `all`) and
// the triangle counts (`2000,20000`). Without OSMesa's header and library at
// build time it says so in one line and measures nothing.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "app/loop.h"
#include "app/maps.h"
#include "platform/platform.h"
#include "render/sampled.h"
#include "video/present.h"
#include "workload.h"

#ifdef VORANTIX_OSMESA
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>
#endif

namespace {

constexpr int32_t width = 640, height = 480;
// Each measurement draws about this many milliseconds of frames.
constexpr double measureMs = 150.0;

MapImage engineMap;

std::vector<int32_t> parseList(const std::string& list, int32_t cores)
{
    std::vector<int32_t> values;
    if (list == "all") {
        for (int32_t n = 1; n <= cores; ++n) values.push_back(n);
        return values;
    }
    for (size_t at = 0; at < list.size();) {
        const size_t comma = std::min(list.find(',', at), list.size());
        const int32_t n = std::atoi(list.substr(at, comma - at).c_str());
        if (n >= 1) values.push_back(n);
        at = comma + 1;
    }
    return values;
}

template <typename Frame> double msPerFrame(Frame frame)
{
    for (int k = 0; k < 3; ++k) frame();
    auto start = std::chrono::steady_clock::now();
    frame();
    const double probe = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const int32_t frames = std::max<int32_t>(5, static_cast<int32_t>(measureMs / std::max(probe, 0.01)));
    start = std::chrono::steady_clock::now();
    for (int32_t k = 0; k < frames; ++k) frame();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

double engineMs(benchScene::Frames& f, int32_t threads)
{
    platformStartWorkers(threads);
    frameSettings.threads = threads;
    return msPerFrame([&f] {
        drawFrame(frameSettings);
        presentToMemory(f.display.data());
        finishFrame();
    });
}

#ifdef VORANTIX_OSMESA

// In the child: llvmpipe on `threads` threads draws the scene now built;
// returns its milliseconds per frame, or a negative number when no context
// could be made.
double llvmpipeInChild(int32_t threads, std::string& renderer)
{
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (!context) return -1;
    std::vector<uint8_t> buffer(static_cast<size_t>(width) * height * 4);
    if (!OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, width, height)) return -1;
    renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // The engine's view: x' = 600 x / z about the screen's centre, z from the
    // eye at z = -420; GL looks down -z, so z is turned round.
    const double nearZ = 10, farZ = 5000, half = nearZ / benchScene::projection;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-width / 2 * half, width / 2 * half, -height / 2 * half, height / 2 * half, nearZ, farZ);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScaled(1, 1, -1);
    glTranslated(0, 0, -benchScene::eyeZ);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, mapSize, mapSize, 0, GL_BGRA, GL_UNSIGNED_BYTE, benchScene::texture.pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // x, y, z, s, t for each corner of the engine's face list, in its order.
    std::vector<float> corners;
    for (uint32_t f = 0; f < benchScene::mesh.faceCount; ++f) {
        const MeshFace& face = benchScene::mesh.faces[f];
        for (const MeshVertex* v : {face.vertA, face.vertB, face.vertC}) {
            corners.insert(corners.end(), {static_cast<float>(v->localX), static_cast<float>(v->localY),
                                           static_cast<float>(v->localZ), v->texU / mapSize, v->texV / mapSize});
        }
    }
    GLuint vertexBuffer = 0;
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(float)), corners.data(),
                 GL_STATIC_DRAW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 5 * sizeof(float), nullptr);
    glTexCoordPointer(2, GL_FLOAT, 5 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
    const GLsizei count = static_cast<GLsizei>(corners.size() / 5);
    const double ms = msPerFrame([count] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, count);
        glFinish();
    });
    OSMesaDestroyContext(context);
    return ms;
}

// llvmpipe's milliseconds per frame on `threads` threads, from a child process
// (negative when it failed); the first answer's renderer name goes to `renderer`.
double llvmpipeMs(int32_t threads, std::string& renderer)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        close(pipeEnds[0]);
        std::string name;
        char line[256];
        const double ms = llvmpipeInChild(threads, name);
        const int length = std::snprintf(line, sizeof line, "%.6f %s", ms, name.c_str());
        if (write(pipeEnds[1], line, static_cast<size_t>(length)) != length) _exit(1);
        _exit(0);
    }
    close(pipeEnds[1]);
    char line[256] = {};
    size_t got = 0;
    for (ssize_t n; got < sizeof line - 1 && (n = read(pipeEnds[0], line + got, sizeof line - 1 - got)) > 0;)
        got += static_cast<size_t>(n);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    double ms = -1;
    char name[200] = {};
    if (std::sscanf(line, "%lf %199[^\n]", &ms, name) < 1) return -1;
    if (renderer.empty()) renderer = name;
    return ms;
}

#endif

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
#ifndef VORANTIX_OSMESA
    (void)argc;
    (void)argv;
    std::printf("bench_llvmpipe: skipped, built without OSMesa (Debian's libosmesa6-dev)\n");
    return 0;
#else
    const int32_t rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int32_t cores = std::min(platformCoreCount(), maxWorkers);
    std::vector<int32_t> counts = parseList(argc > 2 ? argv[2] : "1,4," + std::to_string(cores), cores);
    counts.erase(std::remove_if(counts.begin(), counts.end(), [&](int32_t n) { return n > cores; }), counts.end());
    if (counts.empty()) counts.push_back(1);
    const std::vector<int32_t> sizes = parseList(argc > 3 ? argv[3] : "2000,20000", 0);
    benchScene::fillTexture();
    for (int k = 0; k < mapPixels; ++k) engineMap.pixels[k] = (((k >> 8) + k) & 255) * 0x010101u;
    buildLightTable();
    engineReflectionMap = &engineMap;
    std::printf("%d x %d, the engine beside llvmpipe, medians of %d interleaved rounds (%d cores)\n", width, height,
                rounds, cores);
    std::string renderer;
    for (int32_t triangles : sizes) {
        benchScene::buildTriangles(triangles);
        cameraIndex = -1;
        benchScene::Frames f;
        benchScene::setUpFrames(f, width, height, 1);
        buildRenderFaces();
        const std::string loadBefore = benchScene::loadAverage();
        std::vector<std::vector<double>> ours(counts.size()), theirs(counts.size());
        for (int32_t r = 0; r < rounds; ++r) {
            for (size_t c = 0; c < counts.size(); ++c) {
                ours[c].push_back(engineMs(f, counts[c]));
                // The child starts from a process without worker threads.
                platformStartWorkers(1);
                theirs[c].push_back(llvmpipeMs(counts[c], renderer));
            }
        }
        std::printf("\nquad + %d textured triangles, depth test (%u visible; load %s, then %s)\n", triangles,
                    visibleFaceCount, loadBefore.c_str(), benchScene::loadAverage().c_str());
        std::printf("  %7s %12s %14s %9s\n", "threads", "engine ms", "llvmpipe ms", "ratio");
        for (size_t c = 0; c < counts.size(); ++c) {
            const double a = median(ours[c]), b = median(theirs[c]);
            if (b < 0)
                std::printf("  %7d %12.3f %14s\n", counts[c], a, "failed");
            else
                std::printf("  %7d %12.3f %14.3f %8.2fx\n", counts[c], a, b, b / a);
        }
        benchScene::releaseFrames();
    }
    std::printf("\nllvmpipe: %s\n", renderer.c_str());
    return 0;
#endif
}
