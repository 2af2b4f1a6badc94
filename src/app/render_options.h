// The offline renderer's command line: `RenderOptions`, the record of every choice it
// takes, filled by `parseRenderOptions` from an argument list, and the usage text made
// from the same table of options. Nothing here prints, exits or touches a file; the
// renderer's `main` reports a refusal and checks the files.
#pragma once
#include <cstdint>
#include <cstdio>

#include "app/movie.h"
#include "render/render.h"

struct RenderOptions {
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
    int32_t threads = 0;      // 0: one per core
    int32_t background = -1;  // 0x00RRGGBB, or -1: black (Lights: the scene's own)
    double firstFrame = 0.0;
    double lastFrame = 0.0;
    double frameStep = 1.0;
    bool allFrames = false;  // --frames all: lastFrame is the scene's last frame, set once it is read
    const char* out = nullptr;
    bool outLiteral = false;  // --out-file: `out` is the file's name as it is, not a pattern
    OutputKind outKind = outputUnknown;
    double fps = 0.0;            // 0: the animation's pace
    double metresPerUnit = 1.0;  // --scale: a glTF export's metres per scene unit
    bool fit = false;            // --camera fit
    bool autoMode = false;       // --mode auto
    bool stats = false;
    bool bench = false;
    bool dumpTracks = false;
    bool confineMaps = false;
    int32_t maxMemory = 0;  // MB; 0: the default, confinedMemoryMegabytes when confined, else none
    float dumpFrame = 0.0f;
};

// The memory bound of a confined run without --max-memory: a scene nobody has checked
// keeps the run well under 300 MB.
constexpr int32_t confinedMemoryMegabytes = 192;

enum RenderOptionsOutcome : int32_t {
    optionsRender,   // the record is complete: render
    optionsHelp,     // --help came first: print the usage text, status 0
    optionsVersion,  // --version came first: print the version, status 0
    optionsRefused,  // the refusal says why: one line, status 2
};

// What a refused command line is told: `message`, then ": " and `detail` when there is
// one (`detail` points into the argument list, or is null).
struct OptionsRefusal {
    const char* message = nullptr;
    const char* detail = nullptr;
};

// Reads argv[1] to argv[argc - 1] into `options` (which starts from its defaults), in
// order: the first refusal, --help or --version ends the reading. `options` keeps
// pointers into `argv`.
RenderOptionsOutcome parseRenderOptions(int argc, const char* const* argv, RenderOptions& options,
                                        OptionsRefusal& refusal);

// The number of frames from firstFrame to lastFrame in steps of frameStep.
uint32_t renderFrameCount(const RenderOptions& options);
// Whether every frame of the sequence is a whole number (then file names carry it).
bool wholeFrames(const RenderOptions& options);
// The number of integer conversions (%d, %Nd, %0Nd) in an output pattern, or -1 when
// it holds more than one or anything else but %%.
int32_t patternConversions(const char* pattern);

// The text of --help.
void writeRenderUsage(std::FILE* out);
// Its first line, which also follows the reason a scene is refused.
extern const char renderUsageLine[];
