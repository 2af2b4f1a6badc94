// The player's command line.
#include "app/command.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A whole number in [low, high], the whole text used.
bool wholeNumber(const char* text, long low, long high, int32_t& out)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // strtol by itself skips leading blanks, takes a plus sign and stops at the first character it
    // can't use, so each of these is tested: "12a" leaves end at the 'a' and is refused. errno
    // catches a number too big for long. `out` keeps its old value on failure.
    if (end == text || *end || errno || v < low || v > high || text[0] == '+' || text[0] == ' ') return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Splits WxH at the first 'x'. In "640x480x2" the height text is "480x2", which wholeNumber
// refuses because of what follows the 480.
bool readSize(const char* text, PlayerStart& start)
{
    const char* x = std::strchr(text, 'x');
    if (!x || x == text) return false;
    char width[16];
    const size_t length = static_cast<size_t>(x - text);
    // The width is copied out because wholeNumber wants text that ends after the digits; at most
    // 15 characters leave room for the closing zero.
    if (length >= sizeof width) return false;
    std::memcpy(width, text, length);
    width[length] = 0;
    return wholeNumber(width, 1, 8192, start.width) && wholeNumber(x + 1, 1, 8192, start.height);
}

// The position in `names` is the mode number stored, so the order matters and the loop's bound
// must follow the list's length.
bool readMode(const char* text, PlayerStart& start)
{
    static const char* const names[] = {"plain", "materials", "chrome", "lit", "lights"};
    for (int32_t m = 0; m < 5; ++m)
        if (std::strcmp(text, names[m]) == 0) {
            start.mode = m;
            return true;
        }
    return false;
}

// Each call settles both fields, so the last --camera wins: "fit" and "user" leave camera at -1,
// and a number clears an earlier fit.
bool readCamera(const char* text, PlayerStart& start)
{
    start.fit = std::strcmp(text, "fit") == 0;
    start.camera = -1;
    return start.fit || std::strcmp(text, "user") == 0 || wholeNumber(text, 0, 9999, start.camera);
}

bool readBits(const char* text, PlayerStart& start)
{
    // The range test alone would let 20 through, hence the list. A refused 20 is already stored in
    // start.bits by then.
    return wholeNumber(text, 15, 32, start.bits) &&
           (start.bits == 15 || start.bits == 16 || start.bits == 24 || start.bits == 32);
}

// Every option, each named once here; those with a value take the next argument.
enum OptionName { optSize, optBits, optMode, optCamera, optTwoSided, optZBuffer, optFullscreen, optHelp, optVersion };
struct OptionEntry {
    const char* name;
    OptionName option;
    // Also decides whether the parser takes the next argument as a value.
    const char* expected;  // what a wrong value is told, null for an option without one
};
const OptionEntry optionTable[] = {
    {"--size", optSize, "bad size (expected WxH, each 1 to 8192)"},
    {"--bits", optBits, "bad pixel format (expected 15, 16, 24 or 32)"},
    {"--mode", optMode, "bad mode (expected plain, materials, chrome or lit)"},
    {"--camera", optCamera, "bad camera (expected user, fit or a camera number from 0)"},
    {"--two-sided", optTwoSided, nullptr},
    {"--zbuffer", optZBuffer, nullptr},
    {"--fullscreen", optFullscreen, nullptr},
    {"--help", optHelp, nullptr},
    {"--version", optVersion, nullptr},
};

// Applies one option; false for a value it does not take.
bool applyOption(OptionName option, const char* value, PlayerStart& start)
{
    switch (option) {
    case optSize:
        if (!readSize(value, start)) return false;
        break;
    case optBits:
        if (!readBits(value, start)) return false;
        break;
    case optMode:
        if (!readMode(value, start)) return false;
        break;
    case optCamera:
        if (!readCamera(value, start)) return false;
        break;
    case optTwoSided: start.twoSided = true; break;
    case optZBuffer: start.zBuffer = true; break;
    case optFullscreen: start.fullscreen = true; break;
    case optHelp: start.help = true; return true;        // asks nothing of the start
    case optVersion: start.version = true; return true;  // nor does this
    }
    // Reached by the options that choose how to play; help and version have returned above, and a
    // scene alone never comes here.
    start.direct = true;
    return true;
}

}  // namespace

// Stops at the first error, with `start` holding whatever was read before it; choices not given
// keep their defaults.
bool parsePlayerCommandLine(int argc, char** argv, PlayerStart& start, char* error, size_t size)
{
    for (int a = 1; a < argc; ++a) {
        const char* arg = argv[a];
        // A lone "-" and an empty argument count as scene names. start.scene points into argv,
        // which must outlive it.
        if (arg[0] != '-' || arg[1] == '\0') {
            if (start.scene) {
                std::snprintf(error, size, "vorantix: more than one scene given: %s (see vorantix --help)", arg);
                return false;
            }
            start.scene = arg;
            continue;
        }
        const OptionEntry* entry = nullptr;
        for (const OptionEntry& e : optionTable)
            if (std::strcmp(arg, e.name) == 0) entry = &e;
        if (!entry) {
            std::snprintf(error, size, "vorantix: unknown option: %s (see vorantix --help)", arg);
            return false;
        }
        const char* value = nullptr;
        if (entry->expected) {
            if (a + 1 >= argc) {
                std::snprintf(error, size, "vorantix: option needs a value: %s (see vorantix --help)", arg);
                return false;
            }
            // Steps past the value so the loop doesn't read it as a scene. It is taken even when
            // it begins with a dash: "--size --help" reports a bad size.
            value = argv[++a];
        }
        if (!applyOption(entry->option, value, start)) {
            // `expected` and `value` are both set here, since applyOption refuses only options
            // that take a value.
            std::snprintf(error, size, "vorantix: %s: %s", entry->expected, value);
            return false;
        }
    }
    return true;
}
