// The offline renderer's options: one table row per option (its name, the form of its
// value, its help), and one case per option in `applyOption`. Adding an option is a row
// and a case; the usage text follows the table.
#include "app/render_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/platform.h"
#include "scene/scene.h"

// Turns an argument list into a filled RenderOptions, a request for the help or version text, or a
// refusal with its message. parseRenderOptions walks the arguments once, finds each option's row,
// takes the next argument when the row has a value form, and hands both to applyOption, whose
// small parsers write straight into the record. Checks that weigh one option against another wait
// until the walk is over, so options may come in any order. After a refusal the record may be
// partly filled. The frame count is asked for again by the renderer once the scene's length is
// known.
const char renderUsageLine[] = "usage: vorantix-render SCENE.3ds [options]\n";

namespace {

struct OptionRow {
    const char* name;
    const char* value;  // the value's form in the usage text; null: the option takes no value
    const char* help;   // its lines, separated by '\n'
};

// In the order --help lists them.
constexpr OptionRow optionRows[] = {
    {"--size", "WxH",
     "display size in pixels (default 640x480); sizes outside\n"
     "the player's mode menu have square pixels"},
    {"--bits", "15|16|24|32", "display pixel format (default 32)"},
    {"--mode", "plain|materials|chrome|lit|lights|auto",
     "render mode, as F1 to F5 in the player (default materials);\n"
     "auto: materials, or lit when no map of the scene loads"},
    {"--background", "R,G,B",
     "the colour behind the scene, each 0 to 255, in every mode\n"
     "(default black; lights: the scene's own when it uses one)"},
    {"--camera", "user|fit|N",
     "the free user camera (default), the user camera fitted to\n"
     "the scene at each frame, or scene camera N, from 0"},
    {"--eye", "X,Y,Z", "user camera position (default 0,0,-420)"},
    {"--angles", "PITCH,YAW,ROLL", "user camera angles in whole degrees (default 0,0,0)"},
    {"--two-sided", nullptr, "draw back faces too"},
    {"--zbuffer", nullptr, "use the depth buffer"},
    {"--threads", "N",
     "draw on N threads, 1 to 64 (default: one per core);\n"
     "1 draws on this thread alone. Pictures are the same\n"
     "for every N"},
    {"--frames", "A[:B[:STEP]]|all",
     "animation frames A to B (inclusive) in steps of STEP;\n"
     "fractions allowed, A >= 0 (default 0, STEP 1); frames\n"
     "past the animation's end loop as the player's do;\n"
     "all: the whole animation once, 0 to its last frame"},
    {"--out", "PATTERN.png",
     "write each frame; PATTERN may hold one %d or %0Nd, which\n"
     "receives the frame number (the frame's position in the\n"
     "sequence, from 0, when the frames are not whole numbers)\n"
     "and is needed when more than one frame is rendered;\n"
     "a name ending in .mp4, .webm or .gif is one video of all\n"
     "the frames, encoded by the ffmpeg program; a name ending\n"
     "in .glb or .gltf exports the scene, its animation and its\n"
     "cameras as glTF 2.0 (a .gltf with its buffer and maps\n"
     "beside it) and renders nothing"},
    {"--out-file", "FILE",
     "write the one frame, the video or the export to FILE, the\n"
     "name taken as it is (a % in it is a %); its extension\n"
     "chooses the kind as for --out"},
    {"--fps", "N",
     "frames a second of a video (default the animation's pace:\n"
     "1193182/65536 animation frames a second, over STEP), or\n"
     "animation frames a second of a glTF export"},
    {"--scale", "M", "metres per scene unit of a glTF export (default 1)"},
    {"--stats", nullptr, "print the player's exit statistics after the frames"},
    {"--bench", nullptr, "render the frames repeatedly and print frames per second"},
    {"--dump-tracks", nullptr,
     "print every keyframer node with its tracks, evaluated at\n"
     "the frame given by --frame, and render nothing"},
    {"--frame", "F", "the frame of --dump-tracks (default 0)"},
    {"--confine-maps", nullptr,
     "for scenes nobody has checked: look maps up only in the\n"
     "scene's folder and below it and in the folders of the\n"
     "user's vorantix.cfg (not the current directory's);\n"
     "refuse map names that are absolute or climb through\n"
     "\"..\", follow no link that leads outside, and bound\n"
     "the memory as --max-memory 192 does"},
    {"--max-memory", "MB",
     "what instance copies, maps and frame buffers may take\n"
     "together, 16 to 1048576 MB (default: no bound, 192 with\n"
     "--confine-maps); copies and maps past it are dropped"},
    {"--help", nullptr, "print this text"},
    {"--version", nullptr, "print the program's version"},
};
constexpr int32_t optionCount = static_cast<int32_t>(sizeof optionRows / sizeof optionRows[0]);

// The row of the option called `name`; a name the table lacks does not compile.
consteval int32_t optionId(std::string_view name)
{
    // The index found becomes a case label in applyOption, so rows can change places without
    // touching the switch.
    for (int32_t i = 0; i < optionCount; ++i)
        if (name == optionRows[i].name) return i;
    throw "no such option in optionRows";
}

// The row named `arg` exactly, or -1.
int32_t findOption(const char* arg)
{
    // Only the full name matches, so --frame and --frames stay apart and "--size=640x480" is an
    // unknown option.
    for (int32_t i = 0; i < optionCount; ++i)
        if (std::strcmp(arg, optionRows[i].name) == 0) return i;
    return -1;
}

// Whole number in [low, high], the whole text used.
bool parseInt(const char* text, long low, long high, int32_t& out)
{
    char* end = nullptr;
    // strtol reports overflow through errno and never clears it; without this reset an old error
    // would refuse a good number.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // The first test catches text with no digits, the second a tail as in "12px". The range is
    // checked while v is still a long, so the bounds given must fit int32_t for the cast below to
    // keep the value. On failure `out` is left alone.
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
    // strtod accepts "inf" and "nan" without setting errno, so only isfinite turns them away;
    // "1e999" is caught by errno.
    if (end == text || *end || errno || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Splits `text` at `separator` into at most `max` fields (copied into
// `storage`); returns the number of fields, max + 1 when there are more.
int splitFields(const char* text, char separator, char* storage, size_t storageSize, char** fields, int max)
{
    const size_t length = std::strlen(text);
    // Text too long for the storage gives 0 fields, which no caller accepts, so it ends as an
    // ordinary refusal.
    if (length + 1 > storageSize) return 0;
    std::memcpy(storage, text, length + 1);
    int count = 0;
    char* p = storage;
    for (;;) {
        // Tested before the store, so fields[max] is never written: "1,2,3,4" with max 3 returns
        // 4. Empty fields count too: "1,,2" gives three, and the number parsers then refuse the
        // empty one.
        if (count == max) return max + 1;
        fields[count++] = p;
        char* next = std::strchr(p, separator);
        if (!next) return count;
        *next = '\0';
        // The fields are cut in place and point into the caller's storage, so they last only as
        // long as it does. "640x480" split at 'x' becomes "640" and "480".
        p = next + 1;
    }
}

// Only a lower-case x separates: "640X480" is a single field and is refused.
bool parseSize(const char* text, RenderOptions& o)
{
    char storage[64];
    char* f[2];
    return splitFields(text, 'x', storage, sizeof storage, f, 2) == 2 && parseInt(f[0], 1, 8192, o.width) &&
           parseInt(f[1], 1, 8192, o.height);
}

bool parseEye(const char* text, RenderOptions& o)
{
    char storage[256];
    char* f[3];
    double v[3];
    if (splitFields(text, ',', storage, sizeof storage, f, 3) != 3 || !parseNumber(f[0], v[0]) ||
        !parseNumber(f[1], v[1]) || !parseNumber(f[2], v[2]))
        return false;
    // Stored only after all three numbers have parsed, so a refused position leaves the eye as it
    // was.
    for (int k = 0; k < 3; ++k) o.eye[k] = static_cast<float>(v[k]);
    return true;
}

// The bounds lie inside int32_t, whose largest value is 2147483647. Fractions such as "90.5" fail
// because parseInt must use the whole text. Angles are not reduced to one turn here.
bool parseAngles(const char* text, RenderOptions& o)
{
    char storage[256];
    char* f[3];
    return splitFields(text, ',', storage, sizeof storage, f, 3) == 3 &&
           parseInt(f[0], -1000000000L, 1000000000L, o.angles[0]) &&
           parseInt(f[1], -1000000000L, 1000000000L, o.angles[1]) &&
           parseInt(f[2], -1000000000L, 1000000000L, o.angles[2]);
}

// The refusal's message, or null when the frames are good.
const char* parseFrames(const char* text, RenderOptions& o)
{
    // Assigned either way, so a later --frames with numbers cancels an earlier "all".
    o.allFrames = std::strcmp(text, "all") == 0;
    if (o.allFrames) {
        // Placeholders until the scene is read, when main sets lastFrame and counts again. Until
        // then renderFrameCount gives 1, whatever the animation's length.
        o.firstFrame = o.lastFrame = 0.0;
        o.frameStep = 1.0;
        return nullptr;
    }
    char storage[256];
    char* f[3];
    const int n = splitFields(text, ':', storage, sizeof storage, f, 3);
    // n is 0 for overlong text and 4 for too many fields; both stop here before an unset f[0]
    // could be read.
    bool ok = n >= 1 && n <= 3 && parseNumber(f[0], o.firstFrame);
    // A alone means one frame: "12" gives 12 to 12. With "0:10" the step stays 1, which makes 11
    // frames.
    o.lastFrame = o.firstFrame;
    o.frameStep = 1.0;
    if (ok && n >= 2) ok = parseNumber(f[1], o.lastFrame);
    if (ok && n == 3) ok = parseNumber(f[2], o.frameStep);
    if (!ok) return "bad frames (expected A[:B[:STEP]] or all)";
    // The step must be known to be positive before the division below.
    if (o.firstFrame < 0 || o.lastFrame < o.firstFrame || o.frameStep <= 0 || o.lastFrame > 1e7)
        return "bad frames (need 0 <= A <= B <= 10000000 and STEP > 0)";
    // Keeps the quotient far below the uint32_t limit that renderFrameCount casts to:
    // "0:100:0.000001" would be about 100 million frames and is refused.
    if ((o.lastFrame - o.firstFrame) / o.frameStep >= 1e7) return "too many frames (at most 10000000)";
    return nullptr;
}

// Applies the option of row `id` with its `value` (null for an option without one).
// Returns the refusal's message, or null.
const char* applyOption(int32_t id, const char* value, RenderOptions& o)
{
    // The cases use `value` without a null test: parseRenderOptions passes null only for rows
    // without a value form. Each case assigns rather than adds, so when an option is repeated the
    // last one wins.
    switch (id) {
    case optionId("--two-sided"): o.twoSided = 1; return nullptr;
    case optionId("--zbuffer"): o.zBuffer = 1; return nullptr;
    case optionId("--stats"): o.stats = true; return nullptr;
    case optionId("--bench"): o.bench = true; return nullptr;
    case optionId("--dump-tracks"): o.dumpTracks = true; return nullptr;
    case optionId("--confine-maps"): o.confineMaps = true; return nullptr;
    case optionId("--size"): return parseSize(value, o) ? nullptr : "bad size (expected WxH, each 1 to 8192)";
    case optionId("--bits"):
        // The range alone would let 17 to 23 and 25 to 31 through, hence the list.
        if (!parseInt(value, 15, 32, o.bits) || (o.bits != 15 && o.bits != 16 && o.bits != 24 && o.bits != 32))
            return "bad pixel format (expected 15, 16, 24 or 32)";
        return nullptr;
    case optionId("--mode"): {
        static const char* const names[] = {"plain", "materials", "chrome", "lit", "lights"};
        o.mode = -1;
        // The position in `names` is the mode number stored, so the order matters: "chrome" gives
        // 2. If nothing matches, mode stays -1 and is refused below.
        for (int32_t m = 0; m < 5; ++m)
            if (std::strcmp(value, names[m]) == 0) o.mode = m;
        o.autoMode = std::strcmp(value, "auto") == 0;
        // Materials is the provisional choice; prepareOffline changes it to lit if no map of the
        // scene has loaded, which cannot be known yet.
        if (o.autoMode) o.mode = renderModeMaterials;
        return o.mode < 0 ? "bad mode (expected plain, materials, chrome, lit, lights or auto)" : nullptr;
    }
    case optionId("--background"): {
        char storage[64];
        char* f[3];
        int32_t c[3];
        if (splitFields(value, ',', storage, sizeof storage, f, 3) != 3 || !parseInt(f[0], 0, 255, c[0]) ||
            !parseInt(f[1], 0, 255, c[1]) || !parseInt(f[2], 0, 255, c[2]))
            return "bad background (expected R,G,B, each 0 to 255)";
        // 255,128,0 becomes 0xFF8000. The result is never negative, so -1 stays free for "not
        // given", and 0,0,0 still counts as a given black.
        o.background = c[0] << 16 | c[1] << 8 | c[2];
        return nullptr;
    }
    case optionId("--camera"):
        // Set on each --camera, so a later "user" or number cancels "fit". Fit keeps camera at -1
        // because it moves the user camera; a scene camera's number is checked against the scene
        // in main, after loading.
        o.fit = std::strcmp(value, "fit") == 0;
        if (std::strcmp(value, "user") == 0 || o.fit)
            o.camera = -1;
        else if (!parseInt(value, 0, tableCeiling - 1, o.camera))
            return "bad camera (expected user, fit or a camera number from 0)";
        return nullptr;
    case optionId("--threads"):
        // 0 is refused because in the record it stands for one thread per core, which leaving the
        // option out gives.
        return parseInt(value, 1, maxWorkers, o.threads) ? nullptr : "bad thread count (expected 1 to 64)";
    case optionId("--eye"): return parseEye(value, o) ? nullptr : "bad eye position (expected X,Y,Z)";
    case optionId("--angles"):
        return parseAngles(value, o) ? nullptr : "bad angles (expected PITCH,YAW,ROLL in whole degrees)";
    case optionId("--frames"): return parseFrames(value, o);
    case optionId("--frame"): {
        char* end = nullptr;
        errno = 0;
        const double f = std::strtod(value, &end);
        // Written as a negated range so that "nan" is refused: every comparison with NaN is false.
        if (end == value || *end != '\0' || errno != 0 || !(f >= 0.0 && f <= 32767.0))
            return "bad frame (expected a number from 0 to 32767)";
        o.dumpFrame = static_cast<float>(f);
        return nullptr;
    }
    case optionId("--fps"):
        // Zero is refused because an fps of 0 in the record means the animation's own pace.
        if (!parseNumber(value, o.fps) || !(o.fps > 0.0 && o.fps <= 1000.0))
            return "bad frame rate (expected a number above 0, at most 1000)";
        return nullptr;
    case optionId("--scale"):
        if (!parseNumber(value, o.metresPerUnit) || !(o.metresPerUnit > 0.0 && o.metresPerUnit <= 1e6))
            return "bad scale (expected metres per scene unit, above 0, at most 1000000)";
        return nullptr;
    case optionId("--out"):
        o.outKind = outputKind(value);
        if (o.outKind == outputUnknown)
            return "unknown output kind (expected a name ending in .png, .mp4, .webm, .gif, .glb or .gltf)";
        // renderSequence passes this name to snprintf as the format with a single int, so a %s or
        // a second %d would read an argument that was never passed.
        if (patternConversions(value) < 0) return "bad output pattern (only one %d or %0Nd, and %%, may appear)";
        if (isMovie(o.outKind) && patternConversions(value) > 0)
            return "a video holds every frame: its name takes no %d";
        if (isExport(o.outKind) && patternConversions(value) > 0)
            return "an export holds the whole animation: its name takes no %d";
        o.out = value;
        o.outLiteral = false;
        return nullptr;
    case optionId("--max-memory"):
        return parseInt(value, 16, 1048576, o.maxMemory) ? nullptr : "bad memory bound (expected 16 to 1048576 MB)";
    case optionId("--out-file"):
        o.outKind = outputKind(value);
        if (o.outKind == outputUnknown)
            return "unknown output kind (expected a name ending in .png, .mp4, .webm, .gif, .glb or .gltf)";
        o.out = value;
        // No pattern check is needed here: with this flag renderSequence prints the name through
        // "%s" instead of using it as a format.
        o.outLiteral = true;
        return nullptr;
    }
    return nullptr;  // --help and --version end the reading before they get here
}

}  // namespace

RenderOptionsOutcome parseRenderOptions(int argc, const char* const* argv, RenderOptions& o, OptionsRefusal& refusal)
{
    const auto refuse = [&refusal](const char* message, const char* detail) {
        refusal = {message, detail};
        return optionsRefused;
    };
    for (int a = 1; a < argc; ++a) {
        const char* arg = argv[a];
        // A lone "-" and an empty argument count as scene names. A scene whose name starts with a
        // dash needs a path before it, as in "./-a.3ds".
        if (arg[0] != '-' || arg[1] == '\0') {
            if (o.scene) return refuse("more than one scene given", arg);
            o.scene = arg;
            continue;
        }
        const int32_t id = findOption(arg);
        if (id < 0) return refuse("unknown option", arg);
        // Returned at once, so help works without a scene, but a bad option earlier on the line is
        // refused first.
        if (id == optionId("--help")) return optionsHelp;
        if (id == optionId("--version")) return optionsVersion;
        const char* value = nullptr;
        if (optionRows[id].value) {
            if (a + 1 >= argc) return refuse("option needs a value", arg);
            // Taken whatever it looks like, so "--eye -1,0,0" works. The step past it keeps the
            // value from being read as a scene or an option.
            value = argv[++a];
        }
        if (const char* message = applyOption(id, value, o)) return refuse(message, value);
    }
    if (!o.scene) return refuse("no scene file given (see --help)", nullptr);
    // "all" counts as several even if the scene turns out to have one frame, since its length is
    // not known yet.
    const bool several = renderFrameCount(o) > 1 || o.allFrames;
    if (o.out && o.outLiteral && !isMovie(o.outKind) && !isExport(o.outKind) && several)
        return refuse("several frames need --out with a %d, not --out-file", o.out);
    // Without a %d each frame would overwrite the one before. A malformed pattern (-1) was already
    // refused in applyOption.
    if (o.out && !o.outLiteral && !isMovie(o.outKind) && !isExport(o.outKind) && several &&
        patternConversions(o.out) == 0)
        return refuse("several frames need a %d in the output pattern", o.out);
    return optionsRender;
}

uint32_t renderFrameCount(const RenderOptions& o)
{
    // The small addition makes up for rounding: 0 to 0.3 in steps of 0.1 divides to
    // 2.9999999999999996, which would lose the last frame; with it the result is 3, plus 1 for the
    // first frame. Needs a positive step and lastFrame not below firstFrame.
    return static_cast<uint32_t>(std::floor((o.lastFrame - o.firstFrame) / o.frameStep + 1e-9)) + 1;
}

bool wholeFrames(const RenderOptions& o)
{
    // A whole start and a whole step make every frame whole; lastFrame does not matter, as "0:2.5"
    // gives 0, 1 and 2.
    return std::floor(o.firstFrame) == o.firstFrame && std::floor(o.frameStep) == o.frameStep;
}

int32_t patternConversions(const char* pattern)
{
    int32_t conversions = 0;
    for (const char* p = pattern; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        // The loop's own step then passes the second %, so "%%d" holds no conversion.
        if (*p == '%') continue;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            ++p;
            ++digits;
        }
        // A pattern that ends right after a % also returns here, before the loop could step past
        // the terminator. A leading 0 counts as a digit: "%04d" has two. Flags and length letters,
        // as in "%-5d" or "%ld", are refused.
        if (*p != 'd' || digits > 3) return -1;
        ++conversions;
    }
    return conversions > 1 ? -1 : conversions;
}

// Each option on its own line, its help from the 27th column on: on the same line when
// the name and value leave room, else on the next.
void writeRenderUsage(std::FILE* out)
{
    constexpr int helpColumn = 26;
    std::fputs(renderUsageLine, out);
    std::fputs("\n"
               "Renders frames of a .3ds scene without a window and writes them as PNG files\n"
               "or as one video file.\n"
               "\n",
               out);
    for (const OptionRow& row : optionRows) {
        int used = std::fprintf(out, "  %s%s%s", row.name, row.value ? " " : "", row.value ? row.value : "");
        // The count returned by fprintf decides the layout: "  --size WxH" takes 12 columns and
        // gets 14 spaces. A name that fills exactly 26 also moves its help down, as no gap would
        // be left.
        if (used >= helpColumn) {
            std::fputc('\n', out);
            used = 0;
        }
        std::fprintf(out, "%*s", helpColumn - used, "");
        // Written character by character, so the %d in a help text is printed as it stands. Each
        // '\n' is followed by the indent, so a help text should not end with one.
        for (const char* c = row.help; *c; ++c) {
            std::fputc(*c, out);
            if (*c == '\n') std::fprintf(out, "%*s", helpColumn, "");
        }
        std::fputc('\n', out);
    }
    // The formulas stretch the narrow channels over the full range: v = 31 gives 248 | 7 = 255,
    // and g = 63 gives 252 | 3 = 255.
    std::fputs("\n"
               "The PNG holds the display's pixels widened back to 8 bits a channel: a 5-bit\n"
               "value v becomes v << 3 | v >> 2 and the 6-bit green of the 16-bit format g\n"
               "becomes g << 2 | g >> 4; 24- and 32-bit pixels are written unchanged.\n"
               "Without --out nothing is written.\n",
               out);
}
