// The export's lights and normals from small built scenes: a light's glTF values and
// node, the lights left out, and the corner normals of smoothing groups.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "export/document.h"
#include "export/gltf.h"
#include "scene/scene_files.h"
#include "support/files.h"

namespace {

constexpr uint16_t idSmoothing = 0x4150;
constexpr uint16_t idLightOff = 0x4620;
constexpr uint16_t idAttenuation = 0x4625;
constexpr uint16_t idOuterRange = 0x465A;
constexpr uint16_t idMultiplier = 0x465B;
constexpr uint16_t idShading = 0xA100;

struct Exported {
    std::string json;
    Bytes buffer;
};

// The scene exported as scene.gltf, its JSON and its buffer.
Exported exportScene(const Bytes& file)
{
    loadCaptured(file);
    const std::string path = writeTempFile({}, "light-export.gltf");
    const GltfRequest request{.path = path.c_str(),
                              .binary = false,
                              .metresPerUnit = 1.0,
                              .framesPerSecond = 1193182.0 / 65536.0,
                              .doubleSided = false,
                              .generator = "test"};
    char error[512] = "";
    testing::internal::CaptureStdout();
    const bool written = exportGltf(request, error, sizeof error);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(written) << error;
    Exported out;
    const Bytes json = readFileBytes(path);
    out.json.assign(json.begin(), json.end());
    const std::string bin = path.substr(0, path.size() - 5) + ".bin";
    out.buffer = readFileBytes(bin);
    std::remove(path.c_str());
    std::remove(bin.c_str());
    return out;
}

// The numbers of the JSON array that follows `key` at or after `from`.
std::vector<double> arrayAfter(const std::string& json, const std::string& key, size_t from = 0)
{
    std::vector<double> out;
    size_t at = json.find("\"" + key + "\":[", from);
    if (at == std::string::npos) return out;
    const char* p = json.c_str() + at + key.size() + 4;
    while (*p && *p != ']') {
        char* end = nullptr;
        out.push_back(std::strtod(p, &end));
        p = *end == ',' ? end + 1 : end;
    }
    return out;
}

double numberAfter(const std::string& json, const std::string& key, size_t from = 0)
{
    const size_t at = json.find("\"" + key + "\":", from);
    return at == std::string::npos ? NAN : std::strtod(json.c_str() + at + key.size() + 3, nullptr);
}

Bytes lightBlock(const std::string& name, std::initializer_list<float> xyz, std::initializer_list<Bytes> parts)
{
    return chunk(idObject, {cstr(name), chunk(idLight, {f32s(xyz), cat(parts)})});
}

}  // namespace

TEST(GltfLights, SpotlightValuesAndNode)
{
    const Exported e = exportScene(sceneFile({
        lightBlock("lamp", {1, 2, 3},
                   {chunk(idRgbByte, {raw({255, 0, 51})}), chunk(idMultiplier, {f32(2.5f)}),
                    chunk(idSpotlight, {f32s({4, 5, 6, 20, 45})}), chunk(idAttenuation),
                    chunk(idOuterRange, {f32(40)})}),
        lightBlock("dark", {0, 0, 0}, {chunk(idLightOff)}),
        lightBlock("bulb", {7, 8, 9}, {}),
    }));
    const std::string& j = e.json;
    EXPECT_NE(j.find("\"extensionsUsed\":[\"KHR_lights_punctual\"]"), std::string::npos);
    const size_t lamp = j.find("{\"name\":\"lamp\",\"color\"");
    ASSERT_NE(lamp, std::string::npos) << j;
    const std::vector<double> colour = arrayAfter(j, "color", lamp);
    ASSERT_EQ(colour.size(), 3u);
    EXPECT_EQ(colour[0], 1.0);
    EXPECT_EQ(colour[1], 0.0);
    EXPECT_EQ(float(colour[2]), 51.0f / 255.0f);
    EXPECT_EQ(numberAfter(j, "intensity", lamp), 2.5);
    EXPECT_EQ(numberAfter(j, "range", lamp), 40.0);
    EXPECT_NE(j.find("\"type\":\"spot\"", lamp), std::string::npos);
    // Half of the 20 and 45 degree cones.
    EXPECT_EQ(float(numberAfter(j, "innerConeAngle", lamp)), float(10.0 * std::acos(-1.0) / 180.0));
    EXPECT_EQ(float(numberAfter(j, "outerConeAngle", lamp)), float(22.5 * std::acos(-1.0) / 180.0));
    // The light that is off is left out: the second light is the bulb, a point light.
    EXPECT_EQ(j.find("\"name\":\"dark\",\"color\""), std::string::npos);
    const size_t bulb = j.find("{\"name\":\"bulb\",\"color\"");
    ASSERT_NE(bulb, std::string::npos);
    EXPECT_NE(j.find("\"type\":\"point\"", bulb), std::string::npos);
    EXPECT_EQ(j.find("\"range\"", bulb), std::string::npos);

    // The lamp's node: at the file's (x, y, z) as glTF's (x, z, -y), turned so that its
    // -z looks at the target.
    const size_t node = j.find("{\"name\":\"lamp\",\"extensions\":{\"KHR_lights_punctual\":{\"light\":0}}");
    ASSERT_NE(node, std::string::npos) << j;
    EXPECT_EQ(arrayAfter(j, "translation", node), (std::vector<double>{1, 3, -2}));
    const std::vector<double> q = arrayAfter(j, "rotation", node);
    ASSERT_EQ(q.size(), 4u);
    // -z turned by q: the third column of q's matrix, negated.
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double look[3] = {-2 * (x * z + w * y), -2 * (y * z - w * x), -(1 - 2 * (x * x + y * y))};
    const double s = 1.0 / std::sqrt(3.0);
    EXPECT_NEAR(look[0], s, 1e-6);
    EXPECT_NEAR(look[1], s, 1e-6);
    EXPECT_NEAR(look[2], -s, 1e-6);
    EXPECT_NE(j.find("{\"name\":\"bulb\",\"extensions\":{\"KHR_lights_punctual\":{\"light\":1}}"), std::string::npos);
}

TEST(GltfLights, NoLightsNoExtension)
{
    const Exported e = exportScene(sceneFile({lightBlock("dark", {0, 0, 0}, {chunk(idLightOff)})}));
    EXPECT_EQ(e.json.find("KHR_lights_punctual"), std::string::npos);
}

TEST(GltfNormals, SmoothingGroupsGiveTheCornerNormals)
{
    // Two faces folded along the edge of vertices 0 and 1: one in the file's z = 0 plane,
    // one in its y = 0 plane, both facing away from the fold's inside.
    const auto fold = [](uint32_t first, uint32_t second, bool flatMaterial) {
        std::vector<Bytes> parts;
        Bytes faces =
            faceList({0, 2, 1, 0, 1, 3}, {chunk(idSmoothing, {u32(first), u32(second)}), faceMaterial("mat", {0, 1})});
        return sceneFile({materialBlock("mat", {chunk(idShading, {u16(flatMaterial ? 1 : 2)})}),
                          meshObject("m", {vertexList({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}), faces})});
    };
    struct Case {
        const char* what;
        Bytes file;
        bool smooth;
    };
    const Case cases[] = {
        {"a shared group", fold(1, 3, false), true},
        {"no shared group", fold(1, 2, false), false},
        {"mask 0", fold(0, 0, false), false},
        {"a flat material", fold(1, 1, true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Exported e = exportScene(c.file);
        // The first primitive's normals: its second accessor, over the second view.
        const size_t views = e.json.find("\"bufferViews\":[");
        ASSERT_NE(views, std::string::npos);
        const size_t second = e.json.find("{\"buffer\"", views + 16);
        const double offset = numberAfter(e.json, "byteOffset", second);
        ASSERT_LE(size_t(offset) + 18 * sizeof(float), e.buffer.size());
        float n[18];
        std::memcpy(n, e.buffer.data() + size_t(offset), sizeof n);
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(n[3 * k] * n[3 * k] + n[3 * k + 1] * n[3 * k + 1] + n[3 * k + 2] * n[3 * k + 2], 1.0, 1e-6);
        // Corners 0 and 2 of the first face and 0 and 1 of the second are the fold's
        // vertices: smooth, they share the mean of the two faces' normals; flat, each
        // keeps its face's.
        const float* a = &n[0];
        const float* b = &n[9];
        const bool same =
            std::fabs(a[0] - b[0]) < 1e-6f && std::fabs(a[1] - b[1]) < 1e-6f && std::fabs(a[2] - b[2]) < 1e-6f;
        EXPECT_EQ(same, c.smooth);
        // The corner off the fold keeps its face's own normal either way.
        const float* lone = &n[3];
        const float* across = &n[0];
        EXPECT_EQ(std::fabs(lone[0] - across[0]) < 1e-6f && std::fabs(lone[1] - across[1]) < 1e-6f &&
                      std::fabs(lone[2] - across[2]) < 1e-6f,
                  !c.smooth);
    }
}
