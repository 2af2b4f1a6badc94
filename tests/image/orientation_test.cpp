// Which way up a map comes out: a quadrant picture (four colours in the four
// corners) written by netpbm and ImageMagick in every row order a format has, read
// by our readers and by netpbm (bmptoppm, tgatoppm, which honour the BMP height's
// sign and the TGA origin bit) or ImageMagick (GIF, JPEG, PNG). Every format puts
// the picture's bottom row at map row 0, so map row 255 holds the top left corner
// the independent decoder shows.
#include <gtest/gtest.h>

#include <string>

#include "image/readers.h"
#include "map_fixtures.h"

namespace {

int decodeFile(const std::string& path, MapImage& map)
{
    std::string extension = path.substr(path.rfind('.') + 1);
    return readMapFormat(mapFormatOf(extension.c_str()), path.c_str(), map);
}

// The colour the independent decoder gives at picture pixel (x, y), y = 0 the top row.
uint32_t decodedPixel(const TempDir& dir, const std::string& decoder, int width, int x, int y)
{
    std::string rgb = dir / "pixels.rgb";
    if (!run(decoder + " | convert - -depth 8 rgb:'" + rgb + "'")) return 0xFFFFFFFF;
    Bytes bytes = readFileBytes(rgb);
    size_t at = (size_t(y) * width + x) * 3;
    if (bytes.size() < at + 3) return 0xFFFFFFFF;
    return uint32_t(bytes[at]) << 16 | bytes[at + 1] << 8 | bytes[at + 2];
}

TEST(MapOrientation, QuadrantPicturesComeOutUpright)
{
    if (!haveImageMagick() || !run("command -v bmptoppm && command -v tgatoppm && command -v pamtotga"))
        GTEST_SKIP() << "ImageMagick or netpbm is not installed";
    struct Case {
        const char* name;
        const char* file;
        const char* write;   // shell command writing `file` from q.ppm in the folder
        const char* decode;  // independent decoder writing a picture to standard output
    };
    const Case cases[] = {
        {"bmp 24-bit, netpbm", "f.bmp", "ppmtobmp -bpp 24 q.ppm > f.bmp", "bmptoppm f.bmp"},
        {"bmp 8-bit, netpbm", "f.bmp", "ppmtobmp -bpp 8 q.ppm > f.bmp", "bmptoppm f.bmp"},
        {"bmp 4-bit, netpbm", "f.bmp", "ppmtobmp -bpp 4 q.ppm > f.bmp", "bmptoppm f.bmp"},
        {"bmp 8-bit, netpbm os/2", "f.bmp", "ppmtobmp -os2 -bpp 8 q.ppm > f.bmp", "bmptoppm f.bmp"},
        {"bmp 8-bit run-length, ImageMagick", "f.bmp", "convert q.ppm -type Palette -compress RLE BMP3:f.bmp",
         "bmptoppm f.bmp"},
        {"bmp 1-bit, ImageMagick", "f.bmp", "convert q.ppm -monochrome BMP3:f.bmp", "bmptoppm f.bmp"},
        {"bmp 32-bit, ImageMagick", "f.bmp", "convert q.ppm -alpha on -type TrueColorAlpha BMP:f.bmp",
         "convert f.bmp ppm:-"},
        {"tga true colour, netpbm", "f.tga", "pamtotga -rgb -norle q.ppm > f.tga", "tgatoppm f.tga"},
        {"tga true colour run-length, netpbm", "f.tga", "pamtotga -rgb q.ppm > f.tga", "tgatoppm f.tga"},
        {"tga colour-mapped, netpbm", "f.tga", "pamtotga -cmap -norle q.ppm > f.tga", "tgatoppm f.tga"},
        {"tga true colour, ImageMagick", "f.tga", "convert q.ppm -type TrueColor TGA:f.tga", "tgatoppm f.tga"},
        {"tga top-left origin, ImageMagick", "f.tga", "convert q.ppm -type TrueColor -orient TopLeft TGA:f.tga",
         "tgatoppm f.tga"},
        {"tga 32-bit top-left origin, ImageMagick", "f.tga",
         "convert q.ppm -alpha on -type TrueColorAlpha -orient TopLeft TGA:f.tga", "tgatoppm f.tga"},
        {"gif", "f.gif", "convert q.ppm f.gif", "convert f.gif ppm:-"},
        {"png", "f.png", "convert q.ppm PNG24:f.png", "convert f.png ppm:-"},
        {"png interlaced", "f.png", "convert q.ppm -interlace PNG PNG24:f.png", "convert f.png ppm:-"},
        {"jpeg", "f.jpg", "convert q.ppm -quality 100 f.jpg", "convert f.jpg ppm:-"},
        {"jpeg progressive", "f.jpeg", "convert q.ppm -quality 100 -interlace JPEG f.jpeg", "convert f.jpeg ppm:-"},
    };
    // 16 x 16: top left red, top right green, bottom left blue, bottom right white.
    const std::string quadrant =
        "convert -size 8x8 xc:'#FF0000' -size 8x8 xc:'#00FF00' +append \\( -size 8x8 xc:'#0000FF' -size 8x8 "
        "xc:'#FFFFFF' +append \\) -append q.ppm";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_TRUE(run("cd '" + dir.path + "' && " + quadrant + " && " + c.write));
        std::string decoder = "cd '" + dir.path + "' && " + c.decode;
        auto map = newMap();
        ASSERT_EQ(decodeFile(dir / c.file, *map), 1) << mapReadReason;
        struct Corner {
            int x, y, row, column;
        };
        for (Corner k : {Corner{0, 0, 255, 0}, Corner{15, 0, 255, 255}, Corner{0, 15, 0, 0}, Corner{15, 15, 0, 255}}) {
            uint32_t expected = decodedPixel(dir, decoder, 16, k.x, k.y);
            uint32_t got = at(*map, k.row, k.column);
            // JPEG's colour rounding: each channel near its quadrant's value.
            for (int shift : {0, 8, 16})
                EXPECT_NEAR(int(got >> shift & 0xFF), int(expected >> shift & 0xFF), 8)
                    << "picture (" << k.x << ", " << k.y << ") at map row " << k.row << " column " << k.column;
        }
    }
}

}  // namespace
