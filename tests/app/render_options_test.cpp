// The offline renderer's command line read into its record: the values each option
// gives, the refusals with the argument they name, and the usage text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/render_options.h"

namespace {

struct Parsed {
    RenderOptionsOutcome outcome;
    RenderOptions options;
    OptionsRefusal refusal;
};

// Puts a program name in front, as argv has it, and runs the real parser. The record keeps
// pointers to the arguments' text, which outlive the vector here because the tests pass string
// literals.
Parsed parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "vorantix-render");
    Parsed p{};
    // Starts from the record's own defaults, so a field no option touches shows its default.
    p.options = RenderOptions{};
    p.outcome = parseRenderOptions(static_cast<int>(args.size()), args.data(), p.options, p.refusal);
    return p;
}

TEST(RenderOptions, ValuesReachTheRecord)
{
    Parsed p = parse({"scene.3ds",
                      "--size",
                      "320x200",
                      "--bits",
                      "15",
                      "--mode",
                      "chrome",
                      "--camera",
                      "3",
                      "--eye",
                      "1.5,-2,1e3",
                      "--angles",
                      "-90,45,720",
                      "--two-sided",
                      "--zbuffer",
                      "--threads",
                      "7",
                      "--frames",
                      "2:8:0.5",
                      "--out",
                      "a/f%04d.png",
                      "--stats",
                      "--bench",
                      "--confine-maps",
                      "--background",
                      "1,2,255",
                      "--max-memory",
                      "64"});
    // ASSERT, because the fields mean nothing once the line is refused.
    ASSERT_EQ(p.outcome, optionsRender);
    const RenderOptions& o = p.options;
    EXPECT_STREQ(o.scene, "scene.3ds");
    EXPECT_EQ(o.width, 320);
    EXPECT_EQ(o.height, 200);
    EXPECT_EQ(o.bits, 15);
    EXPECT_EQ(o.mode, renderModeChrome);
    EXPECT_EQ(o.camera, 3);
    EXPECT_FALSE(o.fit);
    // 1.5, -2 and 1000 are exact as floats, so plain equality holds.
    EXPECT_EQ(o.eye[0], 1.5f);
    EXPECT_EQ(o.eye[1], -2.0f);
    EXPECT_EQ(o.eye[2], 1000.0f);
    EXPECT_EQ(o.angles[0], -90);
    EXPECT_EQ(o.angles[1], 45);
    // Angles are kept as given, not brought within one turn: 720 stays 720.
    EXPECT_EQ(o.angles[2], 720);
    EXPECT_EQ(o.twoSided, 1);
    EXPECT_EQ(o.zBuffer, 1);
    EXPECT_EQ(o.threads, 7);
    EXPECT_EQ(o.firstFrame, 2.0);
    EXPECT_EQ(o.lastFrame, 8.0);
    EXPECT_EQ(o.frameStep, 0.5);
    // Both ends count: (8 - 2) / 0.5 + 1 = 13.
    EXPECT_EQ(renderFrameCount(o), 13u);
    // One fractional step is enough: frames such as 2.5 are not whole.
    EXPECT_FALSE(wholeFrames(o));
    EXPECT_STREQ(o.out, "a/f%04d.png");
    EXPECT_EQ(o.outKind, outputPng);
    EXPECT_TRUE(o.stats && o.bench && o.confineMaps);
    EXPECT_EQ(o.maxMemory, 64);
    EXPECT_FALSE(o.dumpTracks);
    // Red is the high byte: 1 << 16 | 2 << 8 | 255 = 0x0102FF.
    EXPECT_EQ(o.background, 0x0102FF);
}

TEST(RenderOptions, DefaultsAndSpecialValues)
{
    Parsed plain = parse({"scene.3ds"});
    ASSERT_EQ(plain.outcome, optionsRender);
    EXPECT_EQ(plain.options.width, 640);
    EXPECT_EQ(plain.options.height, 480);
    EXPECT_EQ(plain.options.mode, renderModeMaterials);
    EXPECT_EQ(plain.options.camera, -1);
    // 0 means no count was given; --threads itself takes 1 to 64.
    EXPECT_EQ(plain.options.threads, 0);
    // Without --frames there is still one frame to draw.
    EXPECT_EQ(renderFrameCount(plain.options), 1u);
    EXPECT_TRUE(wholeFrames(plain.options));
    EXPECT_EQ(plain.options.out, nullptr);
    // -1 marks no background given; it cannot be a colour, as those run from 0 to 0xFFFFFF.
    EXPECT_EQ(plain.options.background, -1);
    EXPECT_EQ(parse({"s.3ds", "--mode", "lights"}).options.mode, renderModeLights);

    // The last of a repeated option counts; "fit" and "auto" keep the value they stand on.
    Parsed later = parse({"--camera", "2", "--camera", "fit", "--mode", "lit", "--mode", "auto", "scene.3ds"});
    ASSERT_EQ(later.outcome, optionsRender);
    // "fit" does not leave the earlier 2 standing: the camera goes back to -1 and only the flag
    // tells it from the user camera. In the same way "auto" puts the mode back to materials, not
    // the lit asked for before.
    EXPECT_EQ(later.options.camera, -1);
    EXPECT_TRUE(later.options.fit);
    EXPECT_EQ(later.options.mode, renderModeMaterials);
    EXPECT_TRUE(later.options.autoMode);

    // A lone "-" is a scene name, not an option.
    Parsed dash = parse({"-"});
    ASSERT_EQ(dash.outcome, optionsRender);
    EXPECT_STREQ(dash.options.scene, "-");

    Parsed dump = parse({"s.3ds", "--dump-tracks", "--frame", "12.5"});
    ASSERT_EQ(dump.outcome, optionsRender);
    EXPECT_TRUE(dump.options.dumpTracks);
    // --frame sets the frame of the track dump, a separate field from the --frames range.
    EXPECT_EQ(dump.options.dumpFrame, 12.5f);

    // --out-file takes its name as it is, % and all; the later of the two wins.
    const struct {
        std::vector<const char*> args;
        const char* out;
        bool literal;
        OutputKind kind;
    } outs[] = {
        {{"s.3ds", "--out-file", "/tmp/a%d.png"}, "/tmp/a%d.png", true, outputPng},
        {{"s.3ds", "--out-file", "%5s%n.PNG"}, "%5s%n.PNG", true, outputPng},
        {{"s.3ds", "--frames", "0:9", "--out-file", "b%d.mp4"}, "b%d.mp4", true, outputMp4},
        {{"s.3ds", "--out-file", "a%d.png", "--out", "b%d.png"}, "b%d.png", false, outputPng},
        {{"s.3ds", "--out", "b%d.png", "--out-file", "a%d.png"}, "a%d.png", true, outputPng},
    };
    // Both options write the same name field, and outLiteral tells how to read it. It must follow
    // the later option both ways: --out after --out-file turns it off again. Names such as
    // "%5s%n.PNG" or a video's "b%d.mp4" pass only because a literal name is not checked as a
    // pattern.
    for (const auto& c : outs) {
        const Parsed p = parse(c.args);
        ASSERT_EQ(p.outcome, optionsRender) << c.out;
        EXPECT_STREQ(p.options.out, c.out);
        EXPECT_EQ(p.options.outLiteral, c.literal) << c.out;
        EXPECT_EQ(p.options.outKind, c.kind) << c.out;
    }

    // The whole animation: its end is known once the scene is read; a later
    // --frames takes its place.
    Parsed all = parse({"s.3ds", "--frames", "all", "--out", "f%d.png"});
    ASSERT_EQ(all.outcome, optionsRender);
    EXPECT_TRUE(all.options.allFrames);
    // "all" fixes the start at 0 and the step at 1.
    EXPECT_EQ(all.options.firstFrame, 0.0);
    EXPECT_EQ(all.options.frameStep, 1.0);
    EXPECT_FALSE(parse({"s.3ds", "--frames", "all", "--frames", "3"}).options.allFrames);

    // A video takes every frame under one name.
    Parsed movie = parse({"s.3ds", "--frames", "0:9", "--out", "a.webm", "--fps", "25"});
    ASSERT_EQ(movie.outcome, optionsRender);
    // Ten frames with no %d in the name are accepted here because the kind is a video; a .png name
    // would be refused.
    EXPECT_EQ(movie.options.outKind, outputWebm);
    EXPECT_EQ(movie.options.fps, 25.0);
}

// Arguments are read left to right, and the first help, version or bad argument settles the
// outcome. So --help hides the unknown option after it, but not one before it, and the --frames
// after --version is never found to lack its value. Neither outcome needs a scene.
TEST(RenderOptions, HelpAndVersionEndTheReading)
{
    const struct {
        std::vector<const char*> args;
        RenderOptionsOutcome outcome;
    } cases[] = {
        {{"--help"}, optionsHelp},
        {{"--help", "--sparkle"}, optionsHelp},
        {{"--size", "0x0", "--version"}, optionsRefused},
        {{"scene.3ds", "--version", "--frames"}, optionsVersion},
        {{"--sparkle", "--help"}, optionsRefused},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.args).outcome, c.outcome) << c.args[0];
}

// A refusal is a fixed message stating the rule, with the argument at fault as its detail: the
// value when a value is bad, the option itself when it is unknown or has no value. Several cases
// stand just outside a limit, such as 8193, 65, 1001 and 15. "0:10:0.000001" asks for 10 /
// 0.000001 + 1 = 10000001 frames, one too many. "1::2" fails on its form and "5:4" on its range,
// so their messages differ.
TEST(RenderOptions, RefusalsNameTheirArgument)
{
    const struct {
        std::vector<const char*> args;
        const char* message;
        const char* detail;  // null: none
    } cases[] = {
        {{}, "no scene file given (see --help)", nullptr},
        {{"--stats"}, "no scene file given (see --help)", nullptr},
        {{"a.3ds", "b.3ds"}, "more than one scene given", "b.3ds"},
        {{"s.3ds", "--sparkle"}, "unknown option", "--sparkle"},
        {{"s.3ds", "--size=64x48"}, "unknown option", "--size=64x48"},
        {{"s.3ds", "--frames"}, "option needs a value", "--frames"},
        {{"s.3ds", "--size", "640"}, "bad size (expected WxH, each 1 to 8192)", "640"},
        {{"s.3ds", "--size", "8193x1"}, "bad size (expected WxH, each 1 to 8192)", "8193x1"},
        {{"s.3ds", "--size", "2x2x2"}, "bad size (expected WxH, each 1 to 8192)", "2x2x2"},
        {{"s.3ds", "--bits", "17"}, "bad pixel format (expected 15, 16, 24 or 32)", "17"},
        {{"s.3ds", "--mode", "Lit"}, "bad mode (expected plain, materials, chrome, lit, lights or auto)", "Lit"},
        {{"s.3ds", "--background", "1,2"}, "bad background (expected R,G,B, each 0 to 255)", "1,2"},
        {{"s.3ds", "--background", "0,256,0"}, "bad background (expected R,G,B, each 0 to 255)", "0,256,0"},
        {{"s.3ds", "--camera", "32767"}, "bad camera (expected user, fit or a camera number from 0)", "32767"},
        {{"s.3ds", "--threads", "65"}, "bad thread count (expected 1 to 64)", "65"},
        {{"s.3ds", "--eye", "1,2,inf"}, "bad eye position (expected X,Y,Z)", "1,2,inf"},
        {{"s.3ds", "--angles", "1,2,3,4"}, "bad angles (expected PITCH,YAW,ROLL in whole degrees)", "1,2,3,4"},
        {{"s.3ds", "--frames", "1::2"}, "bad frames (expected A[:B[:STEP]] or all)", "1::2"},
        {{"s.3ds", "--frames", "5:4"}, "bad frames (need 0 <= A <= B <= 10000000 and STEP > 0)", "5:4"},
        {{"s.3ds", "--frames", "0:10000001"}, "bad frames (need 0 <= A <= B <= 10000000 and STEP > 0)", "0:10000001"},
        {{"s.3ds", "--frames", "0:10:0.000001"}, "too many frames (at most 10000000)", "0:10:0.000001"},
        {{"s.3ds", "--dump-tracks", "--frame", "32768"}, "bad frame (expected a number from 0 to 32767)", "32768"},
        {{"s.3ds", "--fps", "1001"}, "bad frame rate (expected a number above 0, at most 1000)", "1001"},
        {{"s.3ds", "--out", "f.bmp"},
         "unknown output kind (expected a name ending in .png, .mp4, .webm, .gif, .glb or .gltf)",
         "f.bmp"},
        {{"s.3ds", "--out", "f%5s.png"}, "bad output pattern (only one %d or %0Nd, and %%, may appear)", "f%5s.png"},
        {{"s.3ds", "--out", "f%1234d.png"},
         "bad output pattern (only one %d or %0Nd, and %%, may appear)",
         "f%1234d.png"},
        {{"s.3ds", "--out", "m%d.gif"}, "a video holds every frame: its name takes no %d", "m%d.gif"},
        {{"s.3ds", "--out", "s%d.glb"}, "an export holds the whole animation: its name takes no %d", "s%d.glb"},
        {{"s.3ds", "--scale", "0"}, "bad scale (expected metres per scene unit, above 0, at most 1000000)", "0"},
        {{"s.3ds", "--frames", "0:1", "--out", "f%%.png"}, "several frames need a %d in the output pattern", "f%%.png"},
        {{"s.3ds", "--frames", "0:1", "--out-file", "a%d.png"},
         "several frames need --out with a %d, not --out-file",
         "a%d.png"},
        {{"s.3ds", "--max-memory", "15"}, "bad memory bound (expected 16 to 1048576 MB)", "15"},
        {{"s.3ds", "--max-memory", "1048577"}, "bad memory bound (expected 16 to 1048576 MB)", "1048577"},
        {{"s.3ds", "--out-file", "a%d.bmp"},
         "unknown output kind (expected a name ending in .png, .mp4, .webm, .gif, .glb or .gltf)",
         "a%d.bmp"},
        {{"s.3ds", "--frames", "all", "--out", "f.png"}, "several frames need a %d in the output pattern", "f.png"},
        {{"s.3ds", "--frames", "ALL"}, "bad frames (expected A[:B[:STEP]] or all)", "ALL"},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.args);
        // The last argument names the case in failures, and is also the one at fault wherever a
        // detail is expected. back() must not be called on the empty list.
        const std::string what = c.args.empty() ? "(nothing)" : c.args.back();
        ASSERT_EQ(p.outcome, optionsRefused) << what;
        EXPECT_STREQ(p.refusal.message, c.message) << what;
        // A missing detail must be a null pointer, not an empty text, so that the two can be told
        // apart.
        if (c.detail)
            EXPECT_STREQ(p.refusal.detail, c.detail) << what;
        else
            EXPECT_EQ(p.refusal.detail, nullptr) << what;
    }
}

// The result is the number of %d conversions, 0 or 1, or -1 for a pattern that is refused. "%%" is
// a plain percent sign and counts as none. A width may have up to three digits, so "%123d" passes
// and "%1234d" does not. Two conversions give -1, not 2, and so does a % with nothing after it.
TEST(RenderOptions, PatternConversions)
{
    const struct {
        const char* pattern;
        int32_t conversions;
    } cases[] = {
        {"f.png", 0},       {"f%%.png", 0}, {"f%d.png", 1},   {"f%04d.png", 1}, {"%123d.png", 1},
        {"%1234d.png", -1}, {"%s.png", -1}, {"%d%d.png", -1}, {"f%.png", -1},   {"f%", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(patternConversions(c.pattern), c.conversions) << c.pattern;
}

// The usage text begins with the usage line; each option's help starts in the 27th
// column, on the option's line when there is room and on the next when there is not.
TEST(RenderOptions, UsageText)
{
    char* text = nullptr;
    size_t size = 0;
    // A memory stream's buffer and size are certain only after a flush or close, so the stream is
    // closed before they are read. The buffer is then the caller's to free, once its text has been
    // copied.
    std::FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    writeRenderUsage(out);
    std::fclose(out);
    const std::string usage(text, size);
    std::free(text);
    // rfind from position 0 can match only at the very start, which makes this a test of the
    // beginning.
    EXPECT_EQ(usage.rfind(renderUsageLine, 0), 0u);
    // back() on an empty string is undefined, so the test has to stop here.
    ASSERT_FALSE(usage.empty());
    EXPECT_EQ(usage.back(), '\n');
    // The tightest fit: two blanks and the 23 characters of the option fill 25 columns, one blank
    // follows, and the help starts in the 27th.
    EXPECT_NE(usage.find("\n  --angles PITCH,YAW,ROLL user camera angles"), std::string::npos);
    EXPECT_NE(usage.find("\n  --zbuffer               use the depth buffer\n"), std::string::npos);
    // This option runs past the 26th column, so its help goes to the next line behind 26 blanks.
    EXPECT_NE(usage.find("\n  --mode plain|materials|chrome|lit|lights|auto\n                          render mode"),
              std::string::npos);
    // Help of more than one line keeps the same column on the lines that follow.
    EXPECT_NE(usage.find("1 to 64 (default: one per core);\n                          1 draws"), std::string::npos);
}

}  // namespace
