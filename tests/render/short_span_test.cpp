// Spans of every length around the run length, whole and cut at either screen
// edge, near and beyond 2^31 in depth, drawn by the texture, flat and colour
// and environment fillers and compared pixel for pixel (colour and depth) with
// a one-pixel-at-a-time model of the runs: exact values every 16 pixels from the span's start, the
// end values a full run ahead even for a shorter last run, linear steps
// between, the unsigned depth test and the blend.
#include <memory>
#include <string>

#include "fill_fixture.h"
#include "render/fill.h"
#include "render/state.h"

namespace {

// Draws the same four-cornered polygon twice from equal buffers, once with modelPolygon and once
// with fillTexture or fillFlat, and compares the results. The model takes its rows from
// beginPolygon, rowSpan and nextRow and works out for itself only what happens inside a span, so a
// mismatch points at the stepping, the depth test or the blend. Each case must open the screen,
// fill the buffers and copy them before the first draw. The width of 40 holds the longest uncut
// span: 33 pixels from 5.5 end at 38.5.
constexpr int32_t screenWidth = 40;
constexpr int32_t screenHeight = 4;

std::unique_ptr<MapImage> scrambledMap(uint32_t multiplier)
{
    auto map = std::make_unique<MapImage>();
    for (int i = 0; i < mapPixels; ++i) map->pixels[i] = (static_cast<uint32_t>(i) * multiplier) & 0x00FFFFFFu;
    return map;
}

// Fixed-point values at over-z values `o`, as one run end.
void modelValues(const double* o, int32_t kind, bool depth, int32_t* out)
{
    // The other attributes are stored divided by z, so the scale taken from 1/z is needed to turn
    // them back into fixed-point coordinates. kind is the end of the attribute range: values from
    // it onward are left untouched in out.
    const double z = depthScale(o[attrInvZ]);
    out[attrInvZ] = depth ? depthFromScaled(z) : fixedFromDouble(z);
    for (int a = attrU; a < kind; ++a) out[a] = fixedFromDouble(o[a] * z);
}

// The fillers the spans are drawn by.
enum class Filler { texture, flat, colourEnvironment, textureEnvironment, bumpEnvironment };

// The packed pair at pixel k of a run: 8.8 row and column from the 16.16
// values of slots `row` and `column`, stepped as one word.
uint32_t pairAt(const int32_t* from, const int32_t* delta, int row, int column, int32_t k)
{
    const auto pack = [](int32_t r, int32_t c) {
        return ((static_cast<uint32_t>(r) << 8) & 0xFFFF0000u) | ((static_cast<uint32_t>(c) >> 8) & 0xFFFFu);
    };
    return pack(from[row], from[column]) + static_cast<uint32_t>(k) * pack(delta[row], delta[column]);
}

// The texel a pair addresses: row = bits 24-31, column = bits 8-15.
uint32_t pairTexel(const MapImage& map, uint32_t pair)
{
    return map.pixels[((pair >> 16) & 0xFF00u) | ((pair >> 8) & 0xFFu)];
}

// A base colour plus half an environment texel, each byte saturated at 255.
uint32_t addHalf(uint32_t base, uint32_t e)
{
    uint32_t out = base & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sum = ((base >> shift) & 0xFFu) + (((e >> shift) & 0xFFu) >> 1);
        out |= (sum > 255 ? 255u : sum) << shift;
    }
    return out;
}

// The whole polygon drawn by the model into `frame` and `depth`.
void modelPolygon(const FaceLook& face, int32_t n, Filler filler, const MapImage* map, const MapImage* environment,
                  const MapImage* bump, std::vector<uint32_t>& frame, std::vector<uint32_t>& depth)
{
    const int32_t kind = filler == Filler::flat                                             ? leftEdgeDepth
                         : filler == Filler::texture || filler == Filler::colourEnvironment ? leftEdgeTexture
                                                                                            : leftEdgeDual;
    PolygonWalk walk;
    if (!beginPolygon(walk, wholeFrame, face, n, kind)) return;
    const bool testDepth = walk.writeMode >= writeDepth;
    const bool blend = walk.writeMode == writeBlend || walk.writeMode == writeDepthBlend;
    do {
        Span span;
        if (!rowSpan(walk, span)) continue;
        double overZ[maxAttributes];
        for (int a = 0; a < maxAttributes; ++a) overZ[a] = span.start[a];
        int32_t from[maxAttributes] = {}, to[maxAttributes] = {}, delta[maxAttributes] = {};
        modelValues(overZ, kind, testDepth, from);
        for (int32_t x = span.x, left = span.count; left > 0;) {
            const int32_t length = left < spanLength ? left : spanLength;
            for (int a = 0; a < kind; ++a) overZ[a] += walk.gradient16[a];
            modelValues(overZ, kind, testDepth, to);
            for (int a = 0; a < kind; ++a)
                delta[a] = static_cast<int32_t>(static_cast<uint32_t>(to[a]) - static_cast<uint32_t>(from[a])) >> 4;
            const int64_t depthDifference = static_cast<int64_t>(static_cast<uint32_t>(to[0])) -
                                            static_cast<int64_t>(static_cast<uint32_t>(from[0]));
            const uint32_t depthStep = static_cast<uint32_t>(depthDifference >> 4);
            for (int32_t k = 0; k < length; ++k) {
                const size_t at = static_cast<size_t>(span.y) * screenWidth + static_cast<size_t>(x + k);
                uint32_t value = face.colour;
                const uint32_t texturePair = pairAt(from, delta, attrV, attrU, k);
                const uint32_t environmentPair = pairAt(from, delta, attrReflU, attrReflV, k);
                if (filler == Filler::colourEnvironment) {
                    value = addHalf(face.colour, pairTexel(*map, texturePair));
                } else if (filler == Filler::textureEnvironment) {
                    value = addHalf(pairTexel(*map, texturePair), pairTexel(*environment, environmentPair));
                } else if (filler == Filler::bumpEnvironment) {
                    // The environment's column and row less the bump texel's two bytes, modulo 256.
                    const uint32_t b = pairTexel(*bump, texturePair);
                    const uint32_t column = ((environmentPair >> 8) - b) & 0xFFu;
                    const uint32_t row = ((environmentPair >> 24) - (b >> 8)) & 0xFFu;
                    value = addHalf(pairTexel(*map, texturePair), environment->pixels[(row << 8) | column]);
                } else if (filler == Filler::texture) {
                    const uint32_t u = static_cast<uint32_t>(from[attrU]) + static_cast<uint32_t>(k) * delta[attrU];
                    const uint32_t v = static_cast<uint32_t>(from[attrV]) + static_cast<uint32_t>(k) * delta[attrV];
                    value = map->pixels[((v >> 8) & 0xFF00u) | ((u >> 16) & 0xFFu)];
                }
                if (blend) value = blendPixel(value, frame[at]);
                const uint32_t d = static_cast<uint32_t>(from[0]) + static_cast<uint32_t>(k) * depthStep;
                if (!testDepth) {
                    frame[at] = value;
                } else if (d < depth[at]) {
                    frame[at] = value;
                    depth[at] = d;
                }
            }
            for (int a = 0; a < kind; ++a) from[a] = to[a];
            x += length;
            left -= length;
        }
    } while (nextRow(walk));
}

// How the depth buffer is filled before a span is drawn: every fourth pixel
// nearer than any face and every fourth the clear value, so that each group of
// four has pixels that pass and pixels that fail; or in blocks of eight of
// each kind, so that whole groups pass or fail, or are mixed where the blocks
// and the groups do not line up.
enum class DepthPattern { perPixel, blocks };

struct ShortSpans : FillTest {
    // Frame and depth buffer patterns: depths nearer than any face, the clear
    // value, and depths scattered around `around`.
    void fillBuffers(uint32_t around, DepthPattern pattern)
    {
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = (static_cast<uint32_t>(i) * 0x01030507u) & 0x00FFFFFFu;
        if (depthValues.empty()) return;
        for (size_t i = 0; i < depthValues.size(); ++i) {
            const uint32_t scatter = (static_cast<uint32_t>(i) * 2654435761u) >> 20;  // 0 .. 4095
            const size_t kind = pattern == DepthPattern::perPixel ? i % 4 : (i / 8) % 4;
            depthValues[i] = kind == 0 ? 0u : kind == 1 ? depthClearValue : around + scatter * 64u - 131072u;
        }
    }
};

TEST_F(ShortSpans, EveryLengthAndCutMatchesTheRunModel)
{
    const auto map = scrambledMap(2654435761u);
    const auto environment = scrambledMap(0x9E3779B1u * 7u);
    // Height differences of every size in both bytes.
    const auto bump = scrambledMap(0x85EBCA6Bu);
    const int32_t lengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 31, 32, 33};
    enum Cut { inside, cutAtLeft, cutAtRight };
    struct Depths {
        double left, right;
    };
    // Near, and across 65536 z = 2^31 (z = 32768), where depth values leave the signed range.
    const Depths depths[] = {{2.0, 5.0}, {32000.0, 34000.0}};
    for (const DepthPattern pattern : {DepthPattern::perPixel, DepthPattern::blocks})
        for (const bool depthTest : {false, true})
            for (const uint8_t transparency : {uint8_t{0}, uint8_t{1}})
                for (const Filler filler : {Filler::texture, Filler::flat, Filler::colourEnvironment,
                                            Filler::textureEnvironment, Filler::bumpEnvironment})
                    for (const Depths& z : depths)
                        for (const Cut cut : {inside, cutAtLeft, cutAtRight})
                            for (const int32_t length : lengths)
                                for (const bool triangle : {false, true}) {
                                    if (filler == Filler::flat && !depthTest) continue;  // no runs: one colour fill
                                    if (pattern == DepthPattern::blocks && !depthTest) continue;
                                    const char* const names[] = {"texture", "flat", "colour and environment",
                                                                 "texture and environment", "bumps and environment"};
                                    SCOPED_TRACE(std::string(names[static_cast<int>(filler)]) +
                                                 (depthTest ? " depth" : "") + (transparency ? " blended" : "") +
                                                 (pattern == DepthPattern::blocks ? " blocks" : "") + " z " +
                                                 std::to_string(z.left) + " cut " + std::to_string(cut) + " length " +
                                                 std::to_string(length) + (triangle ? " triangle" : ""));
                                    float left = 5.5f, right = 5.5f + static_cast<float>(length);
                                    if (cut == cutAtLeft) left = -7.25f, right = static_cast<float>(length) + 0.5f;
                                    if (cut == cutAtRight)
                                        left = static_cast<float>(screenWidth - length) + 0.5f,
                                        right = static_cast<float>(screenWidth) + 3.5f;
                                    // The reflection coordinates run across the map in other directions.
                                    const std::initializer_list<Corner> corners = {
                                        {left, 0, z.left, 0, 0, 17, 230},
                                        {left, 3, z.left, 0, 90, 140, 210},
                                        {right, 3, z.right, 200, 90, 60, 5},
                                        {right, 0, z.right, 200, 0, 250, 40}};
                                    openScreen(screenWidth, screenHeight, depthTest);
                                    const uint32_t around =
                                        static_cast<uint32_t>(depthFromScaled(65536.0 * (z.left + z.right) / 2));
                                    fillBuffers(around, pattern);
                                    std::vector<uint32_t> expectedFrame = frame, expectedDepth = depthValues;
                                    const FaceLook face = flatFace(0x00A0B0C0, transparency);
                                    // The quad, or a triangle of three of its corners,
                                    // which the fillers walk on their own.
                                    const Corner* c = corners.begin();
                                    const auto set = [&] {
                                        return triangle ? setPolygon({c[0], c[1], c[2]}) : setPolygon(corners);
                                    };
                                    int32_t n = set();
                                    modelPolygon(face, n, filler, map.get(), environment.get(), bump.get(),
                                                 expectedFrame, expectedDepth);
                                    n = set();
                                    if (filler == Filler::texture)
                                        fillTexture(wholeFrame, face, n, map.get());
                                    else if (filler == Filler::flat)
                                        fillFlat(wholeFrame, face, n);
                                    else if (filler == Filler::colourEnvironment)
                                        fillColourEnvironment(wholeFrame, face, n, map.get());
                                    else if (filler == Filler::textureEnvironment)
                                        fillTextureEnvironment(wholeFrame, face, n, map.get(), environment.get());
                                    else
                                        fillBumpEnvironment(wholeFrame, face, n, map.get(), environment.get(),
                                                            bump.get());
                                    EXPECT_EQ(frame, expectedFrame);
                                    EXPECT_EQ(depthValues, expectedDepth);
                                }
}

// The colour and environment filler's triangles take the textured triangles'
// walk (see triangleCases): they give the pixels and depths of the general
// walk of the polygon set-up and its runs, with the environment texels at the
// runs' pairs stepped pixel by pixel.
TEST_F(ShortSpans, ColourEnvironmentTrianglesDrawTheGeneralWalksPixels)
{
    const auto environment = scrambledMap(0x9E3779B1u * 7u);
    compareTriangleWalks(
        *this, flatFace(0x00A0B0C0),
        [&](DrawBand& band, const FaceLook& face, bool) {
            drawGeneralRuns(band, face, 3, [&](const SpanRuns& runs, int32_t k) {
                return addHalf(face.colour, pairTexel(*environment, pairAt(runs.from, runs.delta, attrV, attrU, k)));
            });
        },
        [&](DrawBand& band, const FaceLook& face) { fillColourEnvironment(band, face, 3, environment.get()); });
}

}  // namespace
