// vorantix-render: the headless, scriptable renderer. It runs the player's
// start-up without the menus, the window and the input handlers, then for each
// requested animation frame the same frame steps and presentation, and writes
// what the display would show as a PNG.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/fit.h"
#include "app/frame.h"
#include "app/input.h"
#include "app/loop.h"
#include "app/movie.h"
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
#include "scene/reader.h"
#include "scene/scene.h"
#include "video/present.h"

namespace {

const char usageLine[] = "usage: vorantix-render SCENE.3ds [options]\n";
const char usage[] = "usage: vorantix-render SCENE.3ds [options]\n"
                     "\n"
                     "Renders frames of a .3ds scene without a window and writes them as PNG files\n"
                     "or as one video file.\n"
                     "\n"
                     "  --size WxH              display size in pixels (default 640x480)\n"
                     "  --bits 15|16|24|32      display pixel format (default 32)\n"
                     "  --mode plain|materials|chrome|lit|auto\n"
                     "                          render mode, as F1 to F4 in the player (default materials);\n"
                     "                          auto: materials, or lit when no map of the scene loads\n"
                     "  --camera user|fit|N     the free user camera (default), the user camera fitted to\n"
                     "                          the scene at each frame, or scene camera N, from 0\n"
                     "  --eye X,Y,Z             user camera position (default 0,0,-420)\n"
                     "  --angles PITCH,YAW,ROLL user camera angles in whole degrees (default 0,0,0)\n"
                     "  --two-sided             draw back faces too\n"
                     "  --zbuffer               use the depth buffer\n"
                     "  --threads N             draw on N threads, 1 to 64 (default: one per core);\n"
                     "                          1 draws on this thread alone. Pictures are the same\n"
                     "                          for every N\n"
                     "  --frames A[:B[:STEP]]   animation frames A to B (inclusive) in steps of STEP;\n"
                     "                          fractions allowed, A >= 0 (default 0, STEP 1)\n"
                     "  --out PATTERN.png       write each frame; PATTERN may hold one %d or %0Nd, which\n"
                     "                          receives the frame number (the frame's position in the\n"
                     "                          sequence, from 0, when the frames are not whole numbers)\n"
                     "                          and is needed when more than one frame is rendered;\n"
                     "                          a name ending in .mp4, .webm or .gif is one video of all\n"
                     "                          the frames, encoded by the ffmpeg program; a name ending\n"
                     "                          in .glb or .gltf exports the scene, its animation and\n"
                     "                          its cameras as glTF 2.0 (a .gltf with its buffer and maps\n"
                     "                          beside it) and renders nothing\n"
                     "  --fps N                 frames a second of a video (default the animation's pace:\n"
                     "                          1193182/65536 animation frames a second, over STEP), or\n"
                     "                          animation frames a second of a glTF export\n"
                     "  --stats                 print the player's exit statistics after the frames\n"
                     "  --bench                 render the frames repeatedly and print frames per second\n"
                     "  --dump-tracks           print every keyframer node with its tracks, evaluated at\n"
                     "                          the frame given by --frame, and render nothing\n"
                     "  --frame F               the frame of --dump-tracks (default 0)\n"
                     "  --confine-maps          for scenes nobody has checked: look maps up only in the\n"
                     "                          scene's folder and below it and in the vorantix.cfg\n"
                     "                          folders; refuse map names that are absolute or climb\n"
                     "                          through \"..\", and follow no link that leads outside\n"
                     "  --help                  print this text\n"
                     "  --version               print the program's version\n"
                     "\n"
                     "The PNG holds the display's pixels widened back to 8 bits a channel: a 5-bit\n"
                     "value v becomes v << 3 | v >> 2 and the 6-bit green of the 16-bit format g\n"
                     "becomes g << 2 | g >> 4; 24- and 32-bit pixels are written unchanged.\n"
                     "Without --out nothing is written.\n";

struct Options {
    const char* scene = nullptr;
    int32_t width = 640;
    int32_t height = 480;
    int32_t bits = 32;
    int32_t mode = renderModeMaterials;
    int32_t camera = -1;
    float eye[3] = {0.0f, 0.0f, -420.0f};
    int32_t angles[3] = {0, 0, 0};
    int32_t twoSided = 0;
    int32_t zBuffer = 0;
    int32_t threads = 0;  // 0: one per core
    double firstFrame = 0.0;
    double lastFrame = 0.0;
    double frameStep = 1.0;
    const char* out = nullptr;
    OutputKind outKind = outputUnknown;
    double fps = 0.0;       // 0: the animation's pace
    bool fit = false;       // --camera fit
    bool autoMode = false;  // --mode auto
    bool stats = false;
    bool bench = false;
    bool dumpTracks = false;
    bool confineMaps = false;
    float dumpFrame = 0.0f;
};

[[noreturn]] void fail(const char* message, const char* detail)
{
    std::fprintf(stderr, "vorantix-render: %s%s%s\n", message, detail ? ": " : "", detail ? detail : "");
    std::exit(2);
}

// Whole number in [low, high], the whole text used.
bool parseInt(const char* text, long low, long high, int32_t& out)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end || errno || v < low || v > high) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Finite number, the whole text used.
bool parseNumber(const char* text, double& out)
{
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (end == text || *end || errno || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Splits `text` at `separator` into at most `max` fields (copied into
// `storage`); returns the number of fields.
int splitFields(const char* text, char separator, char* storage, size_t storageSize, char** fields, int max)
{
    const size_t length = std::strlen(text);
    if (length + 1 > storageSize) return 0;
    std::memcpy(storage, text, length + 1);
    int count = 0;
    char* p = storage;
    for (;;) {
        if (count == max) return max + 1;
        fields[count++] = p;
        char* next = std::strchr(p, separator);
        if (!next) return count;
        *next = '\0';
        p = next + 1;
    }
}

void parseSize(const char* text, Options& o)
{
    char storage[64];
    char* f[2];
    if (splitFields(text, 'x', storage, sizeof storage, f, 2) != 2 || !parseInt(f[0], 1, 8192, o.width) ||
        !parseInt(f[1], 1, 8192, o.height))
        fail("bad size (expected WxH, each 1 to 8192)", text);
}

void parseEye(const char* text, Options& o)
{
    char storage[256];
    char* f[3];
    double v[3];
    if (splitFields(text, ',', storage, sizeof storage, f, 3) != 3 || !parseNumber(f[0], v[0]) ||
        !parseNumber(f[1], v[1]) || !parseNumber(f[2], v[2]))
        fail("bad eye position (expected X,Y,Z)", text);
    for (int k = 0; k < 3; ++k) o.eye[k] = static_cast<float>(v[k]);
}

void parseAngles(const char* text, Options& o)
{
    char storage[256];
    char* f[3];
    if (splitFields(text, ',', storage, sizeof storage, f, 3) != 3 ||
        !parseInt(f[0], -1000000000L, 1000000000L, o.angles[0]) ||
        !parseInt(f[1], -1000000000L, 1000000000L, o.angles[1]) ||
        !parseInt(f[2], -1000000000L, 1000000000L, o.angles[2]))
        fail("bad angles (expected PITCH,YAW,ROLL in whole degrees)", text);
}

void parseFrames(const char* text, Options& o)
{
    char storage[256];
    char* f[3];
    const int n = splitFields(text, ':', storage, sizeof storage, f, 3);
    bool ok = n >= 1 && n <= 3 && parseNumber(f[0], o.firstFrame);
    o.lastFrame = o.firstFrame;
    o.frameStep = 1.0;
    if (ok && n >= 2) ok = parseNumber(f[1], o.lastFrame);
    if (ok && n == 3) ok = parseNumber(f[2], o.frameStep);
    if (!ok) fail("bad frames (expected A[:B[:STEP]])", text);
    if (o.firstFrame < 0 || o.lastFrame < o.firstFrame || o.frameStep <= 0 || o.lastFrame > 1e7)
        fail("bad frames (need 0 <= A <= B <= 10000000 and STEP > 0)", text);
    if ((o.lastFrame - o.firstFrame) / o.frameStep >= 1e7) fail("too many frames (at most 10000000)", text);
}

// The pattern may hold %% and at most one integer conversion %d, %Nd or %0Nd.
// Returns the number of integer conversions, or -1 for anything else.
int patternConversions(const char* pattern)
{
    int conversions = 0;
    for (const char* p = pattern; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            ++p;
            ++digits;
        }
        if (*p != 'd' || digits > 3) return -1;
        ++conversions;
    }
    return conversions > 1 ? -1 : conversions;
}

// Every option of the command line, each named once here; those with a value take the
// next argument.
enum OptionName {
    optHelp,
    optVersion,
    optTwoSided,
    optZBuffer,
    optStats,
    optBench,
    optDumpTracks,
    optConfineMaps,
    optSize,
    optBits,
    optMode,
    optCamera,
    optThreads,
    optEye,
    optAngles,
    optFrames,
    optFrame,
    optFps,
    optOut,
};
struct OptionEntry {
    const char* name;
    OptionName option;
    bool takesValue;
};
const OptionEntry optionTable[] = {
    {"--help", optHelp, false},
    {"--version", optVersion, false},
    {"--two-sided", optTwoSided, false},
    {"--zbuffer", optZBuffer, false},
    {"--stats", optStats, false},
    {"--bench", optBench, false},
    {"--dump-tracks", optDumpTracks, false},
    {"--confine-maps", optConfineMaps, false},
    {"--size", optSize, true},
    {"--bits", optBits, true},
    {"--mode", optMode, true},
    {"--camera", optCamera, true},
    {"--threads", optThreads, true},
    {"--eye", optEye, true},
    {"--angles", optAngles, true},
    {"--frames", optFrames, true},
    {"--frame", optFrame, true},
    {"--fps", optFps, true},
    {"--out", optOut, true},
};

// The entry named `arg` exactly, or null.
const OptionEntry* findOption(const char* arg)
{
    for (const OptionEntry& entry : optionTable)
        if (std::strcmp(arg, entry.name) == 0) return &entry;
    return nullptr;
}

Options parseOptions(int argc, char** argv)
{
    Options o;
    for (int a = 1; a < argc; ++a) {
        const char* arg = argv[a];
        if (arg[0] != '-' || arg[1] == '\0') {
            if (o.scene) fail("more than one scene given", arg);
            o.scene = arg;
            continue;
        }
        const OptionEntry* entry = findOption(arg);
        if (!entry) fail("unknown option", arg);
        const char* value = nullptr;
        if (entry->takesValue) {
            if (a + 1 >= argc) fail("option needs a value", arg);
            value = argv[++a];
        }
        switch (entry->option) {
        case optHelp: std::fputs(usage, stdout); std::exit(0);
        case optVersion: std::printf("vorantix-render %s\n", vorantixVersion); std::exit(0);
        case optTwoSided: o.twoSided = 1; break;
        case optZBuffer: o.zBuffer = 1; break;
        case optStats: o.stats = true; break;
        case optBench: o.bench = true; break;
        case optDumpTracks: o.dumpTracks = true; break;
        case optConfineMaps: o.confineMaps = true; break;
        case optSize: parseSize(value, o); break;
        case optBits:
            if (!parseInt(value, 15, 32, o.bits) || (o.bits != 15 && o.bits != 16 && o.bits != 24 && o.bits != 32))
                fail("bad pixel format (expected 15, 16, 24 or 32)", value);
            break;
        case optMode: {
            static const char* const names[] = {"plain", "materials", "chrome", "lit"};
            o.mode = -1;
            for (int32_t m = 0; m < 4; ++m)
                if (std::strcmp(value, names[m]) == 0) o.mode = m;
            o.autoMode = std::strcmp(value, "auto") == 0;
            if (o.autoMode) o.mode = renderModeMaterials;
            if (o.mode < 0) fail("bad mode (expected plain, materials, chrome, lit or auto)", value);
            break;
        }
        case optCamera:
            o.fit = std::strcmp(value, "fit") == 0;
            if (std::strcmp(value, "user") == 0 || o.fit)
                o.camera = -1;
            else if (!parseInt(value, 0, tableCeiling - 1, o.camera))
                fail("bad camera (expected user, fit or a camera number from 0)", value);
            break;
        case optThreads:
            if (!parseInt(value, 1, maxWorkers, o.threads)) fail("bad thread count (expected 1 to 64)", value);
            break;
        case optEye: parseEye(value, o); break;
        case optAngles: parseAngles(value, o); break;
        case optFrames: parseFrames(value, o); break;
        case optFrame: {
            char* end = nullptr;
            errno = 0;
            const double f = std::strtod(value, &end);
            if (end == value || *end != '\0' || errno != 0 || !(f >= 0.0 && f <= 32767.0))
                fail("bad frame (expected a number from 0 to 32767)", value);
            o.dumpFrame = static_cast<float>(f);
            break;
        }
        case optFps:
            if (!parseNumber(value, o.fps) || !(o.fps > 0.0 && o.fps <= 1000.0))
                fail("bad frame rate (expected a number above 0, at most 1000)", value);
            break;
        case optOut:
            o.outKind = outputKind(value);
            if (o.outKind == outputUnknown)
                fail("unknown output kind (expected a name ending in .png, .mp4, .webm, .gif, .glb or .gltf)", value);
            if (patternConversions(value) < 0)
                fail("bad output pattern (only one %d or %0Nd, and %%, may appear)", value);
            if (isMovie(o.outKind) && patternConversions(value) > 0)
                fail("a video holds every frame: its name takes no %d", value);
            if (isExport(o.outKind) && patternConversions(value) > 0)
                fail("an export holds the whole animation: its name takes no %d", value);
            o.out = value;
            break;
        }
    }
    if (!o.scene) fail("no scene file given (see --help)", nullptr);
    return o;
}

// The scene must be a regular file that starts as a 3D Studio file does; otherwise
// the message, the usage line and status 2, before anything is read.
void checkScene(const char* path)
{
    const char* problem = nullptr;
    char reason[160] = "";
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    char start[2] = {0, 0};
    if (fd < 0) {
        problem = "cannot open the scene";
        std::snprintf(reason, sizeof reason, ": %s", std::strerror(errno));
    } else if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "the scene is not a regular file";
    } else if (read(fd, start, 2) != 2 || start[0] != 'M' || start[1] != 'M') {
        problem = "not a 3D Studio scene (a .3ds file starts with MM)";
    }
    if (fd >= 0) close(fd);
    if (!problem) return;
    std::fprintf(stderr, "vorantix-render: %s: %s%s\n%s", problem, path, reason, usageLine);
    std::exit(2);
}

// The folder the output goes to must exist and take new files: a file is made
// there and removed again (root may write where the permission bits say no, and
// not where the file system refuses).
void checkOutputFolder(const char* out)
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
    if (std::strchr(folder, '%')) return;  // a folder per frame: each write reports for itself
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

uint32_t frameCount(const Options& o)
{
    return static_cast<uint32_t>(std::floor((o.lastFrame - o.firstFrame) / o.frameStep + 1e-9)) + 1;
}

int32_t bytesPerPixel(int32_t bits)
{
    return bits == 15 || bits == 16 ? 2 : bits / 8;
}

// The player's start-up without the window and the hooks, then the choices of
// the command line in place of the start values they replace.
void prepareOffline(const Options& o)
{
    prepareResourcesHeadless();
    for (int k = 0; k < 3; ++k) viewState.position[k] = o.eye[k];
    viewState.pitch = o.angles[0];
    viewState.yaw = o.angles[1];
    viewState.roll = o.angles[2];
    RenderMode = o.autoMode && !sceneHasMaps() ? renderModeLit : o.mode;
}

void writePng(const char* path, const uint8_t* rgb)
{
    char error[128];
    if (!writeRgbPng(path, rgb, screenMode.width, screenMode.height, error, sizeof error)) {
        std::fprintf(stderr, "vorantix-render: cannot write %s: %s\n", path, error);
        exitProgram(1);
    }
}

struct Frames {
    const Options* options;
    uint32_t count;
    bool whole;  // every frame a whole number: file names carry the frame number
    uint8_t* display;
    uint8_t* rgb;
    int32_t passes;  // of the node evaluation, see settlingPasses
};

float frameAt(const Frames& f, uint32_t index)
{
    return static_cast<float>(f.options->firstFrame + index * f.options->frameStep);
}

void renderOne(const Frames& f, uint32_t index)
{
    currentFrame = frameAt(f, index);
    if (f.options->fit) fitUserCamera(f.passes);
    drawFrameSceneFirst(f.passes);
    presentToMemory(f.display);
    finishFrame();
}

void renderSequence(const Frames& f)
{
    const bool progress = f.count > 1 && isatty(STDERR_FILENO);
    for (uint32_t i = 0; i < f.count; ++i) {
        renderOne(f, i);
        if (f.options->out && isMovie(f.options->outKind)) {
            displayToRgb(f.display, screenMode, f.rgb);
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
            const int length = std::snprintf(path, sizeof path, f.options->out, number);
            if (length < 0 || static_cast<size_t>(length) >= sizeof path) {
                std::fprintf(stderr, "vorantix-render: output name too long\n");
                exitProgram(1);
            }
            displayToRgb(f.display, screenMode, f.rgb);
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
                frames / seconds);
}

// Writes the glTF export named by --out and ends the run: status 0, or 1 with one
// line when it cannot be written.
[[noreturn]] void exportScene(const Options& o)
{
    char generator[64];
    std::snprintf(generator, sizeof generator, "vorantix-render %s", vorantixVersion);
    GltfRequest request{
        o.out,           o.outKind == outputGlb, 1.0,      o.fps > 0.0 ? o.fps : animationFramesPerSecond,
        o.twoSided != 0, settlingPasses(),       generator};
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
    const Options options = parseOptions(argc, argv);
    Frames frames{&options,
                  frameCount(options),
                  std::floor(options.firstFrame) == options.firstFrame &&
                      std::floor(options.frameStep) == options.frameStep,
                  nullptr,
                  nullptr,
                  1};
    if (options.out && !isMovie(options.outKind) && !isExport(options.outKind) && frames.count > 1 &&
        patternConversions(options.out) == 0)
        fail("several frames need a %d in the output pattern", options.out);
    if (options.out) checkOutputFolder(options.out);
    if (options.out && isMovie(options.outKind) && !platformProgramOnPath("ffmpeg"))
        fail("video output needs the ffmpeg program, which is not installed (Debian: apt-get install ffmpeg)",
             options.out);
    checkScene(options.scene);

    const int32_t bpp = bytesPerPixel(options.bits);
    screenMode.modeNumber = 0;
    screenMode.width = options.width;
    screenMode.height = options.height;
    screenMode.bytesPerLine = options.width * bpp;
    screenMode.pixelBits = options.bits;
    twoSided = options.twoSided;
    zBuffer = options.zBuffer;

    loadScene(options.scene);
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
    buildRenderFaces();
    frames.passes = settlingPasses();
    // Toward zero from the first frame to the end of the run, as in the player. The
    // drawing workers are started after the switch: a new thread takes its creator's
    // rounding.
    useFrameRounding();
    platformStartWorkers(options.threads > 0 ? options.threads : platformCoreCount());

    const size_t displayBytes = static_cast<size_t>(screenMode.bytesPerLine) * screenMode.height;
    frames.display = static_cast<uint8_t*>(allocateOrExit(displayBytes));
    std::memset(frames.display, 0, displayBytes);
    frames.rgb = static_cast<uint8_t*>(allocateOrExit(static_cast<size_t>(screenMode.width) * screenMode.height * 3));

    if (options.out && isMovie(options.outKind)) {
        char error[160];
        const double fps = options.fps > 0.0 ? options.fps : animationFramesPerSecond / options.frameStep;
        if (!startMovie(options.out, options.outKind, screenMode.width, screenMode.height, fps, error, sizeof error)) {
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
