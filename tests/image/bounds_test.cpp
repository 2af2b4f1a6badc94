// Every reader on cut and corrupted copies of small valid files: each copy is its
// own exactly sized heap block, so AddressSanitizer sees any read past its end.
#include <gtest/gtest.h>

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
