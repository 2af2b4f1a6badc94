// The frame steps allocate nothing: every heap allocation of the test program is
// counted while one frame runs on a scene that exercises each stage.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "app/input.h"
#include "app/loop.h"
#include "app/navigate.h"
#include "app/viewer.h"
#include "math/tracks.h"
#include "platform/platform.h"
#include "render/faces.h"
#include "render/sampled.h"
#include "render/state.h"
#include "render/target.h"
#include "render_fixture.h"
#include "video/present.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void noteAllocation()
{
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// Under AddressSanitizer or ThreadSanitizer every allocation (malloc, calloc,
// realloc, new) passes the sanitizer's allocator, which reports them to a hook;
// otherwise the C allocation entry points are interposed, and operator new
// reaches them through malloc.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORANTIX_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORANTIX_SANITIZER_ALLOCATOR 1
#endif

#ifdef VORANTIX_SANITIZER_ALLOCATOR
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
namespace {
void mallocHook(const volatile void*, size_t)
{
    noteAllocation();
}
void freeHook(const volatile void*) {}
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(mallocHook, freeHook);
}  // namespace
#else
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* malloc(size_t size)
{
    noteAllocation();
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, size_t size)
{
    noteAllocation();
    return __libc_realloc(block, size);
}
namespace {
const int hooksInstalled = 1;
}  // namespace
#endif

namespace {

struct FrameAllocations : RenderFixture {
    std::vector<uint32_t> pixels, depths;
    std::vector<uint8_t> display;
    std::deque<TrackKey> keys;
    MapImage texture, reflection, bump, engine, light;

    void SetUp() override
    {
        RenderFixture::SetUp();
        reset(4096);
        frameSettings.zBuffer = 1;
        pixels.assign(640 * 480, 0);
        depths.assign(640 * 480, depthClearValue);
        display.assign(640 * 480 * 4, 0);
        FrameBuffer = pixels.data();
        DepthBuffer = depths.data();
        for (MapImage* m : {&texture, &reflection, &bump, &engine, &light})
            for (uint32_t k = 0; k < mapPixels; ++k) m->pixels[k] = k * 2654435761u;
        engineReflectionMap = &engine;
        LightTable = &light;
        cameraIndex = -1;
        viewState.position[0] = viewState.position[1] = 0.0f;
        viewState.position[2] = -40.0f;
        viewState.pitch = 5;
        viewState.yaw = -10;
        viewState.roll = 3;
    }

    void TearDown() override
    {
        FrameBuffer = DepthBuffer = nullptr;
        engineReflectionMap = LightTable = nullptr;
        RenderFixture::TearDown();
    }

    int16_t material(bool tex, bool refl, bool bumped, uint8_t transparency)
    {
        Material& m = materials[materialCount];
        m = Material{};
        m.diffuseR = 200;
        m.hasTexture = tex;
        m.hasReflection = refl;
        m.hasBump = bumped;
        m.textureMap = tex ? &texture : nullptr;
        m.reflectionMap = refl ? &reflection : nullptr;
        m.bumpMap = bumped ? &bump : nullptr;
        m.transparency = transparency;
        return static_cast<int16_t>(materialCount++);
    }

    TrackKey& key(KeyTrack& track, int16_t frame)
    {
        TrackKey& k = keys.emplace_back();
        k = TrackKey{};
        track_append_key(&track, &k, frame);
        return k;
    }

    void standStill(int32_t node, Vec3d at)
    {
        key(positionTracks[node], 0).vector = at;
        key(scaleTracks[node], 0).vector = Vec3d{1, 1, 1};
        key(rotationTracks[node], 0).orientation = Quat{1, 0, 0, 0};
    }

    // A wavy grid of 2 x cells x cells faces from z 0 to z 60, so that the
    // camera at z -40 sees faces in front, across and behind the near limit,
    // with every material in turn; plus a morphing copy driven by a node.
    void buildScene()
    {
        const int16_t mats[] = {material(false, false, false, 0),  material(true, false, false, 0),
                                material(false, true, false, 0),   material(true, true, false, 0),
                                material(true, true, true, 0),     material(true, false, true, 0),
                                material(false, false, false, 50), material(true, false, false, 50)};
        const int cells = 20;
        std::vector<CamPoint> points;
        std::vector<std::array<int, 3>> corners;
        std::vector<int16_t> faceMats;
        for (int y = 0; y <= cells; ++y)
            for (int x = 0; x <= cells; ++x)
                points.push_back({(x - cells / 2) * 6.0, (y - cells / 2) * 6.0 + (x % 3), y * 3.0 - 30 + (x % 2)});
        for (int y = 0; y < cells; ++y) {
            for (int x = 0; x < cells; ++x) {
                const int a = y * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
                corners.push_back({a, b, c});
                corners.push_back({b, d, c});
                faceMats.push_back(mats[(x + y) % 8]);
                faceMats.push_back(mats[(x + 2 * y + 1) % 8]);
            }
        }
        addMesh(points, corners, faceMats);
        addMesh(points, corners, faceMats, 1);
        addMesh(points, corners, faceMats, roleMorphTarget);
        totalFaces = 3 * static_cast<uint32_t>(corners.size());

        addNode(nodeObject, -1, 0, Vec3d{0, 0, 20});
        const int32_t morphing = addNode(nodeObject, 0, 1, Vec3d{5, 0, 0});
        key(morphTracks[morphing], 0).morphTarget = 0;
        key(morphTracks[morphing], 10).morphTarget = 2;
        currentFrame = 3.5f;
    }

    int32_t addNode(uint16_t kind, int16_t parent, int16_t link, Vec3d at)
    {
        const int32_t n = nodeCount++;
        nodes[n] = KeyframeNode{};
        nodes[n].kind = kind;
        nodes[n].parent = parent;
        nodes[n].link = link;
        standStill(n, at);
        return n;
    }

    // Presented after drawing, or while drawing (in the bands, on workers).
    void frame(bool whileDrawing = false)
    {
        frameSettings.threads = platformStartedWorkers();  // every started worker, none chosen away
        if (whileDrawing) presentWhileDrawing(display.data(), frameSettings.screen);
        drawFrame(frameSettings);
        presentToMemory(display.data());
        finishFrame();
    }
};

// On one thread and in bands on worker threads: the pool is started before the
// count, and its threads' allocations would be counted too.
TEST_F(FrameAllocations, FrameStepsAllocateNothing)
{
    ASSERT_EQ(hooksInstalled, 1);
    buildScene();
    for (int32_t workers : {1, 4}) {
        platformStartWorkers(workers);
        for (int32_t mode = 0; mode < 4; ++mode) {
            for (int32_t sided = 0; sided < 2; ++sided) {
                frameSettings.mode = mode;
                frameSettings.twoSided = sided;
                buildRenderFaces();
                frame(sided == 1);  // first frame outside the count
                allocations = 0;
                counting = true;
                buildRenderFaces();  // the F1 to F4 commands rebuild it inside the loop
                frame(sided == 1);
                counting = false;
                SCOPED_TRACE(::testing::Message() << workers << " workers, mode " << mode << ", two-sided " << sided);
                EXPECT_EQ(allocations.load(), 0);
            }
        }
        EXPECT_GT(visibleFaceCount, 0u);
    }
    platformStartWorkers(1);
}

// The player's controls between frames: the mouse (its first use finds the orbit
// centre by a fit), pause and steps, the overlay line kept up to date.
TEST_F(FrameAllocations, ViewerControlsAllocateNothing)
{
    ASSERT_EQ(hooksInstalled, 1);
    buildScene();
    frameSettings.mode = renderModeMaterials;
    buildRenderFaces();
    frame();
    overlayShown = false;
    forgetOrbitCentre();
    allocations = 0;
    counting = true;
    const uint8_t viewerKeys[] = {0x19, 0x1B, 0x1B, 0x1A, 0x23};  // P, ], ], [, H
    for (uint8_t key : viewerKeys) keyboardHandler(key);
    mouseHandler({mouseOrbit, 30, -12});
    mouseHandler({mouseWheel, 0, 2});
    mouseHandler({mousePan, -5, 9});
    for (int i = 0; i < 3; ++i) {
        applyViewerRequests();
        frame();
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_TRUE(overlayShown);
    EXPECT_TRUE(animationPaused.load());
    EXPECT_EQ(currentFrame.load(), 4.5f);
    animationPaused.store(false);
    overlayShown = false;
    platformSetOverlayText(nullptr);
}

TEST_F(FrameAllocations, CountingSeesAnAllocation)
{
    // The counter itself works: one vector growing inside the window is seen.
    allocations = 0;
    counting = true;
    std::vector<int>* v = new std::vector<int>(100);
    counting = false;
    delete v;
    EXPECT_GE(allocations.load(), 1);
}

}  // namespace
