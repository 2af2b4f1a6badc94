// The Lights mode's lighting, from small scenes read through the reader: each corner's
// colour against a computation of the lighting written out here, and the corners split
// by smoothing group.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "math/vecmath.h"
#include "render/lighting.h"
#include "render/render.h"
#include "render/state.h"
#include "render/view.h"
#include "scene/reader.h"
#include "scene/scene.h"
#include "support/chunk_builder.h"

namespace {

// Ids of the nested chunks the scenes are built from. In these tests idMain holds idEditor, which
// holds the materials, the ambient light and the named objects; an object holds either one light
// or one triangle mesh, whose face list carries the material and smoothing sub-chunks.
constexpr uint16_t idMain = 0x4D4D, idEditor = 0x3D3D, idObject = 0x4000, idTriMesh = 0x4100;
constexpr uint16_t idVertices = 0x4110, idFaces = 0x4120, idFaceMaterial = 0x4130, idSmoothing = 0x4150;
constexpr uint16_t idLight = 0x4600, idSpotlight = 0x4610, idLightOff = 0x4620, idAttenuation = 0x4625;
constexpr uint16_t idInner = 0x4659, idOuter = 0x465A, idMultiplier = 0x465B;
constexpr uint16_t idAmbientLight = 0x2100, idMaterial = 0xAFFF, idMaterialName = 0xA000;
constexpr uint16_t idAmbient = 0xA010, idDiffuse = 0xA020, idSpecular = 0xA030, idShininess = 0xA040;
constexpr uint16_t idStrength = 0xA041, idSelfIllumination = 0xA084, idRgbFloat = 0x0010, idRgbByte = 0x0011;
constexpr uint16_t idPercent = 0x0030;

// The colour sits in a sub-chunk of its own, here as three bytes from 0 to 255; light and ambient
// light colours use idRgbFloat instead, where 1 is full strength.
Bytes colourChunk(uint16_t id, uint8_t r, uint8_t g, uint8_t b)
{
    return chunk(id, {chunk(idRgbByte, {raw({r, g, b})})});
}

Bytes percentChunk(uint16_t id, uint16_t value)
{
    return chunk(id, {chunk(idPercent, {u16(value)})});
}

// A material "m": diffuse, ambient and specular colours, shininess, its strength and the
// self-illumination, in percent.
struct MaterialSpec {
    // By default only the diffuse term can show: ambient and specular are black and the strength
    // is 0, so a case sets just the fields it is about.
    uint8_t diffuse[3] = {200, 200, 200};
    uint8_t ambient[3] = {0, 0, 0};
    uint8_t specular[3] = {0, 0, 0};
    uint16_t shininess = 0, strength = 0, selfIllumination = 0;
};

// The name "m" has to match the one in quadObject's face material chunk, which is how the quad's
// faces find this material.
Bytes materialChunk(const MaterialSpec& m)
{
    return chunk(idMaterial,
                 {chunk(idMaterialName, {cstr("m")}), colourChunk(idAmbient, m.ambient[0], m.ambient[1], m.ambient[2]),
                  colourChunk(idDiffuse, m.diffuse[0], m.diffuse[1], m.diffuse[2]),
                  colourChunk(idSpecular, m.specular[0], m.specular[1], m.specular[2]),
                  percentChunk(idShininess, m.shininess), percentChunk(idStrength, m.strength),
                  percentChunk(idSelfIllumination, m.selfIllumination)});
}

// A light as the test states it, in engine axes (the file's y and z exchanged).
struct LightSpec {
    double pos[3];
    float colour[3] = {1, 1, 1};
    float multiplier = 1;
    bool off = false;
    bool spot = false;
    double target[3] = {0, 0, 0};
    // Full cone angles in degrees; expectedColour halves them before taking the cosine. They count
    // only when spot is set, as the ranges below count only with attenuate.
    float hotspot = 0, falloff = 0;
    bool attenuate = false;
    float inner = 0, outer = 0;
};

// Positions and targets are written x, z, y, so a light at engine (0, 3, 0) is stored as (0, 0,
// 3). The index gives each light object a name of its own.
Bytes lightChunk(const LightSpec& l, int index)
{
    Bytes parts = chunk(idRgbFloat, {f32s({l.colour[0], l.colour[1], l.colour[2]})});
    append(parts, chunk(idMultiplier, {f32(l.multiplier)}));
    // This chunk has no content: its presence alone switches the light off. The attenuation chunk
    // below works the same way, with the two ranges in chunks beside it.
    if (l.off) append(parts, chunk(idLightOff));
    if (l.attenuate)
        append(parts, cat({chunk(idAttenuation), chunk(idInner, {f32(l.inner)}), chunk(idOuter, {f32(l.outer)})}));
    if (l.spot)
        append(parts,
               chunk(idSpotlight,
                     {f32s({float(l.target[0]), float(l.target[2]), float(l.target[1]), l.hotspot, l.falloff})}));
    return chunk(idObject, {cstr("light" + std::to_string(index)),
                            chunk(idLight, {f32s({float(l.pos[0]), float(l.pos[2]), float(l.pos[1])}), parts})});
}

// The quad of the tests: engine y = 0, x and z from -1 to 1, facing up (+y), as two
// faces of one smoothing group.
const double quadCorners[4][3] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};

// Each face record is three vertex indices and a flags word, here 0. The faces are (0, 1, 2) and
// (0, 2, 3), an order CornersAgainstTheLightingWrittenOut repeats when it pairs colours with
// corners. The material lists both faces, and both smoothing masks are 1.
Bytes quadObject()
{
    Bytes vertices = u16(4);
    for (const auto& c : quadCorners) append(vertices, f32s({float(c[0]), float(c[2]), float(c[1])}));
    // Counter-clockwise seen from above in the file's axes.
    return chunk(idObject, {cstr("quad"),
                            chunk(idTriMesh, {chunk(idVertices, {vertices}),
                                              chunk(idFaces, {u16(2), u16s({0, 1, 2, 0, 0, 2, 3, 0}),
                                                              chunk(idFaceMaterial, {cstr("m"), u16(2), u16s({0, 1})}),
                                                              chunk(idSmoothing, {u32(1), u32(1)})})})});
}

// The lighting written out for one point of the quad (normal +y), from the test's own
// statement of the light and the material.
std::vector<double> expectedColour(const double p[3], const std::vector<LightSpec>& lights, const MaterialSpec& m,
                                   const float ambientLight[3], const double eye[3])
{
    const double n[3] = {0, 1, 0};
    std::vector<double> out(3);
    // Ambient light reaches the point whatever the lights do, so it is the starting value: a
    // factor around 0 to 1 times a colour from 0 to 255.
    for (int c = 0; c < 3; ++c) out[c] = ambientLight[c] * m.ambient[c];
    for (const LightSpec& l : lights) {
        if (l.off) continue;
        double d[3], v[3];
        for (int c = 0; c < 3; ++c) {
            d[c] = l.pos[c] - p[c];
            v[c] = eye[c] - p[c];
        }
        // Both lengths are divided by further down, so neither a light nor the eye may lie exactly
        // on a corner.
        const double dist = std::hypot(d[0], d[1], d[2]), eyeDist = std::hypot(v[0], v[1], v[2]);
        const double cosIn = (d[0] * n[0] + d[1] * n[1] + d[2] * n[2]) / dist;
        // A light in the plane of the quad or below it gives neither diffuse light nor a
        // highlight.
        if (cosIn <= 0) continue;
        double share = 1;
        if (l.spot) {
            double axis[3];
            for (int c = 0; c < 3; ++c) axis[c] = l.target[c] - l.pos[c];
            const double len = std::hypot(axis[0], axis[1], axis[2]);
            // The minus sign is needed because d runs from the point to the light while the axis
            // runs from the light to its target; on the axis cosOff is 1.
            const double cosOff = -(d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2]) / (dist * len);
            const double hot = std::cos(l.hotspot / 2 * M_PI / 180), fall = std::cos(l.falloff / 2 * M_PI / 180);
            // Cosines are compared, so a larger value means nearer the axis, and the fade is
            // linear in the cosine, not in the angle. With the light at height 4, hotspot 10 and
            // falloff 60, a corner has cosOff 0.943 between fall 0.866 and hot 0.996, so its share
            // is 0.077 / 0.130 = 0.59.
            share = cosOff >= hot ? 1 : cosOff <= fall ? 0 : (cosOff - fall) / (hot - fall);
        }
        // Full light up to the inner range, none from the outer one on, linear between. With
        // ranges 2.1 and 3, a corner 2.449 away keeps 0.551 / 0.9 = 0.61 of the light.
        if (l.attenuate) share *= dist <= l.inner ? 1 : dist >= l.outer ? 0 : (l.outer - dist) / (l.outer - l.inner);
        double h[3];
        for (int c = 0; c < 3; ++c) h[c] = d[c] / dist + v[c] / eyeDist;
        const double cosHalf = h[1] / std::hypot(h[0], h[1], h[2]);
        // h[1] over its length is the cosine between the half vector and the +y normal. The
        // exponent is integer arithmetic: shininess 0 gives 1 and 100 gives 128. A cosine of 0.937
        // stays 0.937 with the first and falls below 0.001 with the second.
        const double highlight = m.strength / 100.0 * std::pow(cosHalf, 1 + m.shininess * 127 / 100);
        for (int c = 0; c < 3; ++c)
            out[c] += l.colour[c] * l.multiplier * share * (cosIn * m.diffuse[c] + highlight * m.specular[c]);
    }
    for (int c = 0; c < 3; ++c) {
        const double s = m.selfIllumination / 100.0;
        // Self-illumination blends toward the diffuse colour before the clamp. The clamp matters
        // with multiplier 2: at cosine 0.873 a diffuse of 200 comes to 349 and is cut to 255.
        out[c] = std::min(255.0, std::max(0.0, out[c] * (1 - s) + m.diffuse[c] * s));
    }
    return out;
}

// Builds a scene in memory, loads it and runs the lighting on it without drawing a frame. The
// scene, the lighting results, the view matrix and the frame settings are globals shared by all
// tests, so lightFrom drops the old scene before loading and puts the mode back, and TearDown
// releases the rest. Tests then read the results through cornerColour and the captured output in
// printed.
class LightingTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        releaseLighting();
        releaseScene();
    }

    // Loads the scene, prepares it and lights it as one frame seen from `eye`.
    void lightFrom(const Bytes& file, const double eye[3])
    {
        releaseScene();
        testing::internal::CaptureStdout();
        ASSERT_TRUE(loadSceneFromMemory(file.data(), file.size()));
        prepareLighting();
        // No view is worked out here to decide which objects are seen, so every object is marked
        // visible by hand before lighting.
        for (int32_t o = 0; o < objectCount; ++o) objects[o]->visible = 1;
        // The view is a pure translation that brings the eye to the origin, without any rotation;
        // this is how the eye position reaches the lighting.
        mat_identity(viewMatrix);
        mat_translate(-eye[0], -eye[1], -eye[2], viewMatrix, viewMatrix);
        frameSettings.mode = renderModeLights;
        lightScene();
        printed = testing::internal::GetCapturedStdout();
        frameSettings.mode = renderModeMaterials;
    }

    // litFaceCorners holds three entries per face, each an index into litColours; corners that
    // were not split share an index and so a colour. The pointer refers to the renderer's own
    // array: read it before lighting another scene.
    const float* cornerColour(uint32_t face, int corner) { return litColours[litFaceCorners[3 * face + corner]]; }

    std::string printed;
};

TEST_F(LightingTest, CornersAgainstTheLightingWrittenOut)
{
    struct Case {
        const char* what;
        std::vector<LightSpec> lights;
        MaterialSpec material;
        float ambient[3];
    };
    auto omni = [](double x, double y, double z) {
        LightSpec l{};
        l.pos[0] = x;
        l.pos[1] = y;
        l.pos[2] = z;
        return l;
    };
    auto red = omni(0, 3, 0);
    red.colour[1] = red.colour[2] = 0;
    auto doubled = omni(0.5, 2, 0);
    doubled.multiplier = 2;
    auto off = omni(0, 3, 0);
    off.off = true;
    // The light hangs 4 above the quad's centre and aims at (tx, 0, 0). Aimed straight down, each
    // corner lies 19.5 degrees off the axis: inside a 90 degree hotspot (half angle 45), and
    // between the half angles 5 and 30 of the 10 and 60 case. With tx 40 the axis leans 84 degrees
    // away and misses the quad.
    auto spotAt = [&](double tx, float hotspot, float falloff) {
        LightSpec l = omni(0, 4, 0);
        l.spot = true;
        l.target[0] = tx;
        l.hotspot = hotspot;
        l.falloff = falloff;
        return l;
    };
    auto attenuated = omni(0, 2, 0);
    attenuated.attenuate = true;
    attenuated.inner = 2.1f;  // nearer than every corner (each sqrt(6) away): only the ranges between count
    attenuated.outer = 3.0f;
    auto shiny = [](uint16_t shininess) {
        MaterialSpec m;
        m.diffuse[0] = m.diffuse[1] = m.diffuse[2] = 60;
        m.specular[0] = m.specular[1] = m.specular[2] = 255;
        m.shininess = shininess;
        m.strength = 100;
        return m;
    };
    MaterialSpec dull;
    // Used with a light that is off, so only the ambient term remains: (0.5, 1, 1) times (100, 50,
    // 0) gives (50, 50, 0).
    MaterialSpec ambientOnly;
    ambientOnly.ambient[0] = 100;
    ambientOnly.ambient[1] = 50;
    // At 100 percent the light received is blended out completely: the expected colour is the
    // diffuse (10, 100, 250), although the lamp is red.
    MaterialSpec glowing;
    glowing.diffuse[0] = 10;
    glowing.diffuse[1] = 100;
    glowing.diffuse[2] = 250;
    glowing.selfIllumination = 100;
    const Case cases[] = {
        {"one red omni light: red only", {red}, dull, {0, 0, 0}},
        {"a light behind the face adds nothing", {omni(0, -3, 0)}, dull, {0, 0, 0}},
        {"a spot cone's hotspot covers the quad", {spotAt(0, 90, 120)}, dull, {0, 0, 0}},
        {"between hotspot and falloff the light fades", {spotAt(0, 10, 60)}, dull, {0, 0, 0}},
        {"outside the falloff no light", {spotAt(40, 10, 20)}, dull, {0, 0, 0}},
        {"attenuation falls between the ranges", {attenuated}, dull, {0, 0, 0}},
        {"an off light", {off}, dull, {0, 0, 0}},
        {"multiplier 2", {doubled}, dull, {0, 0, 0}},
        {"shininess 0: a wide highlight", {omni(0.5, 2, 0)}, shiny(0), {0, 0, 0}},
        {"shininess 100: a tight highlight", {omni(0.5, 2, 0)}, shiny(100), {0, 0, 0}},
        {"ambient only", {off}, ambientOnly, {0.5f, 1, 1}},
        {"self-illumination 100 %", {red}, glowing, {0, 0, 0}},
    };
    // Off centre on purpose of the geometry: the corners see the eye at different angles, so a
    // highlight computed for the wrong corner would differ.
    const double eye[3] = {0.3, 5, 0.2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Bytes> parts{materialChunk(c.material)};
        if (c.ambient[0] + c.ambient[1] + c.ambient[2] > 0)
            parts.push_back(
                chunk(idAmbientLight, {chunk(idRgbFloat, {f32s({c.ambient[0], c.ambient[1], c.ambient[2]})})}));
        for (size_t i = 0; i < c.lights.size(); ++i) parts.push_back(lightChunk(c.lights[i], int(i)));
        parts.push_back(quadObject());
        Bytes editor;
        for (const Bytes& p : parts) append(editor, p);
        lightFrom(chunk(idMain, {chunk(idEditor, {editor})}), eye);
        // A scene whose only light is switched off still counts as having one, so the fallback to
        // a light at the viewer must not be announced.
        EXPECT_EQ(printed.find("no light"), std::string::npos);
        const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (uint32_t f = 0; f < 2; ++f)
            for (int k = 0; k < 3; ++k) {
                const std::vector<double> want =
                    expectedColour(quadCorners[corners[f][k]], c.lights, c.material, c.ambient, eye);
                const float* got = cornerColour(f, k);
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_NEAR(got[ch], want[ch], 0.01) << "corner " << k << " channel " << ch;
            }
    }
}

TEST_F(LightingTest, ASceneWithoutLightIsLitFromTheViewerAndSaysSoOnce)
{
    const double eye[3] = {0, 5, 0};
    MaterialSpec m;
    Bytes file = chunk(idMain, {chunk(idEditor, {materialChunk(m), quadObject()})});
    lightFrom(file, eye);
    EXPECT_TRUE(lightingFromTheViewer());
    const std::string told = "The scene has no light: it is lit from the viewer\n";
    ASSERT_GE(printed.size(), told.size());
    // Only the end of the output is compared, since loading and preparing are captured too and may
    // print before it.
    EXPECT_EQ(printed.substr(printed.size() - told.size()), told);
    // The fallback is expected to equal a white light of multiplier 1 at the eye. For corner 0 the
    // cosine is 5 / sqrt(27) = 0.962, so the diffuse 200 gives about 192.5.
    LightSpec atEye{};
    atEye.pos[1] = 5;
    const float none[3] = {0, 0, 0};
    EXPECT_NEAR(cornerColour(0, 0)[0], expectedColour(quadCorners[0], {atEye}, m, none, eye)[0], 0.01);
    // Lighting the same scene a second time must stay silent: the message belongs to the scene,
    // not to each frame.
    testing::internal::CaptureStdout();
    frameSettings.mode = renderModeLights;
    lightScene();
    frameSettings.mode = renderModeMaterials;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Smoothing groups: corners are split exactly where the groups around a vertex differ.
TEST_F(LightingTest, CornersSplitWhereGroupsDiffer)
{
    // A box: 8 vertices, 12 faces, two to a side.
    const float v[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // Each side becomes two faces, so side s owns faces 2s and 2s + 1. The vertices are written as
    // they stand, in the file's axes, where z points up: side 0 is the bottom and side 1 the top.
    const uint16_t sides[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    struct Case {
        const char* what;
        uint32_t masks[6];  // per side
        // Number of distinct lit corners expected. Three sides meet at each of the 8 vertices: all
        // apart gives 24, all joined 8, and a cap corner plus one wall corner 16. Mask 0 gives 24
        // and not 36, because the two faces of one flat side still share their corners.
        size_t splits;
        bool flatSides;
    };
    const Case cases[] = {
        {"six groups: every side flat", {1, 2, 4, 8, 16, 32}, 24, true},
        {"no groups at all: flat", {0, 0, 0, 0, 0, 0}, 24, true},
        {"one group: one corner a vertex", {1, 1, 1, 1, 1, 1}, 8, false},
        // Sides 0 and 1 (bottom and top) have a group of their own; the four walls share one.
        {"mixed: the walls smooth, the caps apart", {1, 2, 4, 4, 4, 4}, 16, false},
    };
    const double eye[3] = {0.5, 0.5, 9};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes vertices = u16(8);
        for (const auto& p : v) append(vertices, f32s({p[0], p[1], p[2]}));
        // The masks are gathered apart, one per face in face order, because their chunk has to
        // follow the complete list of face records.
        Bytes faces = u16(12), masks;
        for (int s = 0; s < 6; ++s) {
            const uint16_t* q = sides[s];
            append(faces, u16s({q[0], q[1], q[2], 0, q[0], q[2], q[3], 0}));
            append(masks, cat({u32(c.masks[s]), u32(c.masks[s])}));
        }
        append(faces, chunk(idSmoothing, {masks}));
        // Far away, so that a flat side's corners see it at one angle.
        LightSpec l{};
        // About 61,600 units away, moving one unit along a side changes the light's cosine by no
        // more than about 1 / 61,600, or 0.004 on a scale of 255, which stays under the 0.01
        // tolerance below.
        l.pos[0] = 3e4;
        l.pos[1] = 2e4;
        l.pos[2] = 5e4;
        Bytes file = chunk(
            idMain, {chunk(idEditor, {lightChunk(l, 0),
                                      chunk(idObject, {cstr("box"), chunk(idTriMesh, {chunk(idVertices, {vertices}),
                                                                                      chunk(idFaces, {faces})})})})});
        lightFrom(file, eye);
        // 36 entries are 12 faces times 3 corners; the set keeps each lit corner index once, so
        // its size is the number of corners after splitting.
        std::set<uint32_t> used(litFaceCorners, litFaceCorners + 36);
        EXPECT_EQ(used.size(), c.splits);
        if (!c.flatSides) continue;
        // Six flat colours: one per side, on all six of its corners.
        std::set<int> sideColours;
        for (uint32_t f = 0; f < 12; ++f) {
            // f & ~1u is the first face of the side, for example 6 for face 7, so both faces are
            // held against the same corner.
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(cornerColour(f, k)[0], cornerColour(f & ~1u, 0)[0], 0.01);
            // Keys are whole hundredths of the red channel. The lit sides have cosines in the
            // ratio 3 : 2 : 5, so they give three different keys, and the unlit sides share the
            // fourth.
            sideColours.insert(int(cornerColour(f, 0)[0] * 100));
        }
        EXPECT_EQ(sideColours.size(), 4u);  // three sides face the light, three see none of it
    }
}

}  // namespace

// Points lit two at a time take the same colours, to the bit, as points lit one by one,
// whichever branch each of a pair takes: in front of a light or behind it, inside, across
// or outside a spot cone, before, between or past the attenuation ranges (also the wrong
// way round), at the light
// itself, with and without a highlight.
TEST(LightingPairs, GiveTheColoursOfOnePointAtATime)
{
    // Seven lights mix the branches: odd ones are spots, those from index 3 on are attenuated, so
    // 3 and 5 are both, and 0 and 2 are plain.
    std::vector<LightSource> sources;
    for (int i = 0; i < 7; ++i) {
        LightSource l{};
        l.x = 3.0 * std::cos(i * 1.1);
        l.y = 2.0 - i;
        l.z = 3.0 * std::sin(i * 1.1);
        l.red = 0.9f - 0.1f * float(i);
        l.green = 0.5f;
        l.blue = i == 4 ? 0.0f : 1.2f;
        if (i % 2 == 1) {
            l.spot = 1;
            // Spots aim at the origin, the centre of the points below. The direction is stored at
            // unit length, and the light is at least 3 away from the origin, so the division is
            // never by zero.
            const double d[3] = {-l.x, -l.y, -l.z}, length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            l.dirX = d[0] / length;
            l.dirY = d[1] / length;
            l.dirZ = d[2] / length;
            // LightSource takes cosines of the half angles, not degrees, so the hotspot's value is
            // the larger one: about 8 degrees against 26.
            l.cosHotspot = 0.99f;
            l.cosFalloff = 0.9f;
        }
        if (i >= 3) {
            l.attenuate = 1;
            // The last one's ranges the wrong way round: nothing from its outer range on.
            l.innerRange = i == 6 ? 5.0f : 2.0f;
            l.outerRange = i == 6 ? 3.5f : 4.5f;
        }
        sources.push_back(l);
    }
    // One point at the first light itself.
    std::vector<double> p, n;
    // An odd count, so that when the points are taken in pairs one is left without a partner.
    for (int i = 0; i < 41; ++i) {
        const double a = 0.37 * i, b = 0.23 * i;
        const double dir[3] = {std::cos(a) * std::sin(b), std::cos(b), std::sin(a) * std::sin(b)};
        for (int c = 0; c < 3; ++c) {
            // Points lie on a sphere of radius 1.5 around the origin, except point 7, which sits
            // on light 0 and so has distance 0 to it. Every fifth normal is turned inward, which
            // puts points lit from the front and from behind next to each other.
            p.push_back(i == 7 ? (c == 0 ? sources[0].x : c == 1 ? sources[0].y : sources[0].z) : 1.5 * dir[c]);
            n.push_back(i % 5 == 0 ? -dir[c] : dir[c]);
        }
    }
    const int32_t count = int32_t(p.size() / 3);
    struct Look {
        const char* what;
        float specular, strength;
        int32_t exponent;
        float selfIllumination;
    };
    const Look cases[] = {
        {"dull", 0, 0, 1, 0},
        {"a wide highlight", 255, 1, 1, 0},
        {"a tight highlight, half self-illuminated", 200, 0.5f, 128, 0.5f},
    };
    for (const Look& c : cases) {
        SCOPED_TRACE(c.what);
        SurfaceLook look{};
        for (int ch = 0; ch < 3; ++ch) {
            look.ambient[ch] = 40.0f * float(ch);
            look.diffuse[ch] = 250.0f - 60.0f * float(ch);
            look.specular[ch] = c.specular;
        }
        look.strength = c.strength;
        look.exponent = c.exponent;
        look.selfIllumination = c.selfIllumination;
        // One eye is outside the sphere of points and one at its centre, where the outward normals
        // face away from the viewer and the inward ones toward it.
        const double eyes[2][3] = {{0.5, 6.0, -4.0}, {0.0, 0.0, 0.0}};
        for (const auto& eye : eyes) {
            // The frame takes a pointer to the lights with their count, so sources has to stay
            // alive and unchanged in size while the frame is used.
            const LightingFrame frame{sources.data(), int32_t(sources.size()), {0.1f, 0.2f, 0.3f}, eye[0], eye[1],
                                      eye[2]};
            std::vector<float> one(p.size()), pairs(p.size());
            // The reference: each point lit by a call of its own, from the same arrays that
            // lightPoints then gets in one call.
            for (int32_t i = 0; i < count; ++i) lightPoint(frame, look, &p[3 * i], &n[3 * i], &one[3 * i]);
            lightPoints(frame, look, p.data(), n.data(), pairs.data(), count);
            for (int32_t i = 0; i < count; ++i)
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_EQ(std::bit_cast<uint32_t>(pairs[3 * i + ch]), std::bit_cast<uint32_t>(one[3 * i + ch]))
                        << "point " << i << " channel " << ch;
        }
    }
}
