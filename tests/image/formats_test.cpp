// The map format table: the reader a name selects, and the rules every row keeps so
// that the search by stem, the messages and the fuzz targets can rely on it.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "image/readers.h"

namespace {

// Matching looks only at the end of the name and wants one letter case throughout it: "WOOD.BMP"
// selects the BMP reader, "Wood.Bmp" selects none.
TEST(MapFormats, TheReaderANameSelects)
{
    const struct {
        const char* name;
        MapFormat format;
    } cases[] = {
        {"wood.bmp", formatBmp},    {"WOOD.BMP", formatBmp}, {"Wood.Bmp", formatNone},  {"wood.bMP", formatNone},
        {"a.cel", formatCel},       {"a.GIF", formatGif},    {"a.tga", formatTga},      {"a.jpg", formatJpeg},
        {"a.JPEG", formatJpeg},     {"a.jpeg", formatJpeg},  {"a.JPeg", formatNone},    {"a.png", formatPng},
        {"MAPS\\A.PNG", formatPng}, {"a.pn", formatNone},    {"a.png.txt", formatNone}, {"", formatNone},
        {"png", formatPng},  // the end of the name chooses, dot or not
    };
    for (const auto& c : cases) EXPECT_EQ(mapFormatOf(c.name), c.format) << c.name;
}

TEST(MapFormats, EveryRowIsWellFormed)
{
    // These sets outlive the loop over rows, so an extension claimed by two rows fails at the
    // second insert.
    std::set<std::string> names, extensions;
    std::set<MapFormat> formats;
    for (const MapFormatRow& row : mapFormats) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(row.format, formatNone);
        EXPECT_TRUE(formats.insert(row.format).second) << "format listed twice";
        EXPECT_TRUE(names.insert(row.name).second) << "name listed twice";
        // Comparing addresses means both lookups must return the table's own row, not an equal
        // copy.
        EXPECT_EQ(mapFormatNamed(row.name), &row);
        EXPECT_EQ(mapFormatRow(row.format), &row);
        ASSERT_NE(row.title, nullptr);
        ASSERT_NE(row.decode, nullptr);
        ASSERT_NE(row.extensions[0], nullptr);
        for (const char* extension : row.extensions) {
            // Unused slots are null, and strlen or std::string must not be given a null pointer.
            if (!extension) continue;
            EXPECT_LE(std::strlen(extension), mapExtensionMax) << extension;
            EXPECT_TRUE(extensions.insert(extension).second) << extension << " in two rows";
            std::string upper = std::string("x.") + extension;
            // The prefix is raised too, so "x.png" is also tried as "X.PNG".
            for (char& ch : upper) ch = char(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
            EXPECT_EQ(mapFormatOf((std::string("x.") + extension).c_str()), row.format) << extension;
            EXPECT_EQ(mapFormatOf(upper.c_str()), row.format) << upper;
        }
    }
    // "jpg" is an extension of the JPEG row but not a row name, so lookup by name must not match
    // it.
    EXPECT_EQ(mapFormatNamed("jpg"), nullptr);
    EXPECT_EQ(mapFormatRow(formatNone), nullptr);
}

TEST(MapFormats, NoReaderForAnUnknownFormat)
{
    MapImage map{};
    // The bytes open like a BMP file, so the refusal shows that the format argument decides, not
    // the content.
    const uint8_t bytes[] = {'B', 'M'};
    // Cleared first so that a reason left by an earlier read cannot satisfy the check below.
    mapReadReason = nullptr;
    EXPECT_EQ(readMapMemory(formatNone, bytes, sizeof bytes, map), 0);
    EXPECT_STREQ(mapReadReason, "no reader for this file type");
}

}  // namespace
