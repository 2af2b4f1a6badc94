// Banded drawing on worker threads against the single-threaded path: every
// real scene (the bundled demo, the shared corpus and the assimp models) in
// each render mode, with and without the depth buffer and two-sided faces, in
// the four pixel formats, at sizes that include odd heights and bands only a
// row or two high, from the user camera and a scene camera. The frame buffer,
// the depth buffer and the presented bytes must be the same, byte for byte,
// on 2, 3, 7 and all cores' threads as on one. The projection on worker
// threads leaves every per-frame vertex record as one thread does, in both
// rounding modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cfenv>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/loop.h"
#include "app/startup.h"
#include "math/rounding.h"
#include "math/vecmath.h"
#include "platform/platform.h"
#include "render/faces.h"
#include "render/project.h"
#include "render/render.h"
#include "render/screen.h"
#include "render/state.h"
#include "render/target.h"
#include "render/view.h"
#include "scene/animate.h"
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

// What one frame leaves: the buffers before presentation, the presented bytes
// and the frame buffer after presentation.
struct Picture {
    std::vector<uint32_t> frame, depth;
    std::vector<uint8_t> display;
    std::vector<uint32_t> after;
};

// Presentation leaves the last pixels of a screen whose pixel count is not a
// whole number of its groups (pairs, eights) as they were, so each picture
// starts from a cleared frame buffer rather than from what the one before left.
// Presented while drawing, the frame buffer is already cleared when drawFrame
// returns: only the presented bytes and what is left after tell then.
Picture drawPicture(bool whileDrawing = false)
{
    Picture p;
    const size_t pixels = static_cast<size_t>(frameSettings.screen.width) * frameSettings.screen.height;
    clearFrameBuffer();
    frameSettings.threads = platformStartedWorkers();  // every started worker, none chosen away
    p.display.assign(static_cast<size_t>(frameSettings.screen.bytesPerLine) * frameSettings.screen.height, 0);
    if (whileDrawing) presentWhileDrawing(p.display.data(), frameSettings.screen);
    drawFrame(frameSettings);
    if (!whileDrawing) p.frame.assign(FrameBuffer, FrameBuffer + pixels);
    if (DepthBuffer) p.depth.assign(DepthBuffer, DepthBuffer + pixels);
    presentToMemory(p.display.data());
    p.after.assign(FrameBuffer, FrameBuffer + pixels);
    finishFrame();
    return p;
}

void prepare(const SceneCase& c, const View& v, int32_t depth, int32_t sided)
{
    releaseScene();
    frameSettings.screen = ScreenMode{0, v.width, v.height, v.width * bytesPerPixel(v.bits), v.bits};
    frameSettings.twoSided = sided;
    frameSettings.zBuffer = depth;
    testing::internal::CaptureStdout();
    loadScene(c.path.c_str());
    prepareResourcesHeadless(frameSettings);
    testing::internal::GetCapturedStdout();
}

// Every mode, from the user camera at the first frame and from the first scene
// camera midway, on the worker count in force.
std::vector<Picture> drawEveryMode(bool whileDrawing = false)
{
    const int32_t shots = cameraCount > 0 ? 2 : 1;
    const float midFrame = static_cast<float>(std::max<int32_t>(endFrame, 0) / 2);
    std::vector<Picture> pictures;
    for (int32_t mode = renderModePlain; mode <= renderModeLights; ++mode) {
        frameSettings.mode = mode;
        buildRenderFaces();
        for (int32_t shot = 0; shot < shots; ++shot) {
            cameraIndex = shot - 1;
            resetUserCamera();
            currentFrame.store(shot == 0 ? 0.0f : midFrame);
            pictures.push_back(drawPicture(whileDrawing));
        }
    }
    return pictures;
}

class BandedDrawing : public ::testing::TestWithParam<SceneCase> {};

TEST_P(BandedDrawing, SameBytesOnEveryThreadCount)
{
    const SceneCase& c = GetParam();
    if (!fs::exists(c.path)) GTEST_SKIP() << "missing " << c.path;
    // Presented after drawing on 2 and 7 threads, and while drawing on 3 and all.
    const int32_t threadCounts[] = {2, 3, 7, std::min(platformCoreCount(), maxWorkers)};
    for (const View& v : views) {
        for (int32_t option = 0; option < 4; ++option) {
            const int32_t depth = option & 1, sided = option >> 1;
            prepare(c, v, depth, sided);
            platformStartWorkers(1);
            const std::vector<Picture> reference = drawEveryMode();
            for (int32_t threads : threadCounts) {
                platformStartWorkers(threads);
                const bool whileDrawing = threads == 3 || threads == threadCounts[3];
                const std::vector<Picture> pictures = drawEveryMode(whileDrawing);
                ASSERT_EQ(pictures.size(), reference.size());
                for (size_t k = 0; k < pictures.size(); ++k) {
                    SCOPED_TRACE(::testing::Message()
                                 << v.width << "x" << v.height << ", " << v.bits << " bits, picture " << k
                                 << (depth ? ", depth buffer" : "") << (sided ? ", two-sided" : "") << ", " << threads
                                 << " threads" << (whileDrawing ? ", presented while drawing" : ""));
                    if (!whileDrawing) {
                        EXPECT_TRUE(pictures[k].frame == reference[k].frame);
                    }
                    EXPECT_TRUE(pictures[k].depth == reference[k].depth);
                    EXPECT_TRUE(pictures[k].display == reference[k].display);
                    EXPECT_TRUE(pictures[k].after == reference[k].after);
                }
            }
            releaseResources();
        }
    }
    platformStartWorkers(1);
    releaseScene();
}

// A frame drawn in bands starts the other threads twice: once for everything
// from the projection to the drawing, and once to present it (the depth buffer
// is cleared beside the projection), or once when its rows are presented
// while it is drawn. The Lights mode lights its corners from the projection's
// results, on a hand-out of its own between the two.
TEST(BandedDrawing, AFrameStartsTheWorkersTwice)
{
    const SceneCase demo{std::string(VORANTIX_SOURCE_DIR) + "/demo/demo.3ds", "demo"};
    prepare(demo, View{320, 240, 32}, 1, 0);
    platformStartWorkers(3);
    // The Lights mode's projection and lighting each take the workers only
    // when they have enough vertices or corners.
    const struct {
        int32_t mode;
        uint64_t least, most;
    } cases[] = {{renderModePlain, 2, 2},
                 {renderModeMaterials, 2, 2},
                 {renderModeChrome, 2, 2},
                 {renderModeLit, 2, 2},
                 {renderModeLights, 2, 4}};
    for (const auto& c : cases) {
        frameSettings.mode = c.mode;
        buildRenderFaces();
        for (const bool whileDrawing : {false, true}) {
            drawPicture(whileDrawing);
            const uint64_t before = platformHandOuts();
            drawPicture(whileDrawing);
            const uint64_t handOuts = platformHandOuts() - before;
            EXPECT_GE(handOuts, c.least - whileDrawing) << "mode " << c.mode << (whileDrawing ? ", while drawing" : "");
            EXPECT_LE(handOuts, c.most - whileDrawing) << "mode " << c.mode << (whileDrawing ? ", while drawing" : "");
        }
    }
    platformStartWorkers(1);
    releaseResources();
    releaseScene();
}

// A colour behind the scene is filled band by band, and a frame drawn on one
// thread after one presented while drawing still starts from the colour: the
// same bytes as on one thread, in every format.
TEST(BandedDrawing, BackgroundFilledBandByBand)
{
    const SceneCase demo{std::string(VORANTIX_SOURCE_DIR) + "/demo/demo.3ds", "demo"};
    for (const View& v : views) {
        prepare(demo, v, 1, 0);
        frameSettings.background = 0x123456;
        frameSettings.backgroundGiven = true;
        frameSettings.mode = renderModeMaterials;
        buildRenderFaces();
        platformStartWorkers(1);
        const Picture reference = drawPicture();
        for (const int32_t threads : {3, 1}) {
            platformStartWorkers(threads);
            const Picture p = drawPicture(true);
            SCOPED_TRACE(::testing::Message()
                         << v.width << "x" << v.height << ", " << v.bits << " bits, " << threads << " threads");
            EXPECT_TRUE(p.display == reference.display);
            EXPECT_TRUE(p.depth == reference.depth);
            EXPECT_TRUE(p.after == reference.after);
        }
        frameSettings.backgroundGiven = false;
        frameSettings.background = 0;
        platformStartWorkers(1);
        releaseResources();
        releaseScene();
    }
}

// A request to present while drawing holds for one frame: presented without a
// frame drawn in between, the next frame is drawn and presented as without it,
// and nothing more goes to the display it named.
TEST(BandedDrawing, PresentingWhileDrawingHoldsForOneFrame)
{
    const SceneCase demo{std::string(VORANTIX_SOURCE_DIR) + "/demo/demo.3ds", "demo"};
    prepare(demo, View{320, 240, 32}, 1, 0);
    frameSettings.mode = renderModeMaterials;
    buildRenderFaces();
    platformStartWorkers(3);
    const Picture reference = drawPicture();
    std::vector<uint8_t> stale(reference.display.size(), 0);
    presentWhileDrawing(stale.data(), frameSettings.screen);
    presentToMemory(stale.data());
    const std::vector<uint8_t> presented = stale;
    const Picture next = drawPicture();
    EXPECT_TRUE(next.frame == reference.frame);
    EXPECT_TRUE(next.display == reference.display);
    EXPECT_TRUE(stale == presented);
    platformStartWorkers(1);
    releaseResources();
    releaseScene();
}

INSTANTIATE_TEST_SUITE_P(Scenes, BandedDrawing, ::testing::ValuesIn(sceneCases()),
                         [](const ::testing::TestParamInfo<SceneCase>& test) { return test.param.name; });

// What the projection leaves in a record: the camera-space position, depth,
// flags and texture coordinates always, the screen position, 1/z and the
// texture coordinates over z only in front of the near limit (behind it they
// keep whatever an earlier frame left).
template <typename T> void appendBytes(std::vector<uint8_t>& out, const T& value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

void appendProjected(std::vector<uint8_t>& out, const FrameVertex& v, const FramePosition& at)
{
    appendBytes(out, at.camX);
    appendBytes(out, at.camY);
    appendBytes(out, at.camZ);
    appendBytes(out, v.depth);
    appendBytes(out, v.behindNear);
    appendBytes(out, v.needsNormal);
    if (v.behindNear) return;
    appendBytes(out, v.screenX);
    appendBytes(out, v.screenY);
    appendBytes(out, v.screenXi);
    appendBytes(out, v.screenYi);
    appendBytes(out, v.invZ);
    appendBytes(out, v.texUOverZ);
    appendBytes(out, v.texVOverZ);
}

// Every projected object's records and every object's visible flag.
struct Projection {
    std::vector<uint8_t> records;
    std::vector<uint8_t> visible;
};

Projection projectNow()
{
    projectScene();
    Projection p;
    for (int32_t o = 0; o < tableCount(objectCount, objectCapacity); ++o) {
        const MeshObject* obj = objects[o];
        if (!obj) continue;
        p.visible.push_back(obj->visible);
        if (!obj->frame || obj->role == roleMorphTarget) continue;
        for (uint32_t i = 0; i < obj->vertexCount; ++i) appendProjected(p.records, obj->frame[i], obj->position[i]);
    }
    return p;
}

// The views of a scene the projection is compared on: the user camera at the
// first frame, the first scene camera (when there is one) midway.
std::vector<Projection> projectViews()
{
    std::vector<Projection> projections;
    const int32_t shots = cameraCount > 0 ? 2 : 1;
    const float midFrame = static_cast<float>(std::max<int32_t>(endFrame, 0) / 2);
    for (int32_t shot = 0; shot < shots; ++shot) {
        cameraIndex = shot - 1;
        resetUserCamera();
        currentFrame.store(shot == 0 ? 0.0f : midFrame);
        animateScene();
        buildViewTransform(viewState, cameraIndex);
        projections.push_back(projectNow());
    }
    return projections;
}

// Against one thread, on 2, 3, 7 and all cores' threads, rounding to nearest
// and toward zero; the workers are started after the switch, as the programs
// start them, so that they take the mode.
void expectSameProjection(const std::function<std::vector<Projection>()>& project)
{
    // Presented after drawing on 2 and 7 threads, and while drawing on 3 and all.
    const int32_t threadCounts[] = {2, 3, 7, std::min(platformCoreCount(), maxWorkers)};
    for (bool towardZero : {false, true}) {
        platformStartWorkers(1);
        if (towardZero) useFrameRounding();
        const std::vector<Projection> reference = project();
        for (int32_t threads : threadCounts) {
            platformStartWorkers(1);
            platformStartWorkers(threads);
            const std::vector<Projection> result = project();
            ASSERT_EQ(result.size(), reference.size());
            for (size_t k = 0; k < result.size(); ++k) {
                SCOPED_TRACE(::testing::Message()
                             << "view " << k << ", " << threads << " threads" << (towardZero ? ", toward zero" : ""));
                EXPECT_TRUE(result[k].records == reference[k].records);
                EXPECT_TRUE(result[k].visible == reference[k].visible);
            }
        }
        platformStartWorkers(1);
        std::fesetround(FE_TONEAREST);
    }
}

class ParallelProjection : public ::testing::TestWithParam<SceneCase> {};

TEST_P(ParallelProjection, SameRecordsOnEveryThreadCount)
{
    const SceneCase& c = GetParam();
    if (!fs::exists(c.path)) GTEST_SKIP() << "missing " << c.path;
    prepare(c, View{320, 240, 32}, 0, 0);
    frameSettings.mode = renderModeMaterials;
    buildRenderFaces();
    expectSameProjection(projectViews);
    releaseResources();
    releaseScene();
}

INSTANTIATE_TEST_SUITE_P(Scenes, ParallelProjection, ::testing::ValuesIn(sceneCases()),
                         [](const ::testing::TestParamInfo<SceneCase>& test) { return test.param.name; });

// Objects cut across the projection's slices: sizes that start and end slices
// mid-object, an object of one vertex and one of none, a hidden object, a
// morphing one (drawn from its morph coordinates), a morph target (never
// projected, its records untouched) and one not bound to records.
TEST(ParallelProjectionCases, ObjectsAcrossSlicesHiddenAndMorphing)
{
    struct Piece {
        uint32_t vertices;
        uint8_t role;
        uint8_t hidden;
        bool bound;
    };
    const Piece pieces[] = {{700, rolePlain, 0, true},  {1, rolePlain, 0, true},      {0, rolePlain, 0, true},
                            {1500, rolePlain, 1, true}, {513, roleMorphing, 0, true}, {900, roleMorphTarget, 0, true},
                            {64, rolePlain, 0, false},  {2047, rolePlain, 0, true},   {5, rolePlain, 1, true}};
    resetScene();
    std::vector<std::vector<MeshVertex>> vertices;
    std::vector<MeshObject> meshes(std::size(pieces));
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>(seed >> 8) / (1 << 24) * 400.0 - 200.0;
    };
    for (size_t k = 0; k < std::size(pieces); ++k) {
        std::vector<MeshVertex>& v = vertices.emplace_back(pieces[k].vertices);
        for (MeshVertex& m : v) {
            m.localX = next();
            m.localY = next();
            m.localZ = next();
            m.texU = static_cast<float>(next());
            m.texV = static_cast<float>(next());
        }
        MeshObject& obj = meshes[k];
        obj.vertexCount = pieces[k].vertices;
        obj.vertices = v.data();
        obj.role = pieces[k].role;
        obj.hidden = pieces[k].hidden;
        mat_identity(obj.transform);
        ASSERT_TRUE(reserveObject(static_cast<int32_t>(k)));
        objects[k] = &obj;
    }
    objectCount = static_cast<int32_t>(std::size(pieces));
    bindFrameVertices();
    for (size_t k = 0; k < std::size(pieces); ++k)
        if (meshes[k].morph)
            for (uint32_t i = 0; i < meshes[k].vertexCount; ++i)
                meshes[k].morph[i] = MorphVertex{next(), next(), next()};
    for (size_t k = 0; k < std::size(pieces); ++k)
        if (!pieces[k].bound) meshes[k].frame = nullptr;
    frameSettings.screen = ScreenMode{0, 320, 240, 320 * 4, 32};
    screenCentreX = 160.0;
    screenCentreY = 120.0;
    cameraIndex = -1;
    expectSameProjection([] {
        std::vector<Projection> projections;
        for (int32_t yaw : {0, 100, 250}) {
            resetUserCamera();
            viewState.yaw = yaw;
            buildViewTransform(viewState, -1);
            projections.push_back(projectNow());
        }
        return projections;
    });
    resetScene();
}

}  // namespace
