// vorantix-render: the headless, scriptable renderer. It runs the player's
// start-up without the menus, the window and the input handlers, then for each
// requested animation frame the same frame steps and presentation, and writes
// what the display would show as a PNG.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/fit.h"
#include "app/frame.h"
#include "app/input.h"
#include "app/loop.h"
#include "app/movie.h"
#include "app/render_options.h"
#include "app/settings.h"
#include "app/snapshot.h"
#include "app/startup.h"
#include "app/trackdump.h"
#include "app/version.h"
#include "base/memory.h"
#include "export/gltf.h"
#include "image/image.h"
#include "image/paths.h"
#include "math/rounding.h"
#include "platform/platform.h"
#include "platform/program.h"
#include "render/faces.h"
#include "render/render.h"
#include "render/sampled.h"
#include "render/screen.h"
#include "render/target.h"
#include "scene/animate.h"
#include "scene/reader.h"
#include "scene/scene.h"
#include "video/modes.h"
#include "video/present.h"

namespace {

// Ends the process with status 2 and is for use before loadScene. From loadScene on, main and the
// render functions leave through exitProgram instead. A null detail drops the colon as well as the
// text.
[[noreturn]] void fail(const char* message, const char* detail)
{
    std::fprintf(stderr, "vorantix-render: %s%s%s\n", message, detail ? ": " : "", detail ? detail : "");
    std::exit(2);
}

// The scene must be a regular file that starts as a 3D Studio file does; otherwise
// the message, the usage line and status 2, before anything is read.
void checkScene(const char* path)
{
    const char* problem = nullptr;
    char reason[160] = "";
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    uint8_t start[2] = {0, 0};
    if (fd < 0) {
        problem = "cannot open the scene";
        std::snprintf(reason, sizeof reason, ": %s", std::strerror(errno));
    } else if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "the scene is not a regular file";
    } else if (const ssize_t got = read(fd, start, 2); got <= 0 || !hasSceneSignature(start, size_t(got))) {
        problem = "not a 3D Studio scene (a .3ds file starts with MM)";
    }
    if (fd >= 0) close(fd);
    if (!problem) return;
    std::fprintf(stderr, "vorantix-render: %s: %s%s\n%s", problem, path, reason, renderUsageLine);
    std::exit(2);
}

// The folder the output goes to must exist and take new files: a file is made
// there and removed again (root may write where the permission bits say no, and
// not where the file system refuses).
void checkOutputFolder(const char* out, bool literal)
{
    const char* slash = std::strrchr(out, '/');
    char folder[4096];
    if (!slash) {
        std::snprintf(folder, sizeof folder, ".");
    } else if (slash == out) {
        std::snprintf(folder, sizeof folder, "/");
    } else {
        std::snprintf(folder, sizeof folder, "%.*s", static_cast<int>(slash - out), out);
    }
    if (!literal && std::strchr(folder, '%')) return;  // a folder per frame: each write reports for itself
    struct stat info;
    if (stat(folder, &info) != 0 || !S_ISDIR(info.st_mode)) fail("no such output folder", folder);
    char probe[4200];
    std::snprintf(probe, sizeof probe, "%s/.vorantix-render-XXXXXX", folder);
    const int fd = mkstemp(probe);
    if (fd < 0) fail("cannot write in the output folder", folder);
    close(fd);
    unlink(probe);
}

// A map of the scene's own that loaded; the engine's reflection map, which stands
// in for a reflection map that failed, does not count.
bool sceneHasMaps()
{
    for (int32_t m = 0; m < materialCount; ++m) {
        const Material& material = materials[m];
        const bool ownReflection = material.reflectionMap && material.reflectionMap != engineReflectionMap;
        if (material.textureMap || ownReflection || material.bumpMap) return true;
    }
    return false;
}

// The player's start-up without the window and the hooks, then the choices of
// the command line in place of the start values they replace.
void prepareOffline(const RenderOptions& o)
{
    prepareResourcesHeadless(chosenSettings);
    for (int k = 0; k < 3; ++k) viewState.position[k] = o.eye[k];
    viewState.pitch = o.angles[0];
    viewState.yaw = o.angles[1];
    viewState.roll = o.angles[2];
    chosenSettings.mode = o.autoMode && !sceneHasMaps() ? renderModeLit : o.mode;
    chosenSettings.backgroundGiven = o.background >= 0;
    chosenSettings.background = o.background >= 0 ? static_cast<uint32_t>(o.background) : 0u;
}

void writePng(const char* path, const uint8_t* rgb)
{
    char error[128];
    if (!writeRgbPng(path, rgb, chosenSettings.screen.width, chosenSettings.screen.height, error, sizeof error)) {
        std::fprintf(stderr, "vorantix-render: cannot write %s: %s\n", path, error);
        exitProgram(1);
    }
}

struct Frames {
    const RenderOptions* options;
    uint32_t count;
    bool whole;  // every frame a whole number: file names carry the frame number
    uint8_t* display;
    uint8_t* rgb;
    int32_t passes;  // of the node evaluation, see settlingPasses
};

float frameAt(const Frames& f, uint32_t index)
{
    // Computed from the index each time rather than by adding STEP repeatedly, so rounding errors
    // do not build up over a long sequence. The float conversion comes last.
    return static_cast<float>(f.options->firstFrame + index * f.options->frameStep);
}

void renderOne(const Frames& f, uint32_t index)
{
    // Past the animation's end the frames loop, as the player's do.
    currentFrame = animationFrameAt(f.options->firstFrame + index * f.options->frameStep);
    if (f.options->fit) fitUserCamera(f.passes);
    presentWhileDrawing(f.display, chosenSettings.screen);
    drawFrameSceneFirst(chosenSettings, f.passes);
    presentToMemory(f.display);
    finishFrame();
}

void renderSequence(const Frames& f)
{
    const bool progress = f.count > 1 && isatty(STDERR_FILENO);
    for (uint32_t i = 0; i < f.count; ++i) {
        renderOne(f, i);
        if (f.options->out && isMovie(f.options->outKind)) {
            displayToRgb(f.display, chosenSettings.screen, f.rgb);
            if (!writeMovieFrame(f.rgb)) {
                char error[128];
                if (finishMovie(error, sizeof error))
                    std::snprintf(error, sizeof error, "the encoder ffmpeg stopped reading frames");
                std::fprintf(stderr, "%svorantix-render: cannot write %s: %s\n", progress ? "\n" : "", f.options->out,
                             error);
                exitProgram(1);
            }
        } else if (f.options->out) {
            char path[4096];
            const int number = f.whole ? static_cast<int>(frameAt(f, i)) : static_cast<int>(i);
            const int length = f.options->outLiteral ? std::snprintf(path, sizeof path, "%s", f.options->out)
                                                     : std::snprintf(path, sizeof path, f.options->out, number);
            if (length < 0 || static_cast<size_t>(length) >= sizeof path) {
                std::fprintf(stderr, "vorantix-render: output name too long\n");
                exitProgram(1);
            }
            displayToRgb(f.display, chosenSettings.screen, f.rgb);
            writePng(path, f.rgb);
        }
        if (progress) std::fprintf(stderr, "\rframe %u of %u", i + 1, f.count);
    }
    if (progress) std::fputc('\n', stderr);
}

// Renders the whole sequence again and again for about two seconds (at least once).
void benchSequence(const Frames& f)
{
    const auto start = std::chrono::steady_clock::now();
    uint64_t frames = 0;
    double seconds = 0.0;
    do {
        for (uint32_t i = 0; i < f.count; ++i) renderOne(f, i);
        frames += f.count;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (seconds < 2.0);
    std::printf("%llu frames in %.3f s: %.2f frames per second\n", static_cast<unsigned long long>(frames), seconds,
                static_cast<double>(frames) / seconds);
}

// Writes the glTF export named by --out and ends the run: status 0, or 1 with one
// line when it cannot be written.
[[noreturn]] void exportScene(const RenderOptions& o)
{
    char generator[64];
    std::snprintf(generator, sizeof generator, "vorantix-render %s", vorantixVersion);
    const GltfRequest request{.path = o.out,
                              .binary = o.outKind == outputGlb,
                              .metresPerUnit = o.metresPerUnit,
                              .framesPerSecond = o.fps > 0.0 ? o.fps : animationFramesPerSecond,
                              .doubleSided = o.twoSided != 0,
                              .generator = generator};
    char error[4200];
    if (!exportGltf(request, error, sizeof error)) {
        std::fprintf(stderr, "vorantix-render: %s\n", error);
        exitProgram(1);
    }
    exitProgram(0);
}

}  // namespace

int main(int argc, char** argv)
{
    RenderOptions options;
    OptionsRefusal refusal;
    switch (parseRenderOptions(argc, argv, options, refusal)) {
    case optionsHelp: writeRenderUsage(stdout); std::exit(0);
    case optionsVersion: std::printf("vorantix-render %s\n", vorantixVersion); std::exit(0);
    case optionsRefused: fail(refusal.message, refusal.detail);
    case optionsRender: break;
    }
    Frames frames{&options, renderFrameCount(options), wholeFrames(options), nullptr, nullptr, 1};
    if (options.out) checkOutputFolder(options.out, options.outLiteral);
    if (options.out && isMovie(options.outKind) && !platformProgramOnPath("ffmpeg"))
        fail("video output needs the ffmpeg program, which is not installed (Debian: apt-get install ffmpeg)",
             options.out);
    checkScene(options.scene);

    const int32_t bpp = options.bits == 15 || options.bits == 16 ? 2 : options.bits / 8;
    // The memory bound: the frame buffers are charged first (the frame and depth
    // buffers, the display's pixels and their RGB copy), then the instance copies as the
    // scene is read, then the maps.
    const int32_t megabytes = options.maxMemory ? options.maxMemory : options.confineMaps ? confinedMemoryMegabytes : 0;
    memoryBudget = MemoryBudget{uint64_t(megabytes) << 20, 0};
    if (!chargeMemory(uint64_t(options.width) * uint64_t(options.height) * uint64_t(4 + 4 + bpp + 3))) {
        char bound[32];
        std::snprintf(bound, sizeof bound, "%d MB", megabytes);
        fail("the frame buffers of this size alone take more than the memory bound", bound);
    }
    chosenSettings.screen = screenModeForSize(options.width, options.height, options.bits);
    chosenSettings.twoSided = options.twoSided;
    chosenSettings.zBuffer = options.zBuffer;

    loadScene(options.scene);
    if (options.allFrames) {
        options.lastFrame = endFrame > 0 ? endFrame : 0;
        frames.count = renderFrameCount(options);
    }
    if (options.dumpTracks) {
        printTrackDump(options.dumpFrame);
        exitProgram(0);
    }
    if (options.camera >= cameraCount) {
        std::fprintf(stderr, "vorantix-render: camera %d out of range: the scene has %d camera%s\n", options.camera,
                     cameraCount, cameraCount == 1 ? "" : "s");
        exitProgram(2);
    }
    cameraIndex = options.camera;
    setSceneDirectory(options.scene);
    ::confineMaps = options.confineMaps;
    prepareOffline(options);
    if (isExport(options.outKind)) exportScene(options);
    useRenderSettings(chosenSettings);
    buildRenderFaces();
    frames.passes = settlingPasses();
    // Toward zero from the first frame to the end of the run, as in the player. The
    // drawing workers are started after the switch: a new thread takes its creator's
    // rounding.
    useFrameRounding();
    chosenSettings.threads = options.threads > 0 ? options.threads : 0;
    platformStartWorkers(chosenSettings.threads > 0 ? chosenSettings.threads : platformCoreCount());

    const size_t displayBytes = static_cast<size_t>(chosenSettings.screen.bytesPerLine) * chosenSettings.screen.height;
    frames.display = static_cast<uint8_t*>(allocateOrExit(displayBytes));
    std::memset(frames.display, 0, displayBytes);
    frames.rgb = static_cast<uint8_t*>(
        allocateOrExit(static_cast<size_t>(chosenSettings.screen.width) * chosenSettings.screen.height * 3));

    if (options.out && isMovie(options.outKind)) {
        char error[160];
        const double fps = options.fps > 0.0 ? options.fps : animationFramesPerSecond / options.frameStep;
        if (!startMovie(options.out, options.outKind, chosenSettings.screen.width, chosenSettings.screen.height, fps,
                        error, sizeof error)) {
            std::fprintf(stderr, "vorantix-render: %s\n", error);
            exitProgram(1);
        }
    }
    renderSequence(frames);
    if (options.out && isMovie(options.outKind)) {
        char error[160];
        if (!finishMovie(error, sizeof error)) {
            std::fprintf(stderr, "vorantix-render: cannot write %s: %s\n", options.out, error);
            exitProgram(1);
        }
    }
    if (options.bench) benchSequence(frames);
    clockEnd = platformMilliseconds();
    if (options.stats) printStatistics();
    releasePixelBuffers();
    exitProgram(0);
}
