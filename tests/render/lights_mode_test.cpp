// The Lights mode in whole frames of small scenes built here: a smooth sphere without
// facet edges beside a flat one, a light that its tracks move and colour, the scene's
// background; and the Gouraud filler against each pixel's colour worked out on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/loop.h"
#include "app/startup.h"
#include "render/faces.h"
#include "render/fill.h"
#include "render/lighting.h"
#include "render/project.h"
#include "render/render.h"
#include "render/screen.h"
#include "render/state.h"
#include "render/target.h"
#include "render_fixture.h"
#include "scene/reader.h"
#include "scene/scene.h"
#include "support/chunk_builder.h"

namespace {

constexpr int32_t width = 640, height = 480;

Bytes material(uint8_t r, uint8_t g, uint8_t b)
{
    return chunk(0xAFFF, {chunk(0xA000, {cstr("m")}), chunk(0xA020, {chunk(0x0011, {raw({r, g, b})})})});
}

// A mesh in engine axes (the file's y and z exchanged here), all faces of material "m",
// each with the smoothing mask given.
Bytes mesh(const std::string& name, const std::vector<double>& xyz, const std::vector<uint16_t>& corners, uint32_t mask)
{
    Bytes vertices = u16(uint16_t(xyz.size() / 3));
    for (size_t i = 0; i + 2 < xyz.size(); i += 3)
        append(vertices, f32s({float(xyz[i]), float(xyz[i + 2]), float(xyz[i + 1])}));
    const uint16_t faces = uint16_t(corners.size() / 3);
    Bytes list = u16(faces), masks, owned = cat({cstr("m"), u16(faces)});
    for (uint16_t f = 0; f < faces; ++f) {
        append(list, u16s({corners[3 * f], corners[3 * f + 1], corners[3 * f + 2], 0}));
        append(masks, u32(mask));
        append(owned, u16(f));
    }
    append(list, chunk(0x4130, {owned}));
    append(list, chunk(0x4150, {masks}));
    return chunk(0x4000, {cstr(name), chunk(0x4100, {chunk(0x4110, {vertices}), chunk(0x4120, {list})})});
}

// A sphere of radius 100 at the origin, 24 slices and 16 stacks, outward.
Bytes sphere(uint32_t mask)
{
    std::vector<double> xyz;
    std::vector<uint16_t> corners;
    const int slices = 24, stacks = 16;
    for (int i = 0; i <= stacks; ++i)
        for (int j = 0; j <= slices; ++j) {
            const double a = M_PI * i / stacks, b = 2 * M_PI * j / slices;
            xyz.insert(xyz.end(),
                       {100 * std::sin(a) * std::cos(b), 100 * std::cos(a), 100 * std::sin(a) * std::sin(b)});
        }
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            const uint16_t p = uint16_t(i * (slices + 1) + j), q = uint16_t(p + slices + 1);
            corners.insert(corners.end(), {p, q, uint16_t(p + 1), uint16_t(p + 1), q, uint16_t(q + 1)});
        }
    return mesh("ball", xyz, corners, mask);
}

// A light Object Block at (x, y, z) in engine axes.
Bytes light(const std::string& name, double x, double y, double z)
{
    return chunk(0x4000, {cstr(name), chunk(0x4600, {f32s({float(x), float(z), float(y)})})});
}

class LightsFrames : public ::testing::Test {
protected:
    void TearDown() override
    {
        releaseResources();
        releaseScene();
        frameSettings.backgroundGiven = 0;
        frameSettings.twoSided = 0;
    }

    // The offline renderer's preparation of `file` at 640 x 480, in the Lights mode.
    void prepare(const Bytes& file)
    {
        releaseScene();
        frameSettings.screen = ScreenMode{0, width, height, width * 4, 32};
        frameSettings.zBuffer = 1;
        frameSettings.twoSided = 1;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(loadSceneFromMemory(file.data(), file.size()));
        prepareResourcesHeadless(frameSettings);
        frameSettings.mode = renderModeLights;
        buildRenderFaces();
        cameraIndex = -1;
        resetUserCamera();
        testing::internal::GetCapturedStdout();
    }

    std::vector<uint32_t> frameAt(float frame)
    {
        testing::internal::CaptureStdout();
        currentFrame.store(frame);
        clearFrameBuffer();
        drawFrame(frameSettings);
        std::vector<uint32_t> pixels(FrameBuffer, FrameBuffer + width * height);
        finishFrame();
        testing::internal::GetCapturedStdout();
        return pixels;
    }
};

int channel(uint32_t p, int c)
{
    return int((p >> (16 - 8 * c)) & 0xFF);
}

// The largest difference of a channel between horizontal neighbours within 85 pixels of
// the middle of the picture, where the sphere's own shading changes by under two levels
// a pixel (it changes faster only toward its outline).
int largestStep(const std::vector<uint32_t>& p)
{
    int largest = 0;
    for (int y = 1; y + 1 < height; ++y)
        for (int x = 1; x + 2 < width; ++x) {
            const size_t i = size_t(y) * width + size_t(x);
            const int dx = x - width / 2, dy = y - height / 2;
            if (dx * dx + dy * dy > 85 * 85 || !p[i] || !p[i + 1]) continue;
            for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(channel(p[i], c) - channel(p[i + 1], c)));
        }
    return largest;
}

TEST_F(LightsFrames, ASmoothSphereHasNoFacetEdges)
{
    const Bytes scene =
        chunk(0x4D4D, {chunk(0x3D3D, {material(200, 200, 200), light("lamp", -150, 150, -300), sphere(1)})});
    prepare(scene);
    const std::vector<uint32_t> smooth = frameAt(0);
    EXPECT_GT(std::count_if(smooth.begin(), smooth.end(), [](uint32_t p) { return p != 0; }), width * height / 20);
    EXPECT_LE(largestStep(smooth), 4);

    // The same sphere with every face flat shows its facets.
    releaseResources();
    prepare(chunk(0x4D4D, {chunk(0x3D3D, {material(200, 200, 200), light("lamp", -150, 150, -300), sphere(0)})}));
    EXPECT_GT(largestStep(frameAt(0)), 8);
}

TEST_F(LightsFrames, TracksMoveAndColourTheLight)
{
    // A wall facing the viewer at z = 0, and a light 100 in front of it that its track
    // moves from left to right and turns from red to green.
    // A wall of 24 x 24 squares, fine enough for light made at the vertices to show a spot.
    std::vector<double> xyz;
    std::vector<uint16_t> corners;
    const int cells = 24;
    for (int i = 0; i <= cells; ++i)
        for (int j = 0; j <= cells; ++j)
            xyz.insert(xyz.end(), {-300.0 + 600.0 * j / cells, -300.0 + 600.0 * i / cells, 0.0});
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            const uint16_t a = uint16_t(i * (cells + 1) + j), d = uint16_t(a + cells + 1);
            corners.insert(corners.end(), {a, uint16_t(a + 1), uint16_t(d + 1), a, uint16_t(d + 1), d});
        }
    const Bytes wall = mesh("wall", xyz, corners, 1);
    auto key = [](uint32_t frame, std::initializer_list<float> v) { return cat({u32(frame), u16(0), f32s(v)}); };
    auto track = [](uint16_t id, const Bytes& keys) { return chunk(id, {u16(0), u32(0), u32(0), u32(2), keys}); };
    const Bytes node = chunk(0xB005, {chunk(0xB010, {cstr("lamp"), u16s({0, 0, 0xFFFF})}),
                                      track(0xB020, cat({key(0, {-150, -100, 0}), key(10, {150, -100, 0})})),
                                      track(0xB025, cat({key(0, {1, 0, 0}), key(10, {0, 1, 0})}))});
    prepare(chunk(0x4D4D, {chunk(0x3D3D, {material(255, 255, 255), light("lamp", 0, 0, -100), wall}),
                           chunk(0xB000, {chunk(0xB008, {u32(0), u32(10)}), node})}));
    struct Case {
        float frame;
        bool right;  // the brightest column lies right of the middle
        int strong;  // the channel that lights it
    };
    const Case cases[] = {{0, false, 0}, {10, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const std::vector<uint32_t> p = frameAt(c.frame);
        const int row = height / 2;
        int best = 0, bestX = 0;
        for (int x = 0; x < width; ++x) {
            const uint32_t v = p[size_t(row) * width + size_t(x)];
            const int level = channel(v, 0) + channel(v, 1) + channel(v, 2);
            if (level > best) best = level, bestX = x;
        }
        ASSERT_GT(best, 0);
        EXPECT_EQ(bestX > width / 2, c.right) << bestX;
        const uint32_t v = p[size_t(row) * width + size_t(bestX)];
        EXPECT_GT(channel(v, c.strong), 100);
        EXPECT_EQ(channel(v, 2), 0);
        EXPECT_EQ(channel(v, 1 - c.strong), 0);
    }
}

// A small wall and a lamp whose node moves it from left to right over frames 0 to 10,
// under the wall's node (moved by (30, 40, 50) in the file's axes) or under none.
Bytes lampScene(bool underTheWall)
{
    const Bytes wall = mesh("wall", {-300, -300, 0, 300, -300, 0, 300, 300, 0, -300, 300, 0}, {0, 1, 2, 0, 2, 3}, 1);
    auto key = [](uint32_t frame, std::initializer_list<float> v) { return cat({u32(frame), u16(0), f32s(v)}); };
    auto track = [](uint16_t id, const Bytes& keys, uint32_t count) {
        return chunk(id, {u16(0), u32(0), u32(0), u32(count), keys});
    };
    const Bytes wallNode =
        chunk(0xB002, {chunk(0xB010, {cstr("wall"), u16s({0, 0, 0xFFFF})}), track(0xB020, key(0, {30, 40, 50}), 1)});
    const Bytes lampNode =
        chunk(0xB005, {chunk(0xB010, {cstr("lamp"), u16s({0, 0, uint16_t(underTheWall ? 0 : 0xFFFF)})}),
                       track(0xB020, cat({key(0, {-150, -100, 0}), key(10, {150, -100, 0})}), 2)});
    return chunk(0x4D4D, {chunk(0x3D3D, {material(255, 255, 255), light("lamp", 0, 0, -100), wall}),
                          chunk(0xB000, {chunk(0xB008, {u32(0), u32(10)}), wallNode, lampNode})});
}

TEST_F(LightsFrames, ALampUnderAParentMovesWithIt)
{
    double alone[3][3];
    const float frames[3] = {0, 5, 10};
    prepare(lampScene(false));
    for (int f = 0; f < 3; ++f) {
        frameAt(frames[f]);
        const LightSource& lamp = evaluatedLights()[0];
        alone[f][0] = lamp.x, alone[f][1] = lamp.y, alone[f][2] = lamp.z;
    }
    releaseResources();
    prepare(lampScene(true));
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(frames[f]);
        frameAt(frames[f]);
        // The wall's node only moves it: the lamp is its own position moved as far.
        const Matrix34& parent = nodes[0].transform;
        const LightSource& lamp = evaluatedLights()[0];
        EXPECT_NE(parent.m[0][3], 0.0f);
        EXPECT_NEAR(lamp.x, alone[f][0] + parent.m[0][3], 1e-3);
        EXPECT_NEAR(lamp.y, alone[f][1] + parent.m[1][3], 1e-3);
        EXPECT_NEAR(lamp.z, alone[f][2] + parent.m[2][3], 1e-3);
    }
}

// In the player the clock moves on its own thread: the lights of a picture are those of
// the frame its geometry was evaluated at, even when the clock has moved since.
TEST_F(LightsFrames, LightsComeFromTheFrameTheGeometryWasEvaluatedAt)
{
    prepare(lampScene(false));
    frameAt(0);
    const double atZero = evaluatedLights()[0].x;
    frameAt(10);
    const double atTen = evaluatedLights()[0].x;
    ASSERT_NE(atZero, atTen);
    currentFrame.store(0);
    evaluateScene();
    currentFrame.store(10);
    testing::internal::CaptureStdout();
    lightScene();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(evaluatedLights()[0].x, atZero);
}

// A square sheet facing the viewer that morphs, by frame 10, into itself turned by 75
// degrees about the vertical, lit by a far light straight in front: the turned sheet's corners take a
// quarter of the light (the cosine of 75 degrees), where the normals of the sheet as read
// would take it all.
TEST_F(LightsFrames, AMorphingMeshIsLitWithItsMorphedNormals)
{
    const std::vector<double> flat = {-300, -300, 0, 300, -300, 0, 300, 300, 0, -300, 300, 0};
    std::vector<double> turned = flat;
    const double angle = 75 * M_PI / 180;
    for (size_t i = 0; i < turned.size(); i += 3) {
        const double x = turned[i];
        turned[i] = x * std::cos(angle);
        turned[i + 2] = -x * std::sin(angle);
    }
    const std::vector<uint16_t> corners = {0, 1, 2, 0, 2, 3};
    auto key = [](uint32_t frame, const char* shape) { return cat({u32(frame), u16(0), cstr(shape)}); };
    const Bytes node =
        chunk(0xB002, {chunk(0xB010, {cstr("sheet"), u16s({0, 0, 0xFFFF})}),
                       chunk(0xB026, {u16(0), u32(0), u32(0), u32(2), key(0, "sheet"), key(10, "turned")})});
    prepare(chunk(0x4D4D, {chunk(0x3D3D, {material(255, 255, 255), light("lamp", 0, 0, -100000),
                                          mesh("sheet", flat, corners, 1), mesh("turned", turned, corners, 1)}),
                           chunk(0xB000, {chunk(0xB008, {u32(0), u32(10)}), node})}));
    frameAt(10);
    int32_t sheet = -1;
    for (int32_t o = 0; o < objectCount; ++o)
        if (objects[o]->role == roleMorphing) sheet = o;
    ASSERT_GE(sheet, 0);
    const uint32_t* split = objectSplitCorners(sheet);
    ASSERT_NE(split, nullptr);
    const double expected = 255 * std::cos(angle);
    for (int k = 0; k < 6; ++k)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(litColours[split[k]][c], expected, 2.0) << "corner " << k;
}

TEST_F(LightsFrames, BackgroundOfTheSceneAndOfTheCommandLine)
{
    const Bytes file = chunk(0x4D4D, {chunk(0x3D3D, {chunk(0x1200, {chunk(0x0011, {raw({10, 20, 30})})}), chunk(0x1201),
                                                     material(200, 200, 200), sphere(1)})});
    struct Case {
        int32_t mode;
        int32_t override;
        uint32_t corner;
    };
    const Case cases[] = {
        {renderModeLights, -1, 0x000A141E},  // the scene's own, as it uses one
        {renderModeMaterials, -1, 0},        // the designed modes stay black
        {renderModeMaterials, 0x123456, 0x123456},
        {renderModeLights, 0x000001, 0x000001},
    };
    for (const Case& c : cases) {
        prepare(file);
        frameSettings.mode = c.mode;
        buildRenderFaces();
        frameSettings.backgroundGiven = c.override >= 0;
        frameSettings.background = c.override >= 0 ? uint32_t(c.override) : 0u;
        EXPECT_EQ(frameAt(0)[0], c.corner) << c.mode << " " << c.override;
        releaseResources();
    }
}

// The filler alone: a quad receding from left to right with a colour on each corner,
// against the perspective-correct colour of each pixel worked out from the corners.
struct GouraudFill : RenderFixture {};

TEST_F(GouraudFill, PixelsFollowThePerspectiveCorrectColour)
{
    std::vector<uint32_t> frame(640 * 480, 0);
    FrameBuffer = frame.data();
    const float xs[4] = {10, 10, 630, 630}, ys[4] = {10, 470, 470, 10};
    const double zs[4] = {100, 100, 400, 400};
    // Colours affine in the corners' positions on the quad (red down it, green across),
    // so that all four corners agree with one plane of colour over z, inside 0..255.
    double rgb[4][3];
    for (int k = 0; k < 4; ++k) {
        const double worldX = (xs[k] - 320) * zs[k] / 600, worldY = (ys[k] - 240) * zs[k] / 600;
        rgb[k][0] = 128 + 0.8 * worldY;
        rgb[k][1] = 100 + 0.6 * worldX;
        rgb[k][2] = 60;
    }
    LitCorner colours[4];
    for (int k = 0; k < 4; ++k) {
        WorkVertex& w = wholeFrame.polygon[k];
        w = WorkVertex{};
        w.screenX = xs[k];
        w.screenY = ys[k];
        w.screenXi = int32_t(xs[k]);
        w.screenYi = int32_t(ys[k]);
        w.invZ = 1.0 / zs[k];
        colours[k] = LitCorner{rgb[k][0] / zs[k], rgb[k][1] / zs[k], rgb[k][2] / zs[k]};
    }
    RenderFace face{};
    fillGouraud(wholeFrame, face, 4, nullptr, colours);
    // Colour over z and 1/z are planes over the screen; the quad's first three corners
    // give them. Pixels are sampled a pixel on from their corner, as the walker samples.
    auto planeAt = [&](double a0, double a1, double a2, double x, double y) {
        const double x1 = xs[1] - xs[0], y1 = ys[1] - ys[0], x2 = xs[2] - xs[0], y2 = ys[2] - ys[0];
        const double det = x1 * y2 - x2 * y1;
        const double dx = ((a1 - a0) * y2 - (a2 - a0) * y1) / det, dy = ((a2 - a0) * x1 - (a1 - a0) * x2) / det;
        return a0 + dx * (x - xs[0]) + dy * (y - ys[0]);
    };
    int worst = 0, drawn = 0;
    for (int y = 20; y < 460; y += 7)
        for (int x = 20; x < 620; x += 5) {
            const double iz = planeAt(1 / zs[0], 1 / zs[1], 1 / zs[2], x + 1, y + 1);
            const uint32_t p = frame[size_t(y) * 640 + size_t(x)];
            if (p == 0) continue;
            ++drawn;
            for (int c = 0; c < 3; ++c) {
                const double want =
                    planeAt(colours[0].red * (c == 0) + colours[0].green * (c == 1) + colours[0].blue * (c == 2),
                            colours[1].red * (c == 0) + colours[1].green * (c == 1) + colours[1].blue * (c == 2),
                            colours[2].red * (c == 0) + colours[2].green * (c == 1) + colours[2].blue * (c == 2), x + 1,
                            y + 1) /
                    iz;
                // The filler clamps a colour past its corners' range, as here.
                worst = std::max(worst, std::abs(channel(p, c) - int(std::clamp(want, 0.0, 255.0))));
            }
        }
    EXPECT_GT(drawn, 1000);
    EXPECT_LE(worst, 2);  // linear in 16-pixel runs, exact at their ends
    FrameBuffer = nullptr;
}

}  // namespace

// The second pass over a face another filler drew: its pixels modulated by the lit
// colour, and behind the depth test only those whose depth is the face's own.
TEST_F(GouraudFill, ModulatesWhatTheFirstFillerDrew)
{
    std::vector<uint32_t> frame(640 * 480, 0), depth(640 * 480, depthClearValue);
    FrameBuffer = frame.data();
    DepthBuffer = depth.data();
    MapImage map;
    for (int i = 0; i < mapPixels; ++i) map.pixels[i] = uint32_t(i * 2654435761u) & 0x00FFFFFFu;
    auto setQuad = [] {
        const float xs[4] = {100, 100, 500, 500}, ys[4] = {100, 400, 400, 100};
        for (int k = 0; k < 4; ++k) {
            WorkVertex& w = wholeFrame.polygon[k];
            w = WorkVertex{};
            w.screenX = xs[k];
            w.screenY = ys[k];
            w.screenXi = int32_t(xs[k]);
            w.screenYi = int32_t(ys[k]);
            w.invZ = 1.0 / (150 + k * 50);
            w.texU = overZ(xs[k], w.invZ);
            w.texV = overZ(ys[k], w.invZ);
        }
    };
    // Every corner lit 128 of 255: each channel becomes t * 128 >> 8 (the factor of
    // 128 is 128.5 of 256 in the filler's scale, whole part 128).
    LitCorner colours[4];
    for (int k = 0; k < 4; ++k) {
        const double invZ = 1.0 / (150 + k * 50);
        colours[k] = LitCorner{128 * invZ, 128 * invZ, 128 * invZ};
    }
    RenderFace face{};
    for (int32_t depthTest = 0; depthTest < 2; ++depthTest) {
        SCOPED_TRACE(depthTest);
        frameSettings.zBuffer = depthTest;
        std::fill(frame.begin(), frame.end(), 0u);
        std::fill(depth.begin(), depth.end(), depthClearValue);
        setQuad();
        fillTexture(wholeFrame, face, 4, &map);
        // A nearer face has since covered rows 200 to 249 (its depth 1, its colour kept).
        if (depthTest)
            for (int y = 200; y < 250; ++y)
                for (int x = 0; x < 640; ++x) {
                    depth[size_t(y) * 640 + size_t(x)] = 1;
                    frame[size_t(y) * 640 + size_t(x)] = 0x00102030;
                }
        const std::vector<uint32_t> before = frame;
        setQuad();
        modulateGouraud(wholeFrame, face, 4, colours);
        int lit = 0, kept = 0;
        for (size_t i = 0; i < frame.size(); ++i) {
            const uint32_t b = before[i];
            uint32_t want = 0;
            for (int c = 0; c < 3; ++c) want |= (((b >> (8 * c)) & 0xFFu) * 128u >> 8) << (8 * c);
            const bool covered = depthTest && depth[i] == 1;
            if (b == 0 || covered) {
                EXPECT_EQ(frame[i], b) << i;
                kept += covered;
            } else {
                ASSERT_EQ(frame[i], want) << i;
                ++lit;
            }
        }
        EXPECT_GT(lit, 90000);
        EXPECT_EQ(kept > 0, depthTest == 1);
    }
    frameSettings.zBuffer = 0;
    FrameBuffer = nullptr;
    DepthBuffer = nullptr;
}
