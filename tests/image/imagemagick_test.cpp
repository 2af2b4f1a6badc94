// Pictures written by ImageMagick in each accepted layout, decoded by our readers and
// compared pixel for pixel with ImageMagick's own decoding of the same file, put
// through the shared resampling rule.
#include <gtest/gtest.h>

#include <string>

#include "image/readers.h"
#include "map_fixtures.h"

namespace {

enum Format { bmp, gif, tga };

// Byte surgery on a written file, for layouts ImageMagick does not write itself.
enum Patch { none, bmpTopDown, gifLocalTable, tgaIdField };

struct Case {
    const char* name;
    int width;
    int height;
    bool runs;            // half a flat colour, half noise (gives run-length packets)
    const char* options;  // ImageMagick options before the output file
    const char* output;   // output file, with ImageMagick's format prefix
    Format format;
    Patch patch;
};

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
};

void flipBmpToTopDown(Bytes& b)
{
    uint32_t offset = b[10] | b[11] << 8 | b[12] << 16 | uint32_t(b[13]) << 24;
    int width = b[18] | b[19] << 8;
    int height = b[22] | b[23] << 8;
    size_t stride = (size_t(width) * (b[28] / 8) + 3) & ~size_t(3);
    Bytes flipped(b.begin(), b.begin() + offset);
    for (int row = height - 1; row >= 0; row--)
        flipped.insert(flipped.end(), b.begin() + offset + row * stride, b.begin() + offset + (row + 1) * stride);
    setLe32(flipped, 22, uint32_t(-height));
    b = flipped;
}

void moveGifTableToImage(Bytes& b)
{
    uint8_t flags = b[10];
    ASSERT_TRUE(flags & 0x80);
    size_t tableSize = 3 * (size_t(2) << (flags & 7));
    size_t p = 13 + tableSize;
    while (b[p] == 0x21) {
        p += 2;
        while (b[p] != 0)
            p += b[p] + 1;
        p++;
    }
    ASSERT_EQ(b[p], 0x2C);
    Bytes moved(b.begin(), b.begin() + 13);
    moved[10] = uint8_t(flags & 0x70);
    moved.insert(moved.end(), b.begin() + 13 + tableSize, b.begin() + p + 9);
    moved.push_back(uint8_t(b[p + 9] | 0x80 | (flags & 7)));
    moved.insert(moved.end(), b.begin() + 13, b.begin() + 13 + tableSize);
    moved.insert(moved.end(), b.begin() + p + 10, b.end());
    b = moved;
}

void addTgaId(Bytes& b)
{
    const char id[] = "vorantix";
    b.insert(b.begin() + 18, id, id + 8);
    b[0] = 8;
}

int decode(Format format, const Bytes& file, MapImage& map)
{
    switch (format) {
    case bmp: return readBmp(file.data(), file.size(), map);
    case gif: return readGif(file.data(), file.size(), map);
    case tga: return readTga(file.data(), file.size(), map);
    }
    return 0;
}

// Whether the reader takes the picture's rows bottom row first. BMP: always, a
// top-down file being walked from its end. TGA: rows in stored order, the origin
// bit ignored; ImageMagick also hands back TGA rows in stored order.
bool bottomRowFirst(Format format)
{
    return format == bmp;
}

TEST(ImageMagickPictures, DecodeLikeImageMagickThroughTheResamplingRule)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        std::string source = "-size " + size + " xc: -seed 11 -channel RGB +noise Random +channel";
        if (c.runs) {
            int top = c.height / 2;
            source = "-size " + std::to_string(c.width) + "x" + std::to_string(top) + " xc:orange \\( -size " +
                     std::to_string(c.width) + "x" + std::to_string(c.height - top) +
                     " xc: -seed 11 -channel RGB +noise Random +channel \\) -append";
        }
        std::string output = c.output;
        std::string path = dir / output.substr(output.find(':') + 1);
        ASSERT_TRUE(run("cd '" + dir.path + "' && convert " + source + " " + c.options + " " + output));

        Bytes file = readFileBytes(path);
        switch (c.patch) {
        case none: break;
        case bmpTopDown: flipBmpToTopDown(file); break;
        case gifLocalTable: moveGifTableToImage(file); break;
        case tgaIdField: addTgaId(file); break;
        }
        writeFile(path, file);

        ASSERT_TRUE(run("convert '" + path + "' -depth 8 rgb:'" + (dir / "pixels.rgb") + "'"));
        Bytes rgb = readFileBytes(dir / "pixels.rgb");
        ASSERT_EQ(rgb.size(), size_t(c.width) * c.height * 3);
        std::vector<uint32_t> picture(size_t(c.width) * c.height);
        for (size_t i = 0; i < picture.size(); i++)
            picture[i] = uint32_t(rgb[3 * i]) << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];

        // 8-bit BMPs and GIFs are flipped, 24-bit BMPs and TGAs are not.
        bool flipped = c.format == gif || (c.format == bmp && file[28] == 8);
        auto map = newMap();
        ASSERT_EQ(decode(c.format, file, *map), 1);
        EXPECT_TRUE(sameMap(*map, expectedMap(picture, c.width, c.height, bottomRowFirst(c.format), flipped)));
    }
}

}  // namespace
