// loadScene on files: the messages, and status 1 for a file it cannot use.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/mapped.h"
#include "scene_files.h"
#include "support/files.h"

namespace {

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs loadScene(path) in a child process whose standard output goes to a file; returns
// what it printed. The child must end with status 1.
std::string printedByFailingLoad(const char* path)
{
    std::string out = writeTempFile({}, "printed.txt");
    EXPECT_EXIT(
        {
            if (!std::freopen(out.c_str(), "w", stdout)) std::_Exit(3);
            loadScene(path);
            std::_Exit(2);
        },
        testing::ExitedWithCode(1), "");
    return readText(out);
}

}  // namespace

TEST(LoadSceneFile, UnusableFilesEndTheProgramWithStatus1)
{
    const std::string notOpened = "\n\n\n\nCouldn't open any fucking file\n\nvorantix filename.3ds\n";
    const std::string notScene = "\n\n\n\nYou should enter a 3ds-file\n";
    std::string missing = writeTempFile({}, "x") + ".missing";
    std::string empty = writeTempFile({}, "empty.3ds");
    std::string foreign = writeTempFile(raw({'P', 'K', 3, 4}), "foreign.3ds");
    std::string half = writeTempFile(raw({'M'}), "half.3ds");
    std::string folder = std::filesystem::path(empty).parent_path().string();
    // A pipe with no writer: opening it for reading would wait forever.
    std::string pipe = folder + "/pipe.3ds";
    std::filesystem::remove(pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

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
        {"half the signature", half.c_str(), notScene},
        {"a folder", folder.c_str(), notScene},
        {"a pipe", pipe.c_str(), notScene},
        {"a device", "/dev/zero", notScene},
    };
    for (const Case& c : cases) EXPECT_EQ(printedByFailingLoad(c.path), c.printed) << c.what;
    std::filesystem::remove(pipe);
}

namespace {

// A file of `size` bytes that holds only `head` and a hole: it takes no disk space, but a
// reader that reads it whole takes `size` bytes of memory and seconds.
std::string sparseFile(const Bytes& head, off_t size, const char* name)
{
    std::string path = writeTempFile(head, name);
    EXPECT_EQ(truncate(path.c_str(), size), 0);
    return path;
}

// A file read whole, or its mapping walked whole, would cost a fault for each of its
// pages: 524288 for 2 GiB. The loads below touch a few, and the child process of the
// refused load pays its own start besides.
constexpr long faultLimit = 50000;

}  // namespace

TEST(LoadSceneFile, PagesTouchedFollowTheBytesReadNotTheFileLength)
{
    const off_t twoGiB = off_t(2) << 30;
    // The signature is tested before anything else is read.
    std::string foreign = sparseFile(raw({'P', 'K', 3, 4}), twoGiB, "foreign-sparse.3ds");
    long before = pageFaults(RUSAGE_CHILDREN);
    EXPECT_EQ(printedByFailingLoad(foreign.c_str()), "\n\n\n\nYou should enter a 3ds-file\n");
    EXPECT_LT(pageFaults(RUSAGE_CHILDREN) - before, faultLimit);
    std::filesystem::remove(foreign);

    // A Main chunk claiming 2 GiB that holds nothing, and one in a file longer than any
    // chunk length can say: the walk reads a header or two.
    struct Case {
        const char* what;
        uint32_t mainLength;
        off_t fileSize;
    };
    const Case cases[] = {
        {"2 GiB", 0x80000000u, twoGiB},
        {"5 GiB", 0xFFFFFFFFu, off_t(5) << 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = sparseFile(cat({u16(0x4D4D), u32(c.mainLength)}), c.fileSize, "hole.3ds");
        releaseScene();
        testing::internal::CaptureStdout();
        const long faultsBefore = pageFaults(RUSAGE_SELF);
        loadScene(path.c_str());
        const long faults = pageFaults(RUSAGE_SELF) - faultsBefore;
        testing::internal::GetCapturedStdout();
        EXPECT_LT(faults, faultLimit);
        EXPECT_EQ(objectCount, 0);
        std::filesystem::remove(path);
    }
}

TEST(LoadSceneFile, ReadsASceneFile)
{
    std::string path =
        writeTempFile(sceneFile({materialBlock("m", {}), meshObject("box", {vertexList({1, 2, 3})})}), "box.3ds");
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

// A file that shrinks while it is mapped and walked: the walk ends with a result
// that says so, never with a bus error, and the scene is left empty.
TEST(LoadSceneFile, AFileCutShortUnderTheReaderIsReported)
{
    std::vector<float> xyz(3 * 4000, 1.0f);
    Bytes vertices = cat({u16(0x4110), u32(uint32_t(6 + 2 + xyz.size() * 4)), u16(4000)});
    for (float v : xyz) vertices = cat({vertices, f32(v)});
    const Bytes scene = sceneFile({meshObject("big", {vertices})});
    ASSERT_GT(scene.size(), size_t(3 * 4096));
    const std::string path = writeTempFile(scene, "shrinking.3ds");

    struct Case {
        const char* what;
        off_t cutTo;
        SceneRead read;
    };
    const Case cases[] = {
        {"left whole", off_t(scene.size()), sceneRead},
        {"cut to its first page", 4096, sceneCutShort},
        {"cut to nothing", 0, sceneCutShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeTempFile(scene, "shrinking.3ds");
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        MappedFile file;
        ASSERT_TRUE(mapFile(fd, file));
        ASSERT_EQ(ftruncate(fd, c.cutTo), 0);
        close(fd);
        releaseScene();
        testing::internal::CaptureStdout();
        EXPECT_EQ(loadSceneFromMapping(file.data, file.size), c.read);
        testing::internal::GetCapturedStdout();
        unmapFile(file);
        EXPECT_EQ(objectCount, c.read == sceneRead ? 1 : 0);
    }
    releaseScene();
    std::filesystem::remove(path);
}
