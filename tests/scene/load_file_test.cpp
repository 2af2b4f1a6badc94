// loadScene on files: the messages, and status 1 for a file it cannot use.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "scene_files.h"

static std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs loadScene(path) in a child process whose standard output goes to a file; returns
// what it printed. The child must end with status 1.
static std::string printedByFailingLoad(const char* path)
{
    std::string out = writeTempFile({}, "printed.txt");
    EXPECT_EXIT(
        {
            if (!std::freopen(out.c_str(), "w", stdout))
                std::_Exit(3);
            loadScene(path);
            std::_Exit(2);
        },
        testing::ExitedWithCode(1), "");
    return readText(out);
}

TEST(LoadSceneFile, UnusableFilesEndTheProgramWithStatus1)
{
    const std::string notOpened =
        "\n\n\n\nCouldn't open any fucking file\n\nvorantix filename.3ds\n";
    const std::string notScene = "\n\n\n\nYou should enter a 3ds-file\n";
    std::string missing = writeTempFile({}, "x") + ".missing";
    std::string empty = writeTempFile({}, "empty.3ds");
    std::string foreign = writeTempFile(raw({'P', 'K', 3, 4}), "foreign.3ds");
    std::string folder = std::filesystem::path(empty).parent_path().string();

    struct Case {
        const char* what;
        const char* path;
        const std::string& printed;
    };
    const Case cases[] = {
        {"no name", nullptr, notOpened},
        {"a file that does not exist", missing.c_str(), notOpened},
        {"an empty file", empty.c_str(), notScene},
        {"not a scene file", foreign.c_str(), notScene},
        {"a folder", folder.c_str(), notScene},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printedByFailingLoad(c.path), c.printed) << c.what;
}

TEST(LoadSceneFile, ReadsASceneFile)
{
    std::string path = writeTempFile(sceneFile({materialBlock("m", {}), meshObject("box", {
                                                    vertexList({1, 2, 3})})}),
                                     "box.3ds");
    releaseScene();
    testing::internal::CaptureStdout();
    loadScene(path.c_str());
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n\n\n    Reading Material block: m\nReading Object Block(0) box\n");
    EXPECT_EQ(objectCount, 1);
    EXPECT_EQ(materialCount, 1);
    EXPECT_EQ(totalVertices, 1u);
}
