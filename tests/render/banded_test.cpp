// Banded drawing on worker threads against the single-threaded path: every
// real scene (the bundled demo, the shared corpus and the assimp models) in
// each render mode, with and without the depth buffer and two-sided faces, in
// the four pixel formats, at sizes that include odd heights and bands only a
// row or two high, from the user camera and a scene camera. The frame buffer,
// the depth buffer and the presented bytes must be the same, byte for byte,
// on 2, 3, 7 and all cores' threads as on one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/loop.h"
#include "app/startup.h"
#include "platform/platform.h"
#include "render/evaluate.h"
#include "render/faces.h"
#include "render/render.h"
#include "render/screen.h"
#include "render/target.h"
#include "scene/reader.h"
#include "scene/scene.h"
#include "video/present.h"

namespace {

namespace fs = std::filesystem;

struct SceneCase {
    std::string path;
    std::string name;  // the gtest name: the file name with every non-alphanumeric dropped
};

void PrintTo(const SceneCase& c, std::ostream* out)
{
    *out << c.path;
}

bool hasSceneExtension(const fs::path& p)
{
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".3ds";
}

std::vector<SceneCase> sceneCases()
{
    std::vector<std::string> paths{std::string(VORANTIX_SOURCE_DIR) + "/demo/demo.3ds"};
    const fs::path roots[] = {fs::path(VORANTIX_SHARED_DIR) / "scenes", "/usr/share/assimp/models/3DS"};
    for (const fs::path& root : roots) {
        std::error_code error;
        if (!fs::is_directory(root, error)) continue;
        std::vector<std::string> found;
        for (fs::recursive_directory_iterator it(root, error), end; it != end && !error; it.increment(error))
            if (it->is_regular_file() && hasSceneExtension(it->path())) found.push_back(it->path().string());
        std::sort(found.begin(), found.end());
        paths.insert(paths.end(), found.begin(), found.end());
    }
    std::vector<SceneCase> cases;
    for (const std::string& path : paths) {
        std::string name;
        for (char c : fs::path(path).filename().string())
            if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        cases.push_back({path, name});
    }
    return cases;
}

// Screen sizes and formats: a common one, odd widths and heights, and heights
// that leave 7 or more threads bands of one or two rows, or none.
struct View {
    int32_t width, height, bits;
};
const View views[] = {{320, 240, 32}, {97, 61, 15}, {203, 33, 24}, {160, 5, 16}};

int32_t bytesPerPixel(int32_t bits)
{
    return bits == 15 || bits == 16 ? 2 : bits / 8;
}

// What one frame leaves: the buffers before presentation and the presented bytes.
struct Picture {
    std::vector<uint32_t> frame, depth;
    std::vector<uint8_t> display;
};

// Presentation leaves the last pixels of a screen whose pixel count is not a
// whole number of its groups (pairs, eights) as they were, so each picture
// starts from a cleared frame buffer rather than from what the one before left.
Picture drawPicture()
{
    Picture p;
    const size_t pixels = static_cast<size_t>(screenMode.width) * screenMode.height;
    clearFrameBuffer();
    drawFrame();
    p.frame.assign(FrameBuffer, FrameBuffer + pixels);
    if (DepthBuffer) p.depth.assign(DepthBuffer, DepthBuffer + pixels);
    p.display.assign(static_cast<size_t>(screenMode.bytesPerLine) * screenMode.height, 0);
    presentToMemory(p.display.data());
    finishFrame();
    return p;
}

void prepare(const SceneCase& c, const View& v, int32_t depth, int32_t sided)
{
    releaseScene();
    screenMode = ScreenMode{0, v.width, v.height, v.width * bytesPerPixel(v.bits), v.bits};
    twoSided = sided;
    zBuffer = depth;
    testing::internal::CaptureStdout();
    loadScene(c.path.c_str());
    prepareResourcesHeadless();
    testing::internal::GetCapturedStdout();
}

// Every mode, from the user camera at the first frame and from the first scene
// camera midway, on the worker count in force.
std::vector<Picture> drawEveryMode()
{
    const int32_t shots = cameraCount > 0 ? 2 : 1;
    const float midFrame = static_cast<float>(std::max<int32_t>(endFrame, 0) / 2);
    std::vector<Picture> pictures;
    for (int32_t mode = renderModePlain; mode <= renderModeLit; ++mode) {
        RenderMode = mode;
        buildRenderFaces();
        for (int32_t shot = 0; shot < shots; ++shot) {
            cameraIndex = shot - 1;
            resetUserCamera();
            currentFrame.store(shot == 0 ? 0.0f : midFrame);
            pictures.push_back(drawPicture());
        }
    }
    return pictures;
}

class BandedDrawing : public ::testing::TestWithParam<SceneCase> {};

TEST_P(BandedDrawing, SameBytesOnEveryThreadCount)
{
    const SceneCase& c = GetParam();
    if (!fs::exists(c.path)) GTEST_SKIP() << "missing " << c.path;
    const int32_t threadCounts[] = {2, 3, 7, std::min(platformCoreCount(), maxWorkers)};
    for (const View& v : views) {
        for (int32_t option = 0; option < 4; ++option) {
            const int32_t depth = option & 1, sided = option >> 1;
            prepare(c, v, depth, sided);
            platformStartWorkers(1);
            const std::vector<Picture> reference = drawEveryMode();
            for (int32_t threads : threadCounts) {
                platformStartWorkers(threads);
                const std::vector<Picture> pictures = drawEveryMode();
                ASSERT_EQ(pictures.size(), reference.size());
                for (size_t k = 0; k < pictures.size(); ++k) {
                    SCOPED_TRACE(::testing::Message() << v.width << "x" << v.height << ", " << v.bits
                                                      << " bits, picture " << k << (depth ? ", depth buffer" : "")
                                                      << (sided ? ", two-sided" : "") << ", " << threads << " threads");
                    EXPECT_TRUE(pictures[k].frame == reference[k].frame);
                    EXPECT_TRUE(pictures[k].depth == reference[k].depth);
                    EXPECT_TRUE(pictures[k].display == reference[k].display);
                }
            }
            releaseResources();
        }
    }
    platformStartWorkers(1);
    releaseScene();
}

INSTANTIATE_TEST_SUITE_P(Scenes, BandedDrawing, ::testing::ValuesIn(sceneCases()),
                         [](const ::testing::TestParamInfo<SceneCase>& info) { return info.param.name; });

}  // namespace
