// The renderer's output kinds by extension, and the player's screenshot names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/movie.h"
#include "app/screenshot.h"
#include "image/map_fixtures.h"

namespace {

// The kind comes from the last extension of the last path component, in either case:
// "a/b.c/anim.mp4" is an mp4, while "dir.mp4/x" has no extension at all. A name that is nothing
// but ".mp4" still counts.
TEST(OutputKind, ByExtension)
{
    const struct {
        const char* path;
        OutputKind kind;
    } cases[] = {
        {"f%03d.png", outputPng},      {"SHOT.PNG", outputPng},      {"a/b.c/anim.mp4", outputMp4},
        {"x.webm", outputWebm},        {"x.GIF", outputGif},         {"x.jpg", outputUnknown},
        {"x", outputUnknown},          {"dir.mp4/x", outputUnknown}, {"x.png.txt", outputUnknown},
        {".mp4", outputMp4},           {"scene.glb", outputGlb},     {"a/Scene.GLTF", outputGltf},
        {"x.gltf.bin", outputUnknown},
    };
    for (const auto& c : cases) EXPECT_EQ(outputKind(c.path), c.kind) << c.path;
    EXPECT_TRUE(isMovie(outputGif));
    EXPECT_FALSE(isMovie(outputPng));
    EXPECT_FALSE(isMovie(outputGlb));
    EXPECT_TRUE(isExport(outputGltf));
    EXPECT_FALSE(isExport(outputMp4));
}

TEST(ScreenshotName, TheFirstFreeNumber)
{
    TempDir dir;
    // nextScreenshotName is given no directory, so the test has to work inside an empty one.
    ScopedDirectory inside(dir.path);
    char name[32];
    EXPECT_EQ(nextScreenshotName(1, name, sizeof name), 1);
    EXPECT_STREQ(name, "vorantix-0001.png");
    writeText(dir / "vorantix-0001.png", "");
    writeText(dir / "vorantix-0002.png", "");
    writeText(dir / "vorantix-0004.png", "");
    // With 1, 2 and 4 taken, a search from 1 stops in the gap at 3; the search from 4 goes up to
    // 5.
    EXPECT_EQ(nextScreenshotName(1, name, sizeof name), 3);
    EXPECT_EQ(nextScreenshotName(4, name, sizeof name), 5);
    EXPECT_STREQ(name, "vorantix-0005.png");
    EXPECT_EQ(nextScreenshotName(0, name, sizeof name), 3);
    EXPECT_EQ(nextScreenshotName(9999, name, sizeof name), 9999);
    writeText(dir / "vorantix-9999.png", "");
    // 9999 is the last number: once taken the result is 0, with no turning back to the free 3.
    EXPECT_EQ(nextScreenshotName(9999, name, sizeof name), 0);
}

}  // namespace
