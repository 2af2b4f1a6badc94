// The frame steps on real scenes: every scene of the corpus, read by the scene
// reader, drawn in every render mode, through the user camera and each scene
// camera, one- and two-sided, with the depth buffer, at several animation
// frames. Besides running clean under the sanitizers, each frame must leave a
// depth list that only holds drawable faces with their depth sums, far to near.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/loop.h"
#include "app/maps.h"
#include "render/evaluate.h"
#include "render/faces.h"
#include "render/render.h"
#include "render/sampled.h"
#include "render/screen.h"
#include "render/target.h"
#include "scene/reader.h"
#include "scene/scene.h"
#include "support/scene_tables.h"
#include "support/shared_scenes.h"

namespace {

// Collects the scene files it can find, then loads each one, points the renderer's globals at
// arrays owned by the test, and checks the depth list after every frame drawn. Order matters: the
// tables are reset before loading, the face arrays can only be sized once loading has set
// totalFaces, and the faces are built again after each change of camera or mode. The globals are
// shared by all the steps and are detached again at the end of a full run.
std::vector<std::string> sceneFiles()
{
    std::vector<std::string> files;
    for (const std::string& dir : {std::string(VORANTIX_SHARED_DIR) + "/scenes", std::string("/usr/share/assimp/models/3DS")}) {
        DIR* d = opendir(dir.c_str());
        // A directory that cannot be opened adds nothing, so the list may come from the other one
        // alone.
        if (!d) continue;
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && (name.ends_with(".3ds") || name.ends_with(".3DS"))) files.push_back(dir + "/" + name);
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A failed ASSERT returns from this helper only, so the caller has to ask for fatal failures
// itself to stop the run.
void checkDepthList()
{
    ASSERT_LE(visibleFaceCount, renderFaceCount);
    for (uint32_t e = 0; e < visibleFaceCount; ++e) {
        const RenderFace& f = *depthList[e].face;
        ASSERT_GE(&f, renderFaces);
        ASSERT_LT(&f, renderFaces + renderFaceCount);
        ASSERT_NE(f.drawn, 0);
        // One or two corners behind the near limit are allowed in the list; only a face with all
        // three behind must be absent.
        ASSERT_FALSE(f.corner0->behindNear && f.corner1->behindNear && f.corner2->behindNear);
        // Added unsigned so that large depths wrap instead of overflowing a signed int: three
        // depths of 1000000000 give 3000000000, which is the key -1294967296.
        const uint32_t sum = static_cast<uint32_t>(f.corner0->depth) + static_cast<uint32_t>(f.corner1->depth) +
                             static_cast<uint32_t>(f.corner2->depth);
        ASSERT_EQ(depthList[e].key, static_cast<int32_t>(sum));
        // Order is only required from three entries on; a list of two may stand either way round.
        // Equal keys pass.
        if (visibleFaceCount > 2 && e > 0) {
            ASSERT_GE(depthList[e - 1].key, depthList[e].key);
        }
    }
}

TEST(RealScenes, EveryFrameStepRunsCleanOnTheCorpus)
{
    const std::vector<std::string> files = sceneFiles();
    ASSERT_GE(files.size(), haveSharedScenes() ? 16u : 1u);
    std::vector<uint32_t> pixels(320 * 240), depths(320 * 240);
    static MapImage engine;
    for (uint32_t k = 0; k < mapPixels; ++k) engine.pixels[k] = k * 2654435761u;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        resetScene();
        reserveSceneTables();
        loadScene(file.c_str());
        ASSERT_GT(totalFaces, 0u);
        // These arrays last for one file only, so the globals must be pointed at the new ones
        // before anything is built or drawn.
        std::vector<RenderFace> faces(totalFaces);
        std::vector<DepthEntry> entries(totalFaces);
        renderFaces = faces.data();
        depthList = entries.data();
        screenMode = ScreenMode{0, 320, 240, 320 * 4, 32};
        screenCentreX = 160;
        screenCentreY = 120;
        FrameBuffer = pixels.data();
        DepthBuffer = depths.data();
        zBuffer = 1;
        if (!LightTable) buildLightTable();
        engineReflectionMap = &engine;
        // Index -1 is the user camera, so a scene without cameras still gets one pass.
        for (int32_t camera = -1; camera < cameraCount; ++camera) {
            cameraIndex = camera;
            viewState.position[0] = viewState.position[1] = 0.0f;
            viewState.position[2] = -420.0f;
            viewState.pitch = viewState.yaw = viewState.roll = 0;
            for (int32_t mode = 0; mode < 4; ++mode) {
                RenderMode = mode;
                // Modes 1 and 3 run two-sided, 0 and 2 one-sided.
                twoSided = mode % 2;
                buildRenderFaces();
                ASSERT_EQ(renderFaceCount, totalFaces);
                for (float frame : {0.0f, 7.5f, 31.0f, static_cast<float>(endFrame > 0 ? endFrame : 0)}) {
                    currentFrame = frame;
                    // Depths left by the frame before would hide faces of this one.
                    std::fill(depths.begin(), depths.end(), depthClearValue);
                    drawFrame();
                    finishFrame();
                    SCOPED_TRACE(::testing::Message() << "camera " << camera << ", mode " << mode << ", frame " << frame);
                    checkDepthList();
                    if (::testing::Test::HasFatalFailure()) return;
                }
            }
        }
    }
    renderFaces = nullptr;
    depthList = nullptr;
    FrameBuffer = DepthBuffer = nullptr;
    engineReflectionMap = nullptr;
    zBuffer = 0;
    resetScene();
    reserveSceneTables();
    // Stands last so that the scenes that were found have been run by then.
    SKIP_WITHOUT_SHARED_SCENES();
}

}  // namespace
