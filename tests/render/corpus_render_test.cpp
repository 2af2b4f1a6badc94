// Whole-pipeline run over the real scenes: every scene of the shared corpus and of
// the assimp test models is loaded, prepared as the offline renderer does, and
// drawn at every animation frame from 0 to its last one, from the user camera and
// from each of its cameras, in each render mode. Under the sanitizers this shows
// that no real scene faults anywhere in evaluation, culling, clipping or filling,
// and each camera must show something in at least one frame.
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

struct CorpusCase {
    std::string path;
    std::string name;  // the gtest name: the file name with every non-alphanumeric dropped
    int32_t mode;
};

const char* const modeNames[] = {"Plain", "Materials", "Chrome", "Lit"};

// Views that show nothing in any frame, each with its reason.
struct BlackView {
    const char* scene;  // file name
    int32_t camera;     // -1: the user camera
    int32_t mode;       // -1: every mode
};

const BlackView blackViews[] = {
    // The only material has a diffuse colour of 0, 0, 0 and no texture map (just a
    // specular map, which the reader drops), so its faces are flat black until an
    // environment is added in Chrome and Lit.
    {"cube_with_specular_texture.3DS", -1, renderModePlain},
    {"cube_with_specular_texture.3DS", -1, renderModeMaterials},
    // No face lies in the user camera's view from its start position (0, 0, -420):
    // the scene is built far from the origin and shows only from its own cameras, or
    // from a user camera pulled back to about (0, 0, -50000).
    {"jml_d4r-dnbscene5.3ds", -1, -1},
};

bool allowedBlack(const std::string& file, int32_t camera, int32_t mode)
{
    for (const BlackView& b : blackViews)
        if (file == b.scene && camera == b.camera && (b.mode < 0 || b.mode == mode)) return true;
    return false;
}

bool hasSceneExtension(const fs::path& p)
{
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".3ds";
}

std::vector<CorpusCase> corpusCases()
{
    std::vector<std::string> paths;
    const fs::path roots[] = {fs::path(VORANTIX_SHARED_DIR) / "scenes", "/usr/share/assimp/models/3DS"};
    for (const fs::path& root : roots) {
        std::error_code error;
        if (!fs::is_directory(root, error)) continue;
        for (fs::recursive_directory_iterator it(root, error), end; it != end && !error; it.increment(error))
            if (it->is_regular_file() && hasSceneExtension(it->path())) paths.push_back(it->path().string());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<CorpusCase> cases;
    for (const std::string& path : paths) {
        std::string name;
        for (char c : fs::path(path).filename().string())
            if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        for (int32_t mode = renderModePlain; mode <= renderModeLit; ++mode)
            cases.push_back({path, name, mode});
    }
    return cases;
}

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const CorpusCase& c, std::ostream* out)
{
    *out << c.path << " in " << modeNames[c.mode] << " mode";
}

class CorpusRender : public ::testing::TestWithParam<CorpusCase> {};

// The offline renderer's preparation at 160 x 120 in 32 bits, with the depth
// buffer in Lit mode so that both depth paths of the fillers run.
void prepare(const CorpusCase& c)
{
    releaseScene();
    screenMode = ScreenMode{0, 160, 120, 160 * 4, 32};
    twoSided = c.mode == renderModeChrome;
    zBuffer = c.mode == renderModeLit;
    testing::internal::CaptureStdout();
    loadScene(c.path.c_str());
    prepareResourcesHeadless();
    RenderMode = c.mode;
    buildRenderFaces();
    testing::internal::GetCapturedStdout();
}

TEST_P(CorpusRender, EveryFrameFromEveryCamera)
{
    const CorpusCase& c = GetParam();
    prepare(c);
    const std::string file = fs::path(c.path).filename().string();
    std::vector<uint32_t> display(static_cast<size_t>(screenMode.width) * screenMode.height);
    const int32_t lastFrame = std::max<int32_t>(endFrame, 0);

    for (int32_t camera = -1; camera < cameraCount; ++camera) {
        cameraIndex = camera;
        resetUserCamera();
        bool shown = false;
        for (int32_t frame = 0; frame <= lastFrame; ++frame) {
            currentFrame.store(static_cast<float>(frame));
            drawFrame();
            presentToMemory(reinterpret_cast<uint8_t*>(display.data()));
            finishFrame();
            shown = shown || std::any_of(display.begin(), display.end(), [](uint32_t p) { return p != 0; });
        }
        if (!allowedBlack(file, camera, c.mode)) {
            EXPECT_TRUE(shown) << file << ": every frame 0 to " << lastFrame << " is black from "
                               << (camera < 0 ? std::string("the user camera") : "camera " + std::to_string(camera))
                               << " in " << modeNames[c.mode] << " mode";
        }
    }
    releasePixelBuffers();
}

INSTANTIATE_TEST_SUITE_P(Scenes, CorpusRender, ::testing::ValuesIn(corpusCases()),
                         [](const ::testing::TestParamInfo<CorpusCase>& info) {
                             return info.param.name + "_" + modeNames[info.param.mode];
                         });

}  // namespace
