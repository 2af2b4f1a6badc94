// The glTF document's text: names as valid JSON strings in UTF-8 whatever bytes the scene
// file holds, numbers that read back as the same float, and accessors whose bounds are
// the data's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "export/document.h"

namespace {

TEST(GltfJson, StringsAreValidJsonInUtf8)
{
    const struct {
        const char* name;
        const char* json;
    } cases[] = {
        {"Box01", "\"Box01\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"tab\there\x1b", "\"tab\\u0009here\\u001b\""},
        {"caf\xe9", "\"caf\xc3\xa9\""},        // Latin-1 e acute
        {"\x80\xff", "\"\xc2\x80\xc3\xbf\""},  // the ends of the upper half
        {"", "\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(json_string(c.name), c.json) << c.name;
}

TEST(GltfJson, NumbersReadBackAsTheSameFloat)
{
    const float values[] = {0.0f,   1.0f,           -0.5f,
                            0.1f,   1.0f / 3.0f,    1193182.0f / 65536.0f,
                            1e-30f, -3.4028235e38f, std::numeric_limits<float>::denorm_min()};
    for (float v : values) {
        const std::string text = json_number(v);
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), v) << text;
        EXPECT_EQ(text.find_first_of("ni"), std::string::npos) << text;  // no nan, inf
    }
    EXPECT_EQ(json_number(1.0f), "1");
    EXPECT_EQ(json_number(0.1f), "0.1");
    EXPECT_EQ(json_number(std::nanf("")), "0");
    EXPECT_EQ(json_number(-std::numeric_limits<float>::infinity()), "0");
}

TEST(GltfDocument, AccessorsHoldTheirDataAlignedWithItsBounds)
{
    GltfDocument doc;
    const uint8_t odd[3] = {1, 2, 3};
    EXPECT_EQ(doc_add_bytes(doc, odd, sizeof odd), 0);
    const float points[6] = {1.0f, -2.0f, 0.5f, -1.0f, 4.0f, 0.5f};
    EXPECT_EQ(doc_add_floats(doc, points, 2, 3, "VEC3", true, targetVertices), 0);
    // The floats start at the next multiple of 4 after the three bytes.
    ASSERT_EQ(doc.buffer.size(), 4 + sizeof points);
    EXPECT_EQ(std::memcmp(doc.buffer.data() + 4, points, sizeof points), 0);
    EXPECT_EQ(doc.bufferViews.text, "{\"buffer\":0,\"byteOffset\":0,\"byteLength\":3},"
                                    "{\"buffer\":0,\"byteOffset\":4,\"byteLength\":24,\"target\":34962}");
    EXPECT_EQ(doc.accessors.text, "{\"bufferView\":1,\"componentType\":5126,\"count\":2,\"type\":\"VEC3\","
                                  "\"min\":[-1,-2,0.5],\"max\":[1,4,0.5]}");
}

}  // namespace
