// Reading another scene while the player plays: a new scene with its maps found
// beside it, a reload that keeps the view, a refused file that keeps the scene
// shown, and the next and previous .3ds of a folder. Run under LeakSanitizer, the
// switches back and forth also show that nothing a scene took stays behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/fit.h"
#include "app/input.h"
#include "app/loop.h"
#include "app/scenes.h"
#include "app/settings.h"
#include "app/startup.h"
#include "image/image.h"
#include "render/faces.h"
#include "render/render.h"
#include "render/sampled.h"
#include "render/screen.h"
#include "render/target.h"
#include "scene/reader.h"
#include "scene/scene.h"

namespace fs = std::filesystem;

namespace {

struct SceneFolder {
    fs::path dir;
    SceneFolder()
    {
        char pattern[] = "/tmp/vorantix-scenes-XXXXXX";
        dir = mkdtemp(pattern);
        const fs::path source = VORANTIX_SOURCE_DIR;
        for (const auto& entry : fs::directory_iterator(source / "demo")) fs::copy(entry.path(), dir);
        fs::copy(source / "tests/golden/scenes/depth.3ds", dir / "b-depth.3ds");
        fs::copy(source / "tests/golden/scenes/texture.3ds", dir / "C-TEXTURE.3DS");
        std::ofstream(dir / "notes.txt") << "not a scene";
        std::ofstream(dir / "broken.3ds") << "not a scene either";
    }
    ~SceneFolder() { fs::remove_all(dir); }
    std::string operator/(const char* name) const { return (dir / name).string(); }
};

// The player's start-up, headless, on the scene at `path`.
void startWith(const std::string& path)
{
    chosenSettings.screen = ScreenMode{0x10D, 320, 200, 640, 15};
    chosenSettings.twoSided = 0;
    chosenSettings.zBuffer = 0;
    loadScene(path.c_str());
    rememberScenePath(path.c_str());
    setSceneDirectory(path.c_str());
    prepareResourcesHeadless(chosenSettings);
    buildRenderFaces();
    cameraIndex = -1;
}

void finish()
{
    releaseSceneResources();
    releaseScene();
    releaseResources();
    setSceneDirectory(nullptr);
}

uint32_t facesOf(const std::string& path)
{
    loadScene(path.c_str());
    const uint32_t faces = totalFaces;
    releaseScene();
    return faces;
}

int loadedTextures()
{
    int loaded = 0;
    for (int32_t m = 0; m < materialCount; ++m) loaded += materials[m].textureMap != nullptr;
    return loaded;
}

TEST(SwitchScene, NewSceneReloadAndRefusal)
{
    const SceneFolder folder;
    const std::string demo = folder / "demo.3ds", depth = folder / "b-depth.3ds";
    const uint32_t demoFaces = facesOf(demo), depthFaces = facesOf(depth);
    ASSERT_NE(demoFaces, depthFaces);

    startWith(depth);
    EXPECT_EQ(totalFaces, depthFaces);
    // The demo from outside its folder: its maps are found beside it.
    ASSERT_TRUE(switchScene(demo.c_str(), false, false));
    EXPECT_EQ(std::string(scenePath), demo);
    EXPECT_EQ(totalFaces, demoFaces);
    EXPECT_GT(loadedTextures(), 0);
    EXPECT_EQ(sceneProblem[0], 0);
    EXPECT_EQ(viewState.position[2], -420.0f);  // the start view
    EXPECT_EQ(currentFrame.load(), 0.0f);
    drawFrame(chosenSettings);

    // A reload keeps the user camera, the frame and the selected camera.
    viewState.yaw.store(33);
    viewState.position[0] = 12.5f;
    currentFrame.store(40.0f);
    cameraIndex = cameraCount - 1;
    ASSERT_GT(cameraCount, 0);
    ASSERT_TRUE(switchScene(scenePath, true, false));
    EXPECT_EQ(viewState.yaw.load(), 33);
    EXPECT_EQ(viewState.position[0], 12.5f);
    EXPECT_EQ(currentFrame.load(), 40.0f);
    EXPECT_EQ(cameraIndex, cameraCount - 1);
    drawFrame(chosenSettings);

    // Files that are refused leave the demo playing and say why.
    struct Refused {
        std::string path;
        const char* reason;
    };
    const Refused refused[] = {
        {folder / "broken.3ds", "not a 3D Studio scene (a .3ds file starts with MM)"},
        {folder / "missing.3ds", "cannot open the file"},
        {folder.dir.string(), "not a 3D Studio scene (a .3ds file starts with MM)"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.path);
        EXPECT_FALSE(switchScene(r.path.c_str(), false, false));
        EXPECT_EQ(std::string(sceneProblem), r.path + ": " + r.reason);
        EXPECT_EQ(std::string(scenePath), demo);
        EXPECT_EQ(totalFaces, demoFaces);
        EXPECT_EQ(cameraIndex, cameraCount - 1);
        drawFrame(chosenSettings);
    }

    // Back to a scene without cameras: the selected camera goes back to the user's,
    // and with `fitted` the new scene gets the fit view.
    ASSERT_TRUE(switchScene(depth.c_str(), true, false));
    EXPECT_EQ(cameraIndex, -1);
    ASSERT_TRUE(switchScene(demo.c_str(), false, true));
    const int32_t pitch = viewState.pitch.load(), yaw = viewState.yaw.load();
    const float z = viewState.position[2];
    EXPECT_NE(z, -420.0f);
    fitUserCamera();  // the same view again
    EXPECT_EQ(viewState.pitch.load(), pitch);
    EXPECT_EQ(viewState.yaw.load(), yaw);
    EXPECT_EQ(viewState.position[2], z);
    drawFrame(chosenSettings);
    finish();
}

TEST(NeighbourScene, NextAndPreviousInTheFolder)
{
    const SceneFolder folder;
    struct Case {
        const char* from;
        int32_t step;
        const char* to;  // "" for none
    };
    // By name in byte order: C-TEXTURE.3DS, b-depth.3ds, broken.3ds, demo.3ds.
    const Case cases[] = {
        {"demo.3ds", 1, "C-TEXTURE.3DS"},    {"demo.3ds", -1, "broken.3ds"},   {"C-TEXTURE.3DS", -1, "demo.3ds"},
        {"C-TEXTURE.3DS", 1, "b-depth.3ds"}, {"b-depth.3ds", 1, "broken.3ds"}, {"gone.3ds", 1, "C-TEXTURE.3DS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.step);
        char next[scenePathCapacity];
        ASSERT_TRUE(neighbourScene((folder / c.from).c_str(), c.step, next, sizeof next));
        EXPECT_EQ(std::string(next), folder / c.to);
    }
    // A name without a folder is looked for in the current directory.
    char next[scenePathCapacity];
    const fs::path here = fs::current_path();
    fs::current_path(folder.dir);
    EXPECT_TRUE(neighbourScene("demo.3ds", 1, next, sizeof next));
    EXPECT_STREQ(next, "C-TEXTURE.3DS");
    fs::current_path(here);
    // A folder with no other scene, and one that cannot be read.
    const fs::path lonely = folder.dir / "lonely";
    fs::create_directory(lonely);
    std::ofstream(lonely / "only.3ds") << "MM";
    EXPECT_FALSE(neighbourScene((lonely / "only.3ds").c_str(), 1, next, sizeof next));
    EXPECT_FALSE(neighbourScene("/nonexistent-folder/a.3ds", 1, next, sizeof next));
}

}  // namespace
