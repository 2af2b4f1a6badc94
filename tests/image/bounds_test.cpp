// Every reader on cut and corrupted copies of small valid files: each copy is its
// own exactly sized heap block, so AddressSanitizer sees any read past its end.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <string>

#include "format_builders.h"
#include "image/readers.h"

namespace {

enum Format { bmp, cel, gif, tga };

int decode(Format format, const Bytes& bytes, MapImage& map)
{
    // A copy without spare capacity: the reader gets exactly bytes.size() bytes.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() ? bytes.size() : 1]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    switch (format) {
    case bmp: return readBmp(exact.get(), bytes.size(), map);
    case cel: return readCel(exact.get(), bytes.size(), map);
    case gif: return readGif(exact.get(), bytes.size(), map);
    case tga: return readTga(exact.get(), bytes.size(), map);
    }
    return 0;
}

struct Sample {
    const char* name;
    Format format;
    Bytes file;
    size_t headerEnd;  // corrupting bytes before this exercises the header checks
};

std::vector<Sample> samples()
{
    Bytes indices(16);
    for (int i = 0; i < 16; i++) indices[i] = uint8_t(i * 5);
    Bytes bgr(16 * 3);
    for (size_t i = 0; i < bgr.size(); i++) bgr[i] = uint8_t(i * 11);
    Bytes colourMap(256 * 3, 0x40);
    TgaHeader indexed{9, 4, 4, 8};
    indexed.mapType = 1;
    indexed.mapLength = 256;
    indexed.mapEntryBits = 24;
    std::vector<int> codes = {gifClear};
    for (int i = 0; i < 16; i++) codes.push_back(i % 3 == 0 ? 6 + i / 3 : i % 4);
    codes.push_back(gifEnd);
    Bytes gifBytes = gifFile(4, 4, 2, gifStream(2, codes, 5));
    return {
        {"bmp 8-bit", bmp, bmpFile(4, 4, 8, indices), 54},
        {"bmp 24-bit", bmp, bmpFile(4, 4, 24, bgr), 54},
        {"cel", cel, celFile(4, 4, {1, 2, 3}, indices), 8},
        {"tga 24-bit", tga, tgaFile({2, 4, 4, 24}, {}, bgr), 18},
        {"tga 24-bit run-length", tga, tgaFile({10, 4, 4, 24}, {}, {0x8F, 1, 2, 3}), 18},
        {"tga 8-bit run-length", tga, tgaFile(indexed, colourMap, {0x03, 1, 2, 3, 4, 0x8B, 9}), 18},
        {"gif", gif, gifBytes, gifBytes.size()},
    };
}

TEST(ReaderBounds, CutCopiesFail)
{
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        auto map = newMap();
        ASSERT_EQ(decode(s.format, s.file, *map), 1);
        // A GIF whose last codes are complete before the file ends still decodes,
        // so only the cuts into the image descriptor must fail there.
        size_t mustFailBelow = s.format == gif ? 13 + 768 + 11 : s.file.size();
        for (size_t size = 0; size < s.file.size(); size++) {
            int result = decode(s.format, Bytes(s.file.begin(), s.file.begin() + size), *map);
            if (size < mustFailBelow) {
                ASSERT_EQ(result, 0) << "cut to " << size << " bytes";
            }
        }
    }
}

TEST(ReaderBounds, CorruptedBytesStayInBounds)
{
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        auto map = newMap();
        for (size_t at = 0; at < s.headerEnd; at++) {
            // Skip the GIF's colour table: its bytes are only colours.
            if (s.format == gif && at >= 13 && at < 13 + 768) continue;
            for (uint8_t value : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0x80), uint8_t(0xFF)}) {
                Bytes corrupted = s.file;
                corrupted[at] = value;
                decode(s.format, corrupted, *map);
            }
        }
    }
}

}  // namespace

namespace {

Bytes bigEndian32(uint32_t v)
{
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

void appendPngChunk(Bytes& file, const Bytes& typeAndData)
{
    for (const Bytes& part : {bigEndian32(uint32_t(typeAndData.size() - 4)), typeAndData,
                              bigEndian32(uint32_t(crc32(0, typeAndData.data(), uInt(typeAndData.size()))))})
        file.insert(file.end(), part.begin(), part.end());
}

// A PNG's signature, header chunk and the start of its picture data: all that the
// reader sees before it inflates anything.
Bytes pngHeader(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType)
{
    Bytes header = {'I', 'H', 'D', 'R'};
    for (const Bytes& part : {bigEndian32(width), bigEndian32(height), Bytes{depth, colourType, 0, 0, 0}})
        header.insert(header.end(), part.begin(), part.end());
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    appendPngChunk(file, header);
    appendPngChunk(file, {'I', 'D', 'A', 'T', 0x78, 0x9C});
    return file;
}

// A baseline JPEG's start of image, frame header (`components` of 8 bits) and scan header.
Bytes jpegHeader(uint16_t width, uint16_t height, uint8_t components)
{
    Bytes file = {0xFF,
                  0xD8,
                  0xFF,
                  0xC0,
                  0,
                  uint8_t(8 + 3 * components),
                  8,
                  uint8_t(height >> 8),
                  uint8_t(height),
                  uint8_t(width >> 8),
                  uint8_t(width),
                  components};
    for (uint8_t c = 1; c <= components; c++) file.insert(file.end(), {c, 0x11, 0});
    // The start of scan, where the header ends.
    file.insert(file.end(), {0xFF, 0xDA, 0, uint8_t(6 + 2 * components), components});
    for (uint8_t c = 1; c <= components; c++) file.insert(file.end(), {c, 0});
    file.insert(file.end(), {0, 63, 0});
    return file;
}

}  // namespace

// In a confined run a picture whose raw data would pass 512 MiB is refused from its
// header, before anything is inflated (a 2 MB PNG of 16384 x 16384 16-bit RGBA takes
// seconds to inflate to 2 GiB); outside one the reader goes on and fails for another
// reason (these files hold no pixels).
TEST(ReaderBounds, ConfinedRunsRefuseHugeRawPictures)
{
    struct Case {
        const char* name;
        int (*read)(const uint8_t*, size_t, MapImage&);
        Bytes file;
        bool refused;  // confined
    };
    const Case cases[] = {
        {"png 16384 x 16384 16-bit rgba", readPng, pngHeader(16384, 16384, 16, 6), true},
        {"png 16384 x 16384 8-bit rgb", readPng, pngHeader(16384, 16384, 8, 2), true},
        {"png 16384 x 8192 8-bit rgba: 512 MiB exactly", readPng, pngHeader(16384, 8192, 8, 6), false},
        {"png 16384 x 16384 8-bit grey", readPng, pngHeader(16384, 16384, 8, 0), false},
        {"jpeg 16384 x 16384 colour", readJpeg, jpegHeader(16384, 16384, 3), true},
        {"jpeg 16384 x 16384 grey", readJpeg, jpegHeader(16384, 16384, 1), false},
        {"bmp 16384 x 16384 24-bit", readBmp, bmpFile(16384, 16384, 24, {}), true},
        {"bmp 16384 x 16384 8-bit", readBmp, bmpFile(16384, 16384, 8, {}), false},
        {"tga 16384 x 16384 32-bit", readTga, tgaFile({2, 16384, 16384, 32}, {}, {}), true},
        {"tga 16384 x 16384 8-bit grey", readTga, tgaFile({3, 16384, 16384, 8}, {}, {}), false},
    };
    const std::string refusal = "picture too large for a confined run";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = newMap();
        for (bool confined : {false, true}) {
            maxRawPictureBytes = confined ? confinedRawPictureBytes : 0;
            mapReadReason = nullptr;
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(c.read(c.file.data(), c.file.size(), *map), 0);
            EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
            const std::string reason = mapReadReason ? mapReadReason : "";
            EXPECT_EQ(reason == refusal, confined && c.refused) << (confined ? "confined: " : "open: ") << reason;
        }
    }
    maxRawPictureBytes = 0;
}
