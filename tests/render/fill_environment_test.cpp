// The environment fillers: saturation, the coordinates each one samples the
// environment with, bump displacement and the packed coordinate carry.
#include <memory>

#include "fill_fixture.h"
#include "render/fill.h"
#include "render/state.h"

namespace {

std::unique_ptr<MapImage> constantMap(uint32_t value)
{
    auto map = std::make_unique<MapImage>();
    for (uint32_t& p : map->pixels) p = value;
    return map;
}

uint32_t& texel(MapImage& map, int32_t row, int32_t column)
{
    return map.pixels[row * 256 + column];
}

struct EnvironmentFill : FillTest {};

constexpr int fillerTextureEnvironment = 0, fillerColourEnvironment = 1, fillerBumpEnvironment = 2;
const char* const fillerNames[] = {"fillTextureEnvironment", "fillColourEnvironment", "fillBumpEnvironment"};

void runFiller(int filler, const FaceLook& face, int32_t n, const MapImage* texture, const MapImage* environment,
               const MapImage* bump)
{
    switch (filler) {
    case fillerTextureEnvironment: fillTextureEnvironment(wholeFrame, face, n, texture, environment); break;
    case fillerColourEnvironment: fillColourEnvironment(wholeFrame, face, n, environment); break;
    case fillerBumpEnvironment: fillBumpEnvironment(wholeFrame, face, n, texture, environment, bump); break;
    }
}

TEST_F(EnvironmentFill, HalfTheEnvironmentIsAddedWithSaturation)
{
    struct Case {
        uint32_t base, environment, result;
    };
    const Case cases[] = {
        {0x0080C800, 0x00FFFFFF, 0x00FFFF7F},  // white adds 127: 128 -> 255, 200 saturates, 0 -> 127
        {0x0080C800, 0x00000000, 0x0080C800},  // black leaves the base unchanged
        {0x0080C800, 0x00030507, 0x0081CA03},  // halves drop the lowest bit
        {0x00FF01FE, 0x00020203, 0x00FF02FF}, {0xA580C800, 0xFFFFFFFF, 0xA5FFFF7F},  // the top byte is the base's
    };
    const auto bump = constantMap(0);
    for (const Case& c : cases)
        for (int filler = 0; filler < 3; ++filler) {
            SCOPED_TRACE(testing::Message()
                         << fillerNames[filler] << std::hex << " base " << c.base << " env " << c.environment);
            openScreen(12, 8, false, 0x00123456);
            const auto texture = constantMap(c.base);
            const auto environment = constantMap(c.environment);
            runFiller(filler, flatFace(c.base), setPolygon({{2, 2, 2.0}, {2, 6, 2.0}, {10, 6, 2.0}, {10, 2, 2.0}}),
                      texture.get(), environment.get(), bump.get());
            EXPECT_EQ(pixel(5, 3), c.result);
            EXPECT_EQ(drawnCount(0x00123456), 32);
        }
}

TEST_F(EnvironmentFill, BumpDifferencesMoveTheEnvironmentLookup)
{
    // Environment coordinates row 20.5, column 10.5 everywhere; only the texel
    // the case expects is lit, on a black texture.
    struct Case {
        uint32_t bump;
        int32_t row, column;
    };
    const Case cases[] = {
        {0x00000000, 20, 10},  {0x000000FF, 20, 11},  // 255 moves one texel in the positive direction
        {0x0000FF00, 21, 10},  {0x00000101, 19, 9},  {0x0000000B, 20, 255},  // wraps modulo 256
        {0x00001600, 254, 10}, {0x12340001, 20, 9},                          // only the two low bytes count
    };
    const auto texture = constantMap(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.bump);
        openScreen(12, 8);
        auto environment = constantMap(0);
        texel(*environment, c.row, c.column) = 0x00FFFFFF;
        const auto bump = constantMap(c.bump);
        const float row = 20.5f, column = 10.5f;
        fillBumpEnvironment(wholeFrame, flatFace(0),
                            setPolygon({{2, 2, 2.0, 0, 0, row, column},
                                        {2, 6, 2.0, 0, 0, row, column},
                                        {10, 6, 2.0, 0, 0, row, column},
                                        {10, 2, 2.0, 0, 0, row, column}}),
                            texture.get(), environment.get(), bump.get());
        EXPECT_EQ(pixel(5, 3), 0x007F7F7Fu);
    }
}

// Texels whose halves give back the coordinates below 128: blue column, green row.
std::unique_ptr<MapImage> doubledAddressMap()
{
    auto map = std::make_unique<MapImage>();
    for (int32_t r = 0; r < 256; ++r)
        for (int32_t c = 0; c < 256; ++c) texel(*map, r, c) = ((r * 2u & 0xFF) << 8) | (c * 2u & 0xFF);
    return map;
}

TEST_F(EnvironmentFill, BothPairsArePerspectiveCorrectAtRunStarts)
{
    // The receding quad (1/z = 1 - x / 64), cut to a 20-pixel span; the receding
    // coordinate goes 0 to 64 and the other is constant 5. Columns as for the
    // 16.16 texture filler: the packed steps lose only bits that do not show here.
    const auto black = constantMap(0);
    const auto address = doubledAddressMap();
    struct Case {
        const char* name;
        bool recedingTexture;  // else the reflection column recedes
    };
    const Case cases[] = {{"texture pair", true}, {"environment pair", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openScreen(20, 8);
        const float u0 = c.recedingTexture ? 0 : 5, u1 = c.recedingTexture ? 64 : 5;
        const float v = 5;
        const float reflV0 = c.recedingTexture ? 5 : 0, reflV1 = c.recedingTexture ? 5 : 64;
        const float reflU = 5;
        const int32_t n = setPolygon({{0, 0, 1.0, u0, v, reflU, reflV0},
                                      {0, 4, 1.0, u0, v, reflU, reflV0},
                                      {32, 4, 2.0, u1, v, reflU, reflV1},
                                      {32, 0, 2.0, u1, v, reflU, reflV1}});
        const MapImage* texture = c.recedingTexture ? address.get() : black.get();
        const MapImage* environment = c.recedingTexture ? black.get() : address.get();
        fillTextureEnvironment(wholeFrame, flatFace(0), n, texture, environment);
        const int32_t columns[][2] = {{0, 1}, {8, 12}, {15, 21}, {16, 23}, {17, 25}, {18, 28}, {19, 31}};
        const uint32_t scale = c.recedingTexture ? 2 : 1;  // texture texels are not halved
        for (const auto& xc : columns) {
            EXPECT_EQ(pixel(xc[0], 1) & 0xFF, scale * xc[1]) << "x " << xc[0];
            EXPECT_EQ((pixel(xc[0], 1) >> 8) & 0xFF, scale * 5) << "x " << xc[0];
        }
    }
}

TEST_F(EnvironmentFill, ACarryOutOfTheColumnHalfMovesTheRow)
{
    // Colour-environment filler: the environment is addressed by texU (column,
    // 99 at pixel 0, falling by 1 per pixel) and texV (row 20 + 255/256). The
    // negative column step carries into the row half: pixel 1 reads row 21.
    openScreen(40, 8);
    auto environment = constantMap(0);
    texel(*environment, 20, 99) = 0x00040404;
    texel(*environment, 20, 98) = 0x00020202;
    texel(*environment, 21, 98) = 0x00FEFEFE;
    const float v = 20.99609375f;
    fillColourEnvironment(
        wholeFrame, flatFace(0),
        setPolygon({{0, 0, 1.0, 100, v}, {0, 4, 1.0, 100, v}, {32, 4, 1.0, 68, v}, {32, 0, 1.0, 68, v}}),
        environment.get());
    EXPECT_EQ(pixel(0, 0), 0x00020202u);
    EXPECT_EQ(pixel(1, 0), 0x007F7F7Fu);
}

uint32_t scramble(uint32_t i)
{
    i ^= i >> 7;
    i *= 0x9E3779B1u;
    return (i ^ (i >> 15)) & 0x00FFFFFFu;
}

TEST_F(EnvironmentFill, FlatBumpMapMatchesTheTextureEnvironmentFiller)
{
    auto texture = std::make_unique<MapImage>();
    auto environment = std::make_unique<MapImage>();
    for (int i = 0; i < mapPixels; ++i) {
        texture->pixels[i] = scramble(i);
        environment->pixels[i] = scramble(i + 99991);
    }
    const auto bump = constantMap(0);
    // A receding, rotated quad with all four coordinates varying, in every write mode.
    const std::initializer_list<Corner> quad = {{3.5f, 1.25f, 30.0, 10, 200, 40, 250},
                                                {1.75f, 27.5f, 80.0, -300, 50, 60, 5},
                                                {45.25f, 30.5f, 200.0, 90, -70, 250, 20},
                                                {40.5f, 3.75f, 60.0, 400, 300, 128, 128}};
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        const bool depth = mode >= 2;
        const FaceLook face = flatFace(0, static_cast<uint8_t>(mode & 1));
        openScreen(48, 32, depth, 0x00405060);
        fillTextureEnvironment(wholeFrame, face, setPolygon(quad), texture.get(), environment.get());
        const std::vector<uint32_t> expected = frame;
        openScreen(48, 32, depth, 0x00405060);
        fillBumpEnvironment(wholeFrame, face, setPolygon(quad), texture.get(), environment.get(), bump.get());
        EXPECT_GT(drawnCount(0x00405060), 800);
        EXPECT_TRUE(frame == expected);
    }
}

}  // namespace
