// The glTF document's buffer, accessors and JSON text (see document.h).
#include "export/document.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// The index returned is the count before this element, so the first gets 0. Views, accessors and
// images refer to one another by these numbers, so elements must only be added at the end.
int32_t json_append(JsonArray& array, const std::string& element)
{
    if (array.count > 0) array.text += ',';
    array.text += element;
    return array.count++;
}

std::string json_string(const char* text)
{
    std::string out = "\"";
    // Read as unsigned char, so a byte such as 0xE9 compares as 233; as a negative char it would
    // fall into the control-byte branch.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const unsigned char c = *p;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
            out += escaped;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Two UTF-8 bytes hold any value from 0x80 to 0xFF: 0xE9 gives 0xC0 | 3 = 0xC3, then
            // 0x80 | 0x29 = 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out += '"';
    return out;
}

std::string json_number(float value)
{
    if (!std::isfinite(value)) return "0";
    char text[32];
    // Nine significant digits read back as the same float; fewer are tried first
    // so that the common values stay short.
    for (int digits = 6; digits <= 9; ++digits) {
        // 0.1f already reads back from six digits as 0.1; a third needs eight, 0.33333334.
        std::snprintf(text, sizeof text, "%.*g", digits, double(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return text;
}

namespace {

int32_t addView(GltfDocument& doc, const void* data, size_t size, int32_t target)
{
    while (doc.buffer.size() % 4) doc.buffer.push_back(0);
    // Taken after the padding, so a buffer of 5 bytes grows to 8 and the view starts at 8. The
    // padding belongs to no view.
    const size_t offset = doc.buffer.size();
    // The resize may move the buffer, so views keep offsets, and `data` must not point into
    // doc.buffer itself.
    doc.buffer.resize(offset + size);
    if (size) std::memcpy(doc.buffer.data() + offset, data, size);
    std::string view =
        "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) + ",\"byteLength\":" + std::to_string(size);
    if (target != targetNone) view += ",\"target\":" + std::to_string(target);
    view += '}';
    return json_append(doc.bufferViews, view);
}

}  // namespace

int32_t doc_add_bytes(GltfDocument& doc, const uint8_t* data, size_t size)
{
    return addView(doc, data, size, targetNone);
}

int32_t doc_add_floats(GltfDocument& doc, const float* data, size_t count, int32_t components, const char* type,
                       bool bounds, int32_t target)
{
    // `count` is in elements, not floats: 10 of VEC3 make 30 floats, 120 bytes.
    const size_t values = count * static_cast<size_t>(components);
    const int32_t view = addView(doc, data, values * sizeof(float), target);
    std::string accessor = "{\"bufferView\":" + std::to_string(view) +
                           ",\"componentType\":5126,\"count\":" + std::to_string(count) + ",\"type\":\"" + type + '"';
    // With no elements there is no data[c] to start from, so an empty accessor goes without
    // bounds.
    if (bounds && count > 0) {
        std::string low = "[", high = "[";
        for (int32_t c = 0; c < components; ++c) {
            float lo = data[c], hi = data[c];
            for (size_t i = 1; i < count; ++i) {
                // Components lie interleaved: for VEC3, c = 1 compares data[1], data[4], data[7]
                // and so on.
                const float v = data[i * static_cast<size_t>(components) + static_cast<size_t>(c)];
                if (v < lo) lo = v;
                if (v > hi) hi = v;
            }
            if (c) {
                low += ',';
                high += ',';
            }
            low += json_number(lo);
            high += json_number(hi);
        }
        accessor += ",\"min\":" + low + "],\"max\":" + high + ']';
    }
    accessor += '}';
    return json_append(doc.accessors, accessor);
}

namespace {

void addArray(std::string& out, const char* name, const JsonArray& array)
{
    // glTF allows no empty top-level arrays, so these are left out. The leading comma is right
    // because asset, scene and scenes come before.
    if (array.count == 0) return;
    out += ",\"";
    out += name;
    out += "\":[";
    out += array.text;
    out += ']';
}

}  // namespace

std::string doc_json(const GltfDocument& doc, const char* bufferUri)
{
    // The asset object stays open here so that the extras, pasted in as ready JSON, land inside
    // it.
    std::string out = "{\"asset\":{\"version\":\"2.0\",\"generator\":" + json_string(doc.generator.c_str());
    if (!doc.extras.empty()) out += ",\"extras\":" + doc.extras;
    out += "},\"scene\":0,\"scenes\":[{\"nodes\":[";
    for (size_t i = 0; i < doc.sceneRoots.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(doc.sceneRoots[i]);
    }
    out += "]}]";
    if (doc.lights.count > 0)
        out += ",\"extensionsUsed\":[\"KHR_lights_punctual\"],\"extensions\":{\"KHR_lights_punctual\":{\"lights\":[" +
               doc.lights.text + "]}}";
    addArray(out, "nodes", doc.nodes);
    addArray(out, "meshes", doc.meshes);
    addArray(out, "materials", doc.materials);
    addArray(out, "textures", doc.textures);
    addArray(out, "images", doc.images);
    addArray(out, "samplers", doc.samplers);
    addArray(out, "cameras", doc.cameras);
    // All channels share one animation; its samplers are a list apart from the texture samplers
    // written above.
    if (doc.channels.count > 0)
        out += ",\"animations\":[{\"name\":\"keyframer\",\"channels\":[" + doc.channels.text + "],\"samplers\":[" +
               doc.animationSamplers.text + "]}]";
    addArray(out, "accessors", doc.accessors);
    addArray(out, "bufferViews", doc.bufferViews);
    if (!doc.buffer.empty()) {
        // The length is the buffer's at this moment, so whatever the document is to describe must
        // be added before this call.
        out += ",\"buffers\":[{\"byteLength\":" + std::to_string(doc.buffer.size());
        if (bufferUri) out += ",\"uri\":" + json_string(bufferUri);
        out += "}]";
    }
    out += "}";
    return out;
}
