// The JPEG and PNG readers on damaged and hostile copies of small files written by
// ImageMagick: every cut copy is refused (a JPEG may lose its last bytes, which only
// end the picture), every flipped byte stays in bounds, and claimed sizes past the
// caps are refused with their reason before anything of that size is allocated.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "image/readers.h"
#include "map_fixtures.h"

namespace {

Bytes written(const std::string& options, const std::string& output)
{
    TempDir dir;
    std::string name = output.substr(output.find(':') + 1);
    if (!run("cd '" + dir.path + "' && convert -size 9x7 xc: -seed 5 -channel RGB +noise Random +channel " + options +
             " " + output))
        return {};
    return readFileBytes(dir / name);
}

int decode(bool jpeg, const Bytes& bytes, MapImage& map)
{
    // A copy without spare capacity: the reader gets exactly bytes.size() bytes.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() ? bytes.size() : 1]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    mapReadReason = nullptr;
    return jpeg ? readJpeg(exact.get(), bytes.size(), map) : readPng(exact.get(), bytes.size(), map);
}

// The SOF marker's offset in a JPEG file (its height follows 3 bytes on, its width 5).
size_t frameHeader(const Bytes& b)
{
    for (size_t i = 2; i + 9 < b.size(); i++)
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) return i + 2;
    return 0;
}

void setBe16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

// A PNG with its IHDR width and height replaced and the chunk's checksum made good.
Bytes pngClaiming(Bytes b, uint32_t width, uint32_t height)
{
    for (int i = 0; i < 4; i++) {
        b[16 + i] = uint8_t(width >> (24 - 8 * i));
        b[20 + i] = uint8_t(height >> (24 - 8 * i));
    }
    uint32_t crc = uint32_t(crc32(0, b.data() + 12, 17));
    for (int i = 0; i < 4; i++) b[29 + i] = uint8_t(crc >> (24 - 8 * i));
    return b;
}

// Where the data of a PNG's last IDAT chunk ends.
size_t imageDataEnd(const Bytes& b)
{
    size_t end = 0;
    for (size_t at = 8; at + 8 <= b.size();) {
        size_t length = size_t(b[at]) << 24 | size_t(b[at + 1]) << 16 | size_t(b[at + 2]) << 8 | b[at + 3];
        if (std::string(b.begin() + at + 4, b.begin() + at + 8) == "IDAT") end = at + 8 + length;
        at += 12 + length;
    }
    return end;
}

struct Sample {
    const char* name;
    bool jpeg;
    Bytes file;
};

std::vector<Sample> samples()
{
    return {
        {"jpeg baseline", true, written("-quality 80", "JPEG:f.jpg")},
        {"jpeg progressive", true, written("-interlace JPEG", "JPEG:f.jpg")},
        {"jpeg grey", true, written("-colorspace Gray", "JPEG:f.jpg")},
        {"png RGB", false, written("", "PNG24:f.png")},
        {"png palette interlaced", false, written("-colors 20 -interlace PNG", "PNG8:f.png")},
        {"png grey 16-bit", false, written("-colorspace Gray -depth 16", "PNG:f.png")},
    };
}

TEST(LibraryReaders, CutAndFlippedCopies)
{
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        ASSERT_FALSE(s.file.empty());
        auto map = newMap();
        ASSERT_EQ(decode(s.jpeg, s.file, *map), 1) << mapReadReason;
        // A JPEG's last two bytes are its end marker; what follows a PNG's last
        // image data (text chunks, the end chunk) is never read.
        size_t mayLoad = s.jpeg ? s.file.size() - 2 : imageDataEnd(s.file);
        for (size_t size = 0; size < mayLoad; size++) {
            auto untouched = newMap();
            ASSERT_EQ(decode(s.jpeg, Bytes(s.file.begin(), s.file.begin() + size), *untouched), 0)
                << "cut to " << size << " bytes";
            ASSERT_NE(mapReadReason, nullptr);
            ASSERT_EQ(at(*untouched, 0, 0), 0xDEADBEEFu);
        }
        for (size_t i = 0; i < s.file.size(); i++)
            for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(s.file[i] ^ 0x10)}) {
                Bytes flipped = s.file;
                flipped[i] = value;
                if (!decode(s.jpeg, flipped, *map)) {
                    ASSERT_NE(mapReadReason, nullptr);
                }
            }
    }
}

TEST(LibraryReaders, ClaimedSizesPastTheCaps)
{
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    Bytes baseline = written("-quality 80", "JPEG:f.jpg");
    Bytes progressive = written("-interlace JPEG -sampling-factor 4:4:4", "JPEG:f.jpg");
    Bytes png = written("", "PNG24:f.png");
    ASSERT_TRUE(frameHeader(baseline) && frameHeader(progressive) && png.size() > 33);
    auto jpegClaiming = [](Bytes b, uint32_t width, uint32_t height) {
        size_t sof = frameHeader(b);
        setBe16(b, sof + 3, height);
        setBe16(b, sof + 5, width);
        return b;
    };
    struct Case {
        const char* name;
        bool jpeg;
        Bytes file;
        const char* reason;
    };
    const Case cases[] = {
        {"jpeg 20000 x 20000", true, jpegClaiming(baseline, 20000, 20000), "picture too large: 20000 x 20000"},
        {"jpeg 16384 x 16384 from a few hundred bytes", true, jpegClaiming(baseline, 16384, 16384),
         "damaged picture: bad Huffman code"},
        // 6000 x 6000 at 4:4:4 holds 216 MB of coefficients, past the 128 MiB cap.
        {"progressive jpeg 6000 x 6000", true, jpegClaiming(progressive, 6000, 6000),
         "picture too large: 6000 x 6000, progressive"},
        {"jpeg of 12-bit samples", true,
         [&] {
             Bytes b = baseline;
             b[frameHeader(b) + 2] = 12;
             return b;
         }(),
         "unsupported variant: 12-bit JPEG"},
        {"png 20000 x 20000", false, pngClaiming(png, 20000, 20000), "picture too large: 20000 x 20000"},
        {"png 16384 x 16384 from a few hundred bytes", false, pngClaiming(png, 16384, 16384), "truncated"},
        {"png width 0", false, pngClaiming(png, 0, 7), "damaged picture: Invalid IHDR data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = newMap();
        EXPECT_EQ(decode(c.jpeg, c.file, *map), 0);
        EXPECT_STREQ(mapReadReason, c.reason);
    }
}

}  // namespace
