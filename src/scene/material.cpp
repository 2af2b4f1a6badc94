// The material, light and camera chunks: colours, percentages, shading and map file names
// of the current material; the scene's ambient light and background; lights (kept in
// lights) and cameras taken back out of the object table.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "scene/chunks.h"
#include "scene/handlers.h"

namespace {

constexpr uint16_t backgroundId = 0x1200;
constexpr uint16_t ambientLightId = 0x2100;
constexpr uint16_t ambientColourId = 0xA010;
constexpr uint16_t diffuseColourId = 0xA020;
constexpr uint16_t specularColourId = 0xA030;
constexpr uint16_t shininessId = 0xA040;
constexpr uint16_t shininessStrengthId = 0xA041;
constexpr uint16_t selfIlluminationId = 0xA084;
constexpr uint16_t textureMapId = 0xA200;
constexpr uint16_t reflectionMapId = 0xA220;
constexpr uint16_t bumpMapId = 0xA230;

// Once a material name finds the table at its ceiling, no material is current for the rest of the
// file, so the excess materials' chunks are dropped with their names.
bool materialsFull;
bool camerasFullReported;
bool lightsFullReported;

// The light whose sub-chunks are being walked: its colour, spotlight, range and multiplier
// chunks go to it. Null outside a Light chunk.
LightRecord* lightBeingRead;

}  // namespace

Material* currentMaterial()
{
    if (materialsFull || materialCount <= 0) return nullptr;
    return &materials[materialCount - 1];
}

namespace {

// Map file names of the scene being read, each a whole NUL-terminated copy, in
// blocks that are dropped when the next scene is read. A block holds any name up
// to the path limit, so a name never spans two.
constexpr size_t nameBlockBytes = 4 * PATH_MAX;
struct NameBlock {
    NameBlock* next;
    size_t used;
    char bytes[nameBlockBytes];
};
NameBlock* nameBlocks;

const char* keepMapName(const char* name)
{
    size_t length = strnlen(name, PATH_MAX - 1);
    if (!nameBlocks || nameBlocks->used + length + 1 > nameBlockBytes) {
        auto* block = static_cast<NameBlock*>(allocateOrExit(sizeof(NameBlock)));
        block->next = nameBlocks;
        block->used = 0;
        nameBlocks = block;
    }
    char* kept = nameBlocks->bytes + nameBlocks->used;
    std::memcpy(kept, name, length);
    kept[length] = 0;
    nameBlocks->used += length + 1;
    return kept;
}

}  // namespace

void resetMaterialState()
{
    materialsFull = false;
    camerasFullReported = false;
    lightsFullReported = false;
    lightBeingRead = nullptr;
    while (nameBlocks) {
        NameBlock* next = nameBlocks->next;
        std::free(nameBlocks);
        nameBlocks = next;
    }
}

namespace {

// A colour given both ways: 0..1 for lights, the ambient light and the background, 0..255
// for materials.
struct ChunkColour {
    float unit[3];
    int32_t bytes[3];
};

int32_t colourByte(float unit)
{
    float scaled = unit * 255.0f;
    if (!(scaled > 0.0f)) return 0;  // also a colour that is not a number
    return scaled < 255.0f ? int32_t(scaled) : 255;
}

// Where a colour other than the designed diffuse one goes: to the light being read, else
// by the container entered last to the scene's ambient light or background, or to the
// current material's ambient or specular colour. Colours anywhere else are dropped.
void keepColour(const ChunkColour& colour)
{
    if (lightBeingRead) {
        lightBeingRead->red = colour.unit[0];
        lightBeingRead->green = colour.unit[1];
        lightBeingRead->blue = colour.unit[2];
        return;
    }
    Material* material = currentMaterial();
    switch (containerId) {
    case ambientLightId:
        surroundings.ambientR = colour.unit[0];
        surroundings.ambientG = colour.unit[1];
        surroundings.ambientB = colour.unit[2];
        break;
    case backgroundId:
        surroundings.backgroundR = colour.unit[0];
        surroundings.backgroundG = colour.unit[1];
        surroundings.backgroundB = colour.unit[2];
        break;
    case ambientColourId:
        if (!material) break;
        material->ambientR = colour.bytes[0];
        material->ambientG = colour.bytes[1];
        material->ambientB = colour.bytes[2];
        break;
    case specularColourId:
        if (!material) break;
        material->specularR = colour.bytes[0];
        material->specularG = colour.bytes[1];
        material->specularB = colour.bytes[2];
        break;
    default: break;
    }
}

}  // namespace

void readFloatColour(SceneStream& stream, size_t chunkEnd)
{
    // The chunk's own size is checked first: a colour cut short by its chunk end is not
    // kept, while the designed message still follows the file's bytes alone.
    const bool whole = bytesBefore(stream, chunkEnd) >= 12;
    const uint8_t* p = takeBytes(stream, 12);
    if (!p) return;
    if (containerId == specularColourId) std::fputs("YEAH!!!!!!!!!!!!!!!!1\n", stdout);
    if (!whole) return;
    ChunkColour colour;
    for (int i = 0; i < 3; ++i) {
        colour.unit[i] = loadF32(p + 4 * i);
        colour.bytes[i] = colourByte(colour.unit[i]);
    }
    keepColour(colour);
}

// A byte colour inside Diffuse color is the material's diffuse colour (kept so for
// compatibility with existing scenes); the map tints share the layout and are dropped.
void readByteColour(SceneStream& stream, size_t chunkEnd)
{
    const bool whole = bytesBefore(stream, chunkEnd) >= 3;
    const uint8_t* p = takeBytes(stream, 3);
    if (!p) return;
    Material* material = currentMaterial();
    if (containerId == diffuseColourId && material) {
        material->diffuseR = p[0];
        material->diffuseG = p[1];
        material->diffuseB = p[2];
    }
    if (!whole) return;
    ChunkColour colour;
    for (int i = 0; i < 3; ++i) {
        colour.unit[i] = float(p[i]) / 255.0f;
        colour.bytes[i] = p[i];
    }
    keepColour(colour);
}

void readPercentage(SceneStream& stream, size_t)
{
    uint16_t value;
    if (!readU16(stream, value)) return;
    Material* material = currentMaterial();
    if (inTransparency && material) {
        if (value != 0) std::printf("          The transparency is: %u%%\n", unsigned(value));
        material->transparency = uint8_t(value);  // the low 8 bits only: 256% reads as 0%
    } else if (material) {
        if (containerId == shininessId) material->shininess = value;
        if (containerId == shininessStrengthId) material->shininessStrength = value;
        if (containerId == selfIlluminationId) material->selfIllumination = value;
    }
    // Only the first percentage of a Transparency chunk counts.
    inTransparency = false;
}

void readShading(SceneStream& stream, size_t chunkEnd)
{
    const uint8_t* p = takeInChunk(stream, chunkEnd, 2);
    Material* material = currentMaterial();
    if (p && material) material->shading = loadU16(p);
}

void readUseBackground(SceneStream&, size_t)
{
    surroundings.useBackground = 1;
}

void readMaterialName(SceneStream& stream, size_t)
{
    readName(stream, nameBuffer, nameBufferSize);
    if (materialsFull) return;
    if (!reserveMaterial(materialCount)) {
        materialsFull = true;
        std::printf("Material table full (%d materials): the rest are dropped\n", tableCeiling);
        return;
    }
    Material& material = materials[materialCount++];
    std::memset(&material, 0, sizeof material);
    copyName(material.name, materialNameSize, nameBuffer);
    char shown[materialNameSize];
    std::printf("    Reading Material block: %s\n", printableName(material.name, shown, sizeof shown));
}

// The slot a file name fills follows the map chunk entered last; names in any other map
// or mask are dropped.
void readMapFilename(SceneStream& stream, size_t)
{
    // Not into nameBuffer: map names are kept whole, up to the path limit.
    static char mapName[PATH_MAX];
    readName(stream, mapName, sizeof mapName);
    Material* material = currentMaterial();
    if (!material) return;
    static char shown[PATH_MAX];
    switch (containerId) {
    case textureMapId:
        material->textureFile = keepMapName(mapName);
        std::printf("        which uses %s file\n", printableName(material->textureFile, shown, sizeof shown));
        material->hasTexture = 1;
        break;
    case bumpMapId:
        material->bumpFile = keepMapName(mapName);
        std::printf("        bump map: %s file\n", printableName(material->bumpFile, shown, sizeof shown));
        material->hasBump = 1;
        break;
    case reflectionMapId:
        material->reflectionFile = keepMapName(mapName);
        std::printf("        reflection map: %s file\n", printableName(material->reflectionFile, shown, sizeof shown));
        material->hasReflection = 1;
        break;
    default: break;
    }
}

// A light's Object Block record leaves the table (its slot goes to the next Object Block);
// the light itself is kept in lights, named after the block, and its sub-chunks fill it.
// A Light chunk outside an Object Block, or nested in another, makes no light.
void readLight(SceneStream& stream, size_t chunkEnd)
{
    const uint8_t* p = takeBytes(stream, 12);
    if (!p) return;
    MeshObject* object = currentObject();
    LightRecord* light = nullptr;
    if (object && !lightBeingRead) {
        if (reserveLight(lightCount)) {
            light = &lights[lightCount++];
            std::memset(light, 0, sizeof *light);
            copyName(light->name, objectNameSize, object->name);
            copyName(light->wholeName, wholeNameSize, object->wholeName);
            // File (x, y, z) becomes engine (x, z, y).
            light->posX = loadF32(p);
            light->posY = loadF32(p + 8);
            light->posZ = loadF32(p + 4);
            light->red = light->green = light->blue = 1.0f;
            light->multiplier = 1.0f;
        } else {
            if (!lightsFullReported) std::printf("Light table full (%d lights): the rest are dropped\n", tableCeiling);
            lightsFullReported = true;
        }
    }
    if (object) leaveObjectTable(false);
    LightRecord* outer = lightBeingRead;
    if (light) lightBeingRead = light;
    walkChunks(stream, chunkEnd);
    lightBeingRead = outer;
}

// The spotlight's target (file axes), then its hotspot and falloff angles in degrees.
void readSpotlight(SceneStream& stream, size_t chunkEnd)
{
    const uint8_t* p = takeInChunk(stream, chunkEnd, 20);
    if (!p || !lightBeingRead) return;
    LightRecord& light = *lightBeingRead;
    light.spot = 1;
    light.targetX = loadF32(p);
    light.targetY = loadF32(p + 8);
    light.targetZ = loadF32(p + 4);
    light.hotspot = loadF32(p + 12);
    light.falloff = loadF32(p + 16);
}

void readLightOff(SceneStream&, size_t)
{
    if (lightBeingRead) lightBeingRead->off = 1;
}

void readAttenuation(SceneStream&, size_t)
{
    if (lightBeingRead) lightBeingRead->attenuate = 1;
}

namespace {

// One float of the light being read, when the chunk holds it whole.
void readLightFloat(SceneStream& stream, size_t chunkEnd, float LightRecord::*field)
{
    const uint8_t* p = takeInChunk(stream, chunkEnd, 4);
    if (p && lightBeingRead) lightBeingRead->*field = loadF32(p);
}

}  // namespace

void readInnerRange(SceneStream& stream, size_t chunkEnd)
{
    readLightFloat(stream, chunkEnd, &LightRecord::innerRange);
}

void readOuterRange(SceneStream& stream, size_t chunkEnd)
{
    readLightFloat(stream, chunkEnd, &LightRecord::outerRange);
}

void readMultiplier(SceneStream& stream, size_t chunkEnd)
{
    readLightFloat(stream, chunkEnd, &LightRecord::multiplier);
}

namespace {

// Stock lenses are matched exactly, with no tolerance; 20 and 28 mm carry the floats
// nearest 660/7 and 840/11.
const float stockLenses[9][2] = {
    {15.0f, 115.0f}, {20.0f, 94.285713f}, {24.0f, 84.0f},  {28.0f, 76.363640f}, {35.0f, 63.0f},
    {50.0f, 46.0f},  {85.0f, 28.0f},      {135.0f, 18.0f}, {200.0f, 12.0f},
};

// The field of view of the 50 mm lens, for a lens the formula gives no number for.
constexpr float fallbackFieldOfView = 46.0f;

float lensFieldOfView(float lens)
{
    for (const float* row : stockLenses)
        if (lens == row[0]) return row[1];
    float fov = float(15.0 / lens * 160.0);
    return std::isfinite(fov) ? fov : fallbackFieldOfView;
}

}  // namespace

void readCamera(SceneStream& stream, size_t)
{
    const uint8_t* p = takeBytes(stream, 32);
    MeshObject* object = currentObject();
    if (!p || !object) return;
    if (!reserveCamera(cameraCount)) {
        if (!camerasFullReported) std::printf("Camera table full (%d cameras): the rest are dropped\n", tableCeiling);
        camerasFullReported = true;
    } else {
        CameraRecord& camera = cameras[cameraCount++];
        copyName(camera.name, cameraNameSize, object->name);
        copyName(camera.wholeName, wholeNameSize, object->wholeName);
        // File (x, y, z) becomes engine (x, z, y).
        camera.posX = loadF32(p);
        camera.posY = loadF32(p + 8);
        camera.posZ = loadF32(p + 4);
        camera.targetX = loadF32(p + 12);
        camera.targetY = loadF32(p + 20);
        camera.targetZ = loadF32(p + 16);
        camera.roll = loadF32(p + 24);
        camera.fov = lensFieldOfView(loadF32(p + 28));
    }
    // The camera's Object Block record is freed; its sub-chunks are not walked.
    leaveObjectTable(true);
}
