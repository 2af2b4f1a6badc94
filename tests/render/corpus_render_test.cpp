// Whole-pipeline run over the real scenes: every scene of the shared corpus and of
// the assimp test models is loaded, prepared as the offline renderer does, and
// drawn at every animation frame from 0 to its last one (then at a fraction of a
// frame and at frame 31, past the end of short scenes), from the user camera and
// from each of its cameras, in each render mode: once with the offline renderer's
// options for the mode, once with the depth buffer and two-sided faces in every
// other mode. Under the sanitizers this shows that no real scene faults anywhere in
// evaluation, culling, clipping or filling; after every frame the depth list must
// hold only drawable faces with their depth sums, far to near; and with the offline
// renderer's options each camera must show something in at least one frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/loop.h"
#include "app/startup.h"
#include "render/faces.h"
#include "render/project.h"
#include "render/render.h"
#include "render/screen.h"
#include "render/state.h"
#include "render/target.h"
#include "scene/reader.h"
#include "scene/scene.h"
#include "support/files.h"
#include "video/present.h"

namespace {

namespace fs = std::filesystem;

struct CorpusCase {
    std::string path;
    std::string name;  // the gtest name: the file name with every non-alphanumeric dropped
    int32_t mode;
};

const char* const modeNames[] = {"Plain", "Materials", "Chrome", "Lit", "Lights"};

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

std::vector<CorpusCase> corpusCases()
{
    std::vector<CorpusCase> cases;
    for (const RealScene& scene : realScenes()) {
        std::string name;
        for (char c : scene.path.filename().string())
            if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        for (int32_t mode = renderModePlain; mode <= renderModeLights; ++mode)
            cases.push_back({scene.path.string(), name, mode});
    }
    return cases;
}

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const CorpusCase& c, std::ostream* out)
{
    *out << c.path << " in " << modeNames[c.mode] << " mode";
}

class CorpusRender : public ::testing::TestWithParam<CorpusCase> {};

struct Options {
    int32_t twoSided, zBuffer;
};

// The offline renderer's preparation at 160 x 120 in 32 bits with the given options.
void prepare(const CorpusCase& c, const Options& options)
{
    releaseScene();
    frameSettings.screen = ScreenMode{0, 160, 120, 160 * 4, 32};
    frameSettings.twoSided = options.twoSided;
    frameSettings.zBuffer = options.zBuffer;
    testing::internal::CaptureStdout();
    loadScene(c.path.c_str());
    prepareResourcesHeadless(frameSettings);
    frameSettings.mode = c.mode;
    buildRenderFaces();
    testing::internal::GetCapturedStdout();
}

// The depth list after a frame: drawable faces of the face list, each keyed by the sum
// of its corner depths, far to near once sorted.
void checkDepthList()
{
    ASSERT_LE(visibleFaceCount, renderFaceCount);
    for (uint32_t e = 0; e < visibleFaceCount; ++e) {
        ASSERT_LT(depthList[e].face, renderFaceCount);
        const RenderFace& f = renderFaces[depthList[e].face];
        ASSERT_NE(f.drawn, 0);
        ASSERT_FALSE(f.corner0->behindNear && f.corner1->behindNear && f.corner2->behindNear);
        const uint32_t sum = static_cast<uint32_t>(f.corner0->depth) + static_cast<uint32_t>(f.corner1->depth) +
                             static_cast<uint32_t>(f.corner2->depth);
        ASSERT_EQ(depthList[e].key, static_cast<int32_t>(sum));
        if (visibleFaceCount > 2 && e > 0) {
            ASSERT_GE(depthList[e - 1].key, depthList[e].key);
        }
    }
}

TEST_P(CorpusRender, EveryFrameFromEveryCamera)
{
    const CorpusCase& c = GetParam();
    const std::string file = fs::path(c.path).filename().string();
    // The offline renderer's options for the mode (two-sided in Chrome, the depth buffer
    // in Lit), then the depth buffer always and two-sided in Materials and Lit.
    const Options optionSets[] = {
        {c.mode == renderModeChrome, c.mode == renderModeLit},
        {c.mode % 2, 1},
    };
    for (const Options& options : optionSets) {
        SCOPED_TRACE(::testing::Message() << "two-sided " << options.twoSided << ", depth buffer " << options.zBuffer);
        prepare(c, options);
        ASSERT_EQ(renderFaceCount, totalFaces);
        std::vector<uint32_t> display(static_cast<size_t>(frameSettings.screen.width) * frameSettings.screen.height);
        const int32_t lastFrame = std::max<int32_t>(endFrame, 0);
        std::vector<float> frames;
        for (int32_t frame = 0; frame <= lastFrame; ++frame) frames.push_back(static_cast<float>(frame));
        frames.push_back(7.5f);
        frames.push_back(31.0f);

        for (int32_t camera = -1; camera < cameraCount; ++camera) {
            cameraIndex = camera;
            resetUserCamera();
            bool shown = false;
            for (float frame : frames) {
                currentFrame.store(frame);
                drawFrame(frameSettings);
                presentToMemory(reinterpret_cast<uint8_t*>(display.data()));
                finishFrame();
                SCOPED_TRACE(::testing::Message() << "camera " << camera << ", frame " << frame);
                checkDepthList();
                if (::testing::Test::HasFatalFailure()) return;
                shown = shown || std::any_of(display.begin(), display.end(), [](uint32_t p) { return p != 0; });
            }
            if (&options == &optionSets[0] && !allowedBlack(file, camera, c.mode)) {
                EXPECT_TRUE(shown) << file << ": every frame is black from "
                                   << (camera < 0 ? std::string("the user camera") : "camera " + std::to_string(camera))
                                   << " in " << modeNames[c.mode] << " mode";
            }
        }
        releaseResources();
    }
    releaseScene();
}

INSTANTIATE_TEST_SUITE_P(Scenes, CorpusRender, ::testing::ValuesIn(corpusCases()),
                         [](const ::testing::TestParamInfo<CorpusCase>& test) {
                             return test.param.name + "_" + modeNames[test.param.mode];
                         });

}  // namespace
