/*
 * Checks the two halves of a screen snapshot: displayToRgb turns rows of display memory at 15, 16,
 * 24 or 32 bits per pixel into packed red, green, blue bytes, and writeRgbPng stores such triples
 * in a PNG file. The conversion tests compare against hand-computed values. The file test reads
 * its picture back through libpng, so an error in channel or row order shows as a byte difference.
 * On failure writeRgbPng returns 0 and leaves its reason in the caller's buffer.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/snapshot.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
};

TEST(Snapshot, DisplayPixelsWidenBackToEightBits)
{
    // Two pixels per case, as presentation stores them (little-endian).
    struct Case {
        const char* what;
        int32_t bits;
        std::vector<uint8_t> display;
        Rgb first, second;
    };
    // Five-bit fields must reach full scale: 31 gives 255, and 16 gives 132 where a plain shift by
    // 3 would give 128.
    const Case cases[] = {
        {"15: white and green", 15, {0xFF, 0x7F, 0xE0, 0x03}, {255, 255, 255}, {0, 255, 0}},
        {"15: red 1, blue 16", 15, {0x00, 0x04, 0x10, 0x00}, {8, 0, 0}, {0, 0, 132}},
        // The 16-bit format keeps green's top 5 bits in a 6-bit field whose
        // lowest bit is 0: full green reads back as 62 of 63.
        {"16: white and green", 16, {0xDF, 0xFF, 0xC0, 0x07}, {255, 251, 255}, {0, 251, 0}},
        {"16: red and blue", 16, {0x00, 0xF8, 0x1F, 0x00}, {255, 0, 0}, {0, 0, 255}},
        {"24: blue, green, red bytes", 24, {0x30, 0x20, 0x10, 0x01, 0x02, 0x03}, {0x10, 0x20, 0x30}, {3, 2, 1}},
        {"32: top byte dropped", 32, {0x30, 0x20, 0x10, 0xEE, 0x01, 0x02, 0x03, 0x44}, {0x10, 0x20, 0x30}, {3, 2, 1}},
    };
    for (const Case& c : cases) {
        // 15-bit pixels also take two bytes; 15 / 8 would give 1.
        const int32_t bpp = c.bits <= 16 ? 2 : c.bits / 8;
        const ScreenMode mode{0, 2, 1, 2 * bpp, c.bits};
        uint8_t rgb[6] = {};
        displayToRgb(c.display.data(), mode, rgb);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rgb[0], c.first.r);
        EXPECT_EQ(rgb[1], c.first.g);
        EXPECT_EQ(rgb[2], c.first.b);
        EXPECT_EQ(rgb[3], c.second.r);
        EXPECT_EQ(rgb[4], c.second.g);
        EXPECT_EQ(rgb[5], c.second.b);
    }
}

TEST(Snapshot, TwentyFourBitRowsFollowTheScanLineLength)
{
    // One pixel per row, rows 5 bytes apart: the padding must be skipped.
    const ScreenMode mode{0, 1, 2, 5, 24};
    // The 9s are padding; blue comes first, so bytes 1, 2, 3 become the triple 3, 2, 1.
    const uint8_t display[10] = {1, 2, 3, 9, 9, 4, 5, 6, 9, 9};
    uint8_t rgb[6] = {};
    displayToRgb(display, mode, rgb);
    const uint8_t expected[6] = {3, 2, 1, 6, 5, 4};
    EXPECT_EQ(std::memcmp(rgb, expected, 6), 0);
}

TEST(Snapshot, PngHoldsTheTriples)
{
    const std::string path = std::string(VORANTIX_BINARY_DIR) + "/snapshot_test.png";
    const uint8_t rgb[3 * 3 * 2] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    char error[128] = "";
    ASSERT_EQ(writeRgbPng(path.c_str(), rgb, 3, 2, error, sizeof error), 1) << error;

    png_image image;
    // libpng's simplified reader needs a zeroed structure with its version set before the read
    // begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    // The output format is chosen between begin and finish. At three bytes per pixel, a row stride
    // of 0 means tightly packed rows, which fit back exactly.
    image.format = PNG_FORMAT_RGB;
    uint8_t back[sizeof rgb] = {};
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, back, 0, nullptr));
    EXPECT_EQ(std::memcmp(back, rgb, sizeof rgb), 0);
    std::remove(path.c_str());
}

TEST(Snapshot, UnwritablePathReportsTheReason)
{
    const uint8_t rgb[3] = {};
    // Starting empty makes the later check prove that the call wrote a message.
    char error[128] = "";
    EXPECT_EQ(writeRgbPng("/nonexistent-directory/x.png", rgb, 1, 1, error, sizeof error), 0);
    EXPECT_STRNE(error, "");
}

}  // namespace
