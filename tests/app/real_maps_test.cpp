// Real scenes with the maps their productions ship: every map the scene names
// loads (the scenes name .JPG files, the productions ship .png files of the same
// stem), and the frames drawn with them differ from the frames drawn without.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/loop.h"
#include "app/maps.h"
#include "image/image.h"
#include "render/faces.h"
#include "render/project.h"
#include "render/render.h"
#include "render/sampled.h"
#include "render/screen.h"
#include "render/settings.h"
#include "render/state.h"
#include "render/target.h"
#include "scene/reader.h"
#include "scene/scene.h"

namespace {

struct RealScene {
    const char* file;
    std::vector<std::pair<std::string, std::string>> maps;  // name in the scene, file found
};

// Draws one frame of the loaded scene in Materials mode through `camera` at
// `frame` into `pixels`.
void drawOne(const RenderSettings& settings, std::vector<uint32_t>& pixels, std::vector<uint32_t>& depths,
             int32_t camera, float frame)
{
    // The lists are sized by the loaded scene's face count, so the scene must be read before this
    // is called. The renderer reaches them through global pointers, which are cleared at the end
    // because the vectors die with this call.
    std::vector<RenderFace> faces(totalFaces);
    std::vector<DepthEntry> entries(totalFaces);
    renderFaces = faces.data();
    depthList = entries.data();
    useRenderSettings(settings);
    // The faces are built anew for each picture, after the settings and lists are in place, so
    // nothing is carried over from the previous draw.
    buildRenderFaces();
    cameraIndex = camera;
    resetUserCamera();
    currentFrame = frame;
    std::fill(pixels.begin(), pixels.end(), 0u);
    // Both draws share one depth buffer; without this the second would be tested against the
    // depths of the first.
    std::fill(depths.begin(), depths.end(), depthClearValue);
    drawFrame(settings);
    finishFrame();
    renderFaces = nullptr;
    depthList = nullptr;
}

TEST(RealSceneMaps, EveryMapLoadsAndIsDrawn)
{
    const std::string folder = std::string(VORANTIX_SHARED_DIR) + "/scenes";
    struct stat info;
    // The scenes are not needed to build the tests: without their folder the test is skipped, not
    // failed.
    if (stat(folder.c_str(), &info) != 0) GTEST_SKIP() << "no " << folder;
    const RealScene scenes[] = {
        {"jml-raid-sotilas2.3ds",
         {{"SOLDIER1.JPG", "soldier1.png"}, {"SOLDIER2.JPG", "soldier2.png"}, {"HELMET.JPG", "helmet.png"}}},
        {"jml-raid-2.3ds", {{"TEXT2.JPG", "text2.png"}}},
        {"jml-final-solutions-3.3ds", {{"SOTILAS.JPG", "sotilas.png"}}},
        {"jml-final-solutions-5.3ds", {{"SOLDIER.JPG", "soldier.png"}}},
    };
    constexpr int width = 320, height = 240;
    std::vector<uint32_t> textured(width * height), flat(width * height), depths(width * height);
    // A row is 320 pixels of 4 bytes, 1280 bytes, to match the uint32_t buffers.
    RenderSettings settings = {renderModeMaterials, 0, 1, ScreenMode{0, width, height, width * 4, 32}, 0, 0, 0};
    screenCentreX = width / 2;
    screenCentreY = height / 2;
    DepthBuffer = depths.data();
    if (!LightTable) buildLightTable();
    // Search directories set elsewhere must not supply a map; the scene's own directory is set for
    // each scene below.
    searchDirectoryCount = 0;

    for (const RealScene& scene : scenes) {
        SCOPED_TRACE(scene.file);
        const std::string path = folder + "/" + scene.file;
        resetScene();
        testing::internal::CaptureStdout();
        loadScene(path.c_str());
        // The maps are named without a path, so the directory has to be set before they are
        // loaded.
        setSceneDirectory(path.c_str());
        loadMaterialMaps();
        loadEngineReflectionMap();
        const std::string printed = testing::internal::GetCapturedStdout();

        // The loader's printed progress shows which file was taken for a name, hence the capture
        // above. The text is matched to the letter, odd spelling included.
        for (const auto& [name, found] : scene.maps)
            EXPECT_NE(printed.find("Loading texture map: " + name +
                                   " ...\n     Loading suxxxesfully performed\n"
                                   "     found as " +
                                   found + "\n"),
                      std::string::npos)
                << name;
        int named = 0;
        for (int i = 0; i < materialCount; i++) {
            const Material& m = materials[i];
            if (!m.textureFile) continue;
            named++;
            EXPECT_EQ(m.hasTexture, 1) << m.textureFile;
            // ASSERT, since the pixels are read through this pointer next.
            ASSERT_NE(m.textureMap, nullptr) << m.textureFile;
            const uint32_t* p = m.textureMap->pixels;
            // The count of pixels equal to the first reaches mapPixels only when the whole map is
            // one colour, as a blank map would be.
            EXPECT_NE(std::count(p, p + mapPixels, p[0]), mapPixels) << m.textureFile << " is one colour";
        }
        // Keeps the loop above from passing on a scene where no material names a map.
        EXPECT_GT(named, 0);

        // The same frame with the maps and with the materials' textures taken away.
        const int32_t camera = cameraCount > 0 ? 0 : -1;
        // drawOne only clears the vector it is given; the renderer draws through FrameBuffer, so
        // the two must be set to the same pixels.
        FrameBuffer = textured.data();
        drawOne(settings, textured, depths, camera, 0.0f);
        std::vector<const MapImage*> kept;
        for (int i = 0; i < materialCount; i++) {
            kept.push_back(materials[i].textureMap);
            // Clearing the flag is enough to draw without the texture; the pointer to the map
            // stays set.
            materials[i].hasTexture = 0;
        }
        FrameBuffer = flat.data();
        drawOne(settings, flat, depths, camera, 0.0f);
        size_t differing = 0;
        for (size_t k = 0; k < textured.size(); k++) differing += textured[k] != flat[k];
        // One hundredth of 320x240 is 768 pixels, so at least 769 must differ.
        EXPECT_GT(differing, textured.size() / 100) << "the maps change less than 1% of the frame";

        // The maps are released while the materials that point to them still exist, that is,
        // before the scene.
        releaseMaterialMaps();
        std::free(engineReflectionMap);
        // Cleared so that no later load or draw finds the freed map.
        engineReflectionMap = nullptr;
        releaseScene();
        setSceneDirectory(nullptr);
    }
    // The buffers are vectors of this test and end with it.
    FrameBuffer = DepthBuffer = nullptr;
    settings.zBuffer = 0;
    // The renderer works from its own copy of the settings, so turning the depth buffer off has to
    // be passed on; there is no buffer behind it any more.
    useRenderSettings(settings);
}

}  // namespace
