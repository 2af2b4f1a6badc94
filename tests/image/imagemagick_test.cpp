// Pictures written by ImageMagick in each accepted layout, decoded by our readers and
// compared pixel for pixel with an independent decoding of the same file, put through
// the shared resampling rule: ImageMagick's own, except for TGA, whose origin bit
// ImageMagick ignores, where netpbm's tgatoppm decodes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "image/readers.h"
#include "map_fixtures.h"

namespace {

// Each row of one table drives a full round trip: the shell's convert writes a picture, a patch
// may rewrite its bytes, and the file goes back to disk so that our reader and the outside decoder
// see the same content. The outside decoding becomes 0x00RRGGBB pixels, top row first, which
// expectedMap turns into the map the reader should have made. The Format value selects the reader,
// the outside decoder and the row rule, so it must agree with the row's output prefix. Comparison
// is exact unless the row gives a tolerance.
enum Format { bmp, gif, tga, jpeg, png };

// Byte surgery on a written file, for layouts ImageMagick does not write itself.
enum Patch { none, bmpTopDown, gifLocalTable, tgaIdField };

// One row of the table. The part of output after the colon is also the name the test reads back,
// and tolerance stands last so that rows wanting an exact match can leave it out.
struct Case {
    const char* name;
    int width;
    int height;
    bool runs;            // half a flat colour, half noise (gives run-length packets)
    const char* options;  // ImageMagick options before the output file
    const char* output;   // output file, with ImageMagick's format prefix
    Format format;
    Patch patch;
    int tolerance = 0;  // per channel: JPEG colour conversions and 16-bit rounding differ between decoders
};

// The sizes matter as much as the layouts: 37 pixels of 24 bits take 111 bytes, so a BMP row needs
// padding to 112, and 2 pixels pad from 6 to 8. Sizes under 256 make the resampling repeat pixels,
// larger ones make it skip some.
const Case cases[] = {
    {"bmp3 8-bit, odd width", 37, 23, false, "-colors 200 -type Palette -compress None", "BMP3:f.bmp", bmp, none},
    {"bmp3 8-bit, 128 x 128", 128, 128, false, "-colors 64 -type Palette -compress None", "BMP3:f.bmp", bmp, none},
    {"bmp3 24-bit, odd width", 37, 23, false, "-type TrueColor", "BMP3:f.bmp", bmp, none},
    {"bmp3 24-bit, 2 x 3", 2, 3, false, "-type TrueColor", "BMP3:f.bmp", bmp, none},
    {"bmp3 24-bit, 512 x 512", 512, 512, false, "-type TrueColor", "BMP3:f.bmp", bmp, none},
    {"bmp3 24-bit, 300 x 200", 300, 200, false, "-type TrueColor", "BMP3:f.bmp", bmp, none},
    {"bmp v5 header, 24-bit", 37, 23, false, "-type TrueColor", "BMP:f.bmp", bmp, none},
    {"bmp v5 header, 8-bit", 37, 23, false, "-colors 50 -type Palette -compress None", "BMP:f.bmp", bmp, none},
    {"bmp top-down, 8-bit", 37, 23, false, "-colors 200 -type Palette -compress None", "BMP3:f.bmp", bmp, bmpTopDown},
    {"bmp top-down, 24-bit", 37, 23, false, "-type TrueColor", "BMP3:f.bmp", bmp, bmpTopDown},
    {"bmp 8-bit run-length", 37, 23, true, "-colors 200 -type Palette -compress RLE", "BMP3:f.bmp", bmp, none},
    {"bmp 8-bit run-length, 300 x 200", 300, 200, true, "-colors 60 -type Palette -compress RLE", "BMP3:f.bmp", bmp,
     none},
    {"bmp 4-bit run-length", 37, 23, true, "-colors 16 -type Palette -compress RLE", "BMP3:f.bmp", bmp, none},
    {"bmp 4-bit", 37, 23, false, "-colors 16 -type Palette -compress None", "BMP3:f.bmp", bmp, none},
    {"bmp 1-bit", 37, 23, false, "-monochrome", "BMP3:f.bmp", bmp, none},
    {"bmp 32-bit with alpha, bit fields", 37, 23, false, "-alpha on -channel A -fx 0.5 +channel -type TrueColorAlpha",
     "BMP:f.bmp", bmp, none},
    {"gif 256 colours", 37, 23, false, "-colors 256", "GIF:f.gif", gif, none},
    {"gif 4 colours", 37, 23, false, "-colors 4", "GIF:f.gif", gif, none},
    {"gif 2 colours", 37, 23, false, "-colors 2", "GIF:f.gif", gif, none},
    {"gif interlaced", 37, 23, false, "-colors 256 -interlace GIF", "GIF:f.gif", gif, none},
    {"gif interlaced, tall", 5, 70, false, "-colors 16 -interlace GIF", "GIF:f.gif", gif, none},
    {"gif 300 x 260, full dictionaries", 300, 260, false, "-colors 256", "GIF:f.gif", gif, none},
    {"gif local colour table", 37, 23, false, "-colors 32", "GIF:f.gif", gif, gifLocalTable},
    {"tga 24-bit", 37, 23, false, "-type TrueColor", "TGA:f.tga", tga, none},
    {"tga 24-bit, stored top-down", 37, 23, false, "-type TrueColor -orient TopLeft", "TGA:f.tga", tga, none},
    {"tga 24-bit run-length", 37, 23, true, "-type TrueColor -compress RLE", "TGA:f.tga", tga, none},
    {"tga 24-bit run-length, 300 x 200", 300, 200, true, "-type TrueColor -compress RLE", "TGA:f.tga", tga, none},
    {"tga colour-mapped", 37, 23, false, "-colors 100 -type Palette", "TGA:f.tga", tga, none},
    {"tga colour-mapped run-length", 37, 23, true, "-colors 100 -type Palette -compress RLE", "TGA:f.tga", tga, none},
    {"tga with an image ID", 37, 23, false, "-type TrueColor", "TGA:f.tga", tga, tgaIdField},
    {"tga 32-bit", 37, 23, false, "-alpha on -channel A -fx 0.5 +channel -type TrueColorAlpha", "TGA:f.tga", tga, none},
    {"tga 32-bit run-length", 37, 23, true, "-alpha on -type TrueColorAlpha -compress RLE", "TGA:f.tga", tga, none},
    {"tga grey", 37, 23, false, "-colorspace Gray", "TGA:f.tga", tga, none},
    {"png RGB", 37, 23, false, "", "PNG24:f.png", png, none},
    {"png RGBA", 37, 23, false, "-alpha on -channel A -fx 0.3 +channel", "PNG32:f.png", png, none},
    {"png RGB 16-bit", 37, 23, false, "-depth 16", "PNG48:f.png", png, none, 1},
    {"png RGBA 16-bit", 37, 23, false, "-alpha on -depth 16", "PNG64:f.png", png, none, 1},
    {"png palette", 37, 23, false, "-colors 100", "PNG8:f.png", png, none},
    {"png palette, 2 colours", 37, 23, false, "-colors 2 -define png:bit-depth=1", "PNG8:f.png", png, none},
    {"png grey", 37, 23, false, "-colorspace Gray -depth 8 -define png:color-type=0", "PNG:f.png", png, none},
    {"png grey 16-bit", 37, 23, false, "-colorspace Gray -depth 16 -define png:color-type=0", "PNG:f.png", png, none,
     1},
    {"png grey 4-bit", 37, 23, false, "-colorspace Gray -depth 4 -define png:color-type=0", "PNG:f.png", png, none},
    {"png grey with alpha", 37, 23, false, "-colorspace Gray -alpha on -depth 8 -define png:color-type=4", "PNG:f.png",
     png, none},
    {"png interlaced", 37, 23, false, "-interlace PNG", "PNG24:f.png", png, none},
    {"png interlaced, 1 x 1", 1, 1, false, "-interlace PNG", "PNG24:f.png", png, none},
    {"png interlaced, 3 x 70", 3, 70, false, "-interlace PNG", "PNG24:f.png", png, none},
    {"png interlaced palette, 300 x 260", 300, 260, false, "-colors 50 -interlace PNG", "PNG8:f.png", png, none},
    {"png 512 x 300", 512, 300, false, "", "PNG24:f.png", png, none},
    {"jpeg baseline 4:2:0", 37, 23, false, "-quality 90 -sampling-factor 4:2:0", "JPEG:f.jpg", jpeg, none, 2},
    {"jpeg baseline 4:4:4", 300, 200, false, "-quality 95 -sampling-factor 4:4:4", "JPEG:f.jpg", jpeg, none, 2},
    {"jpeg progressive", 37, 23, false, "-quality 90 -interlace JPEG", "JPEG:f.jpg", jpeg, none, 2},
    {"jpeg grey", 37, 23, false, "-colorspace Gray", "JPEG:f.jpg", jpeg, none, 2},
    {"jpeg CMYK", 37, 23, false, "-colorspace CMYK", "JPEG:f.jpg", jpeg, none, 4},
};

// Rewrites a bottom-up BMP as a top-down one by reversing its rows and negating its height. The
// pixels must be uncompressed and take whole bytes, since rows are found by a fixed stride;
// anything after the last row is dropped.
void flipBmpToTopDown(Bytes& b)
{
    // The top byte is widened to unsigned first, because a value of 0x80 or more shifted by 24
    // would not fit a signed int.
    uint32_t offset = b[10] | b[11] << 8 | b[12] << 16 | uint32_t(b[13]) << 24;
    // Only the low 16 bits of width and height are read, which is enough for the 37 x 23 pictures
    // patched here.
    int width = b[18] | b[19] << 8;
    int height = b[22] | b[23] << 8;
    // Rows are padded to a multiple of 4 bytes: 37 pixels at 24 bits give 111, plus 3 is 114,
    // rounded down to 112. At 8 bits, 37 becomes 40.
    size_t stride = (size_t(width) * (b[28] / 8) + 3) & ~size_t(3);
    // Headers and any palette stay as they are, so the pixel offset remains valid.
    Bytes flipped(b.begin(), b.begin() + offset);
    for (int row = height - 1; row >= 0; row--)
        flipped.insert(flipped.end(), b.begin() + offset + row * stride, b.begin() + offset + (row + 1) * stride);
    // A negative height marks top-down storage; 23 becomes 0xFFFFFFE9.
    setLe32(flipped, 22, uint32_t(-height));
    b = flipped;
}

// Turns the global colour table into a local one of the first image. The ASSERT macros return from
// the function, which therefore must be void, and they do so before b is assigned, leaving the
// file unchanged.
void moveGifTableToImage(Bytes& b)
{
    uint8_t flags = b[10];
    ASSERT_TRUE(flags & 0x80);
    // The low three flag bits hold n for 2^(n+1) entries of 3 bytes: n = 4 gives 32 colours and 96
    // bytes.
    size_t tableSize = 3 * (size_t(2) << (flags & 7));
    // The table follows the 6-byte signature and the 7-byte screen descriptor.
    size_t p = 13 + tableSize;
    // Extension blocks may precede the image. Each has an introducer and a label, then sub-blocks
    // led by their length, up to one of length 0.
    while (b[p] == 0x21) {
        p += 2;
        while (b[p] != 0) p += b[p] + 1;
        p++;
    }
    ASSERT_EQ(b[p], 0x2C);
    Bytes moved(b.begin(), b.begin() + 13);
    // Clears the global table flag together with the sort and size bits, keeping only the colour
    // resolution.
    moved[10] = uint8_t(flags & 0x70);
    // Copies the extensions, then the image separator and the 8 bytes of position and size,
    // stopping just before the descriptor's flag byte.
    moved.insert(moved.end(), b.begin() + 13 + tableSize, b.begin() + p + 9);
    // Sets the local table flag and the old size bits while keeping the interlace bit. The OR
    // gives the right size only because the image had no local table of its own.
    moved.push_back(uint8_t(b[p + 9] | 0x80 | (flags & 7)));
    // A local table must come directly after the image descriptor, ahead of the compressed data.
    moved.insert(moved.end(), b.begin() + 13, b.begin() + 13 + tableSize);
    moved.insert(moved.end(), b.begin() + p + 10, b.end());
    b = moved;
}

// Inserts an image ID right after the 18-byte header, pushing back any colour map and the pixels.
// The file must not have an ID already, since the length byte is overwritten.
void addTgaId(Bytes& b)
{
    const char id[] = "vorantix";
    // Copies 8 characters, without the terminating null, to match the length stored in byte 0.
    b.insert(b.begin() + 18, id, id + 8);
    b[0] = 8;
}

int decode(Format format, const Bytes& file, MapImage& map)
{
    switch (format) {
    case bmp: return readBmp(file.data(), file.size(), map);
    case gif: return readGif(file.data(), file.size(), map);
    case tga: return readTga(file.data(), file.size(), map);
    case jpeg: return readJpeg(file.data(), file.size(), map);
    case png: return readPng(file.data(), file.size(), map);
    }
    // Reached only with a value outside the enum; the caller accepts nothing but 1, so this counts
    // as a failure.
    return 0;
}

// Counts the pixels where a channel differs by more than `tolerance`.
::testing::AssertionResult nearMap(const MapImage& map, const std::vector<uint32_t>& expected, int tolerance)
{
    int differences = 0;
    for (int i = 0; i < mapPixels; i++)
        for (int shift : {0, 8, 16}) {
            // The top byte is left out here, whereas sameMap compares all 32 bits. Signed ints let
            // the difference go below zero.
            int a = int(map.pixels[i] >> shift & 0xFF), b = int(expected[i] >> shift & 0xFF);
            if (std::abs(a - b) > tolerance) {
                differences++;
                // Leaves the channel loop, so a pixel counts once however many of its channels
                // differ.
                break;
            }
        }
    if (differences == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differences << " pixels differ by more than " << tolerance;
}

// A failed ASSERT ends the whole test, leaving later rows untried, while a failed picture
// comparison is an EXPECT and lets the next row run.
TEST(ImageMagickPictures, DecodeLikeImageMagickThroughTheResamplingRule)
{
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    if (!run("command -v tgatoppm")) GTEST_SKIP() << "netpbm's tgatoppm is not installed";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each row, so no row can pick up a file left by another.
        TempDir dir;
        std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        // The fixed seed asks for the same noise on each run, so a failure can be repeated.
        std::string source = "-size " + size + " xc: -seed 11 -channel RGB +noise Random +channel";
        if (c.runs) {
            // With height 23, 11 flat rows are stacked over 12 of noise. The escaped parentheses
            // confine the noise to the second picture.
            int top = c.height / 2;
            source = "-size " + std::to_string(c.width) + "x" + std::to_string(top) + " xc:orange \\( -size " +
                     std::to_string(c.width) + "x" + std::to_string(c.height - top) +
                     " xc: -seed 11 -channel RGB +noise Random +channel \\) -append";
        }
        std::string output = c.output;
        std::string path = dir / output.substr(output.find(':') + 1);
        // Changing directory first lets the output keep its format prefix and a relative name.
        ASSERT_TRUE(run("cd '" + dir.path + "' && convert " + source + " " + c.options + " " + output));

        Bytes file = readFileBytes(path);
        switch (c.patch) {
        case none: break;
        case bmpTopDown: flipBmpToTopDown(file); break;
        case gifLocalTable: moveGifTableToImage(file); break;
        case tgaIdField: addTgaId(file); break;
        }
        writeFile(path, file);

        std::string decoded =
            c.format == tga ? "tgatoppm '" + path + "' > '" + (dir / "p.ppm") + "' && convert '" + (dir / "p.ppm") + "'"
                            : "convert '" + path + "'";
        // Raw output has no header, just three 8-bit samples per pixel: 16-bit pictures are
        // reduced and alpha is left out.
        ASSERT_TRUE(run(decoded + " -depth 8 rgb:'" + (dir / "pixels.rgb") + "'"));
        Bytes rgb = readFileBytes(dir / "pixels.rgb");
        // Also catches a decoder that gives another size or more than one frame, before the loop
        // below indexes the bytes.
        ASSERT_EQ(rgb.size(), size_t(c.width) * c.height * 3);
        std::vector<uint32_t> picture(size_t(c.width) * c.height);
        for (size_t i = 0; i < picture.size(); i++)
            picture[i] = uint32_t(rgb[3 * i]) << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];

        // BMP and TGA, bottom-up formats, put the bottom row at map row 0 whatever
        // their stored order; GIF, JPEG and PNG are stored top row first and flipped,
        // which also puts the bottom row at map row 0.
        bool bottomUp = c.format == bmp || c.format == tga;
        auto map = newMap();
        ASSERT_EQ(decode(c.format, file, *map), 1) << mapReadReason;
        // The two flags are opposites, and either way map row 0 takes the bottom row. With height
        // 23, bottom-up gives stored row 0 and picture row 22 - 0; top-down gives 255 * 23 / 256 =
        // 22.
        std::vector<uint32_t> expected = expectedMap(picture, c.width, c.height, bottomUp, !bottomUp);
        if (c.tolerance == 0)
            EXPECT_TRUE(sameMap(*map, expected));
        else
            EXPECT_TRUE(nearMap(*map, expected, c.tolerance));
    }
}

}  // namespace
