// The export's materials: base colour, transparency and texture of each material, and
// the images of the texture maps (see local.h).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "export/local.h"
#include "image/image.h"

namespace {

// Map files embedded as they are may not be larger than this.
constexpr long maxMapFileBytes = 256L << 20;

float srgbToLinear(int32_t channel)
{
    const double c = (channel < 0 ? 0 : channel > 255 ? 255 : channel) / 255.0;
    return static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

bool hasSignature(const std::vector<uint8_t>& bytes, const uint8_t* signature, size_t size)
{
    return bytes.size() >= size && std::memcmp(bytes.data(), signature, size) == 0;
}

// The image of map `map`: the found file's own bytes when it is a PNG or JPEG file,
// otherwise the decoded map (256 x 256, as the renderer shows it) encoded as PNG.
int32_t imageOf(Export& e, const MapImage* map)
{
    for (size_t i = 0; i < e.imageMaps.size(); ++i)
        if (e.imageMaps[i] == map) return static_cast<int32_t>(i);
    GltfImage image{{}, false};
    static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const uint8_t jpegSignature[3] = {0xFF, 0xD8, 0xFF};
    if (const char* path = decodedMapPath(map)) {
        if (FILE* file = std::fopen(path, "rb")) {
            if (std::fseek(file, 0, SEEK_END) == 0) {
                const long size = std::ftell(file);
                if (size > 0 && size <= maxMapFileBytes && std::fseek(file, 0, SEEK_SET) == 0) {
                    image.bytes.resize(static_cast<size_t>(size));
                    if (std::fread(image.bytes.data(), 1, image.bytes.size(), file) != image.bytes.size())
                        image.bytes.clear();
                }
            }
            std::fclose(file);
        }
    }
    image.jpeg = hasSignature(image.bytes, jpegSignature, sizeof jpegSignature);
    if (!image.jpeg && !hasSignature(image.bytes, pngSignature, sizeof pngSignature)) {
        if (!encodeMapPng(*map, image.bytes)) return -1;
    }
    e.images.push_back(std::move(image));
    e.imageMaps.push_back(map);
    return static_cast<int32_t>(e.images.size() - 1);
}

}  // namespace

// Materials in table order; the faces without a material get one more at the end
// (made when first needed). A texture counts when its map loaded, as for the renderer.
void addMaterials(Export& e)
{
    const int32_t count = tableCount(materialCount, materialCapacity);
    e.textureOfMaterial.assign(size_t(count), -1);
    for (int32_t m = 0; m < count; ++m) {
        const Material& mat = materials[m];
        if (mat.hasTexture && mat.textureMap) {
            const int32_t image = imageOf(e, mat.textureMap);
            if (image >= 0) {
                if (e.doc.samplers.count == 0)
                    // The renderer takes the nearest texel and repeats the map.
                    json_append(e.doc.samplers, "{\"magFilter\":9728,\"wrapS\":10497,\"wrapT\":10497}");
                e.textureOfMaterial[size_t(m)] =
                    json_append(e.doc.textures, "{\"sampler\":0,\"source\":" + std::to_string(image) + "}");
            }
        }
        const int32_t texture = e.textureOfMaterial[size_t(m)];
        float colour[4] = {1.0f, 1.0f, 1.0f, mat.transparency ? 0.5f : 1.0f};
        if (texture < 0) {
            colour[0] = srgbToLinear(mat.diffuseR);
            colour[1] = srgbToLinear(mat.diffuseG);
            colour[2] = srgbToLinear(mat.diffuseB);
        }
        std::string json = "{\"name\":" + json_string(mat.name) +
                           ",\"pbrMetallicRoughness\":{\"baseColorFactor\":" + floatArray(colour, 4);
        if (texture >= 0) json += ",\"baseColorTexture\":{\"index\":" + std::to_string(texture) + "}";
        json += ",\"metallicFactor\":0,\"roughnessFactor\":1}";
        // Transparent faces are drawn half over what lies behind them, whatever the percentage.
        if (mat.transparency) json += ",\"alphaMode\":\"BLEND\"";
        // The renderer never turns a transparent face away, whichever side it shows.
        if (e.request->doubleSided || mat.transparency) json += ",\"doubleSided\":true";
        // The reflection map has no counterpart in glTF's materials without extensions:
        // it is not drawn, and its file name is kept for tools that want it.
        if (mat.hasReflection && mat.reflectionFile)
            json += ",\"extras\":{\"reflectionMap\":" + json_string(mat.reflectionFile) + "}";
        json += '}';
        json_append(e.doc.materials, json);
    }
}

int32_t defaultMaterialIndex(Export& e)
{
    if (e.defaultMaterial < 0) {
        std::string json = "{\"name\":\"no material\",\"pbrMetallicRoughness\":{\"metallicFactor\":0,"
                           "\"roughnessFactor\":1}";
        if (e.request->doubleSided) json += ",\"doubleSided\":true";
        e.defaultMaterial = json_append(e.doc.materials, json + "}");
    }
    return e.defaultMaterial;
}
