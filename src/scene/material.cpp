// The material, light and camera chunks: colours, transparency and map file names of the
// current material; lights and cameras taken back out of the object table.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "scene/chunks.h"
#include "scene/handlers.h"

constexpr uint16_t diffuseColourId = 0xA020;
constexpr uint16_t specularColourId = 0xA030;
constexpr uint16_t textureMapId = 0xA200;
constexpr uint16_t reflectionMapId = 0xA220;
constexpr uint16_t bumpMapId = 0xA230;

// Once a material name finds the table at its ceiling, no material is current for the rest of the
// file, so the excess materials' chunks are dropped with their names.
static bool materialsFull;
static bool camerasFullReported;

Material* currentMaterial()
{
    if (materialsFull || materialCount <= 0) return nullptr;
    return &materials[materialCount - 1];
}

// Map file names of the scene being read, each a whole NUL-terminated copy, in
// blocks that are dropped when the next scene is read. A block holds any name up
// to the path limit, so a name never spans two.
constexpr size_t nameBlockBytes = 4 * PATH_MAX;
struct NameBlock {
    NameBlock* next;
    size_t used;
    char bytes[nameBlockBytes];
};
static NameBlock* nameBlocks;

static const char* keepMapName(const char* name)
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

void resetMaterialState()
{
    materialsFull = false;
    camerasFullReported = false;
    while (nameBlocks) {
        NameBlock* next = nameBlocks->next;
        std::free(nameBlocks);
        nameBlocks = next;
    }
}

void readFloatColour(SceneStream& stream, size_t)
{
    if (takeBytes(stream, 12) && containerId == specularColourId) std::fputs("YEAH!!!!!!!!!!!!!!!!1\n", stdout);
}

// Only a byte colour inside Diffuse color is kept; ambient, specular, background and the
// map tints share the layout and are dropped.
void readByteColour(SceneStream& stream, size_t)
{
    const uint8_t* p = takeBytes(stream, 3);
    Material* material = currentMaterial();
    if (!p || containerId != diffuseColourId || !material) return;
    material->diffuseR = p[0];
    material->diffuseG = p[1];
    material->diffuseB = p[2];
}

void readPercentage(SceneStream& stream, size_t)
{
    uint16_t value;
    if (!readU16(stream, value)) return;
    Material* material = currentMaterial();
    if (inTransparency && material) {
        if (value != 0) std::printf("          The transparency is: %u%%\n", unsigned(value));
        material->transparency = uint8_t(value);  // the low 8 bits only: 256% reads as 0%
    }
    // Only the first percentage of a Transparency chunk counts.
    inTransparency = false;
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

// Lights are not kept: the Object Block's record leaves the table (its slot goes to the
// next Object Block) and the light's own sub-chunks are all skipped.
void readLight(SceneStream& stream, size_t chunkEnd)
{
    if (!takeBytes(stream, 12)) return;
    if (currentObject()) leaveObjectTable(false);
    walkChunks(stream, chunkEnd);
}

// Stock lenses are matched exactly, with no tolerance; 20 and 28 mm carry the floats
// nearest 660/7 and 840/11.
static const float stockLenses[9][2] = {
    {15.0f, 115.0f}, {20.0f, 94.285713f}, {24.0f, 84.0f},  {28.0f, 76.363640f}, {35.0f, 63.0f},
    {50.0f, 46.0f},  {85.0f, 28.0f},      {135.0f, 18.0f}, {200.0f, 12.0f},
};

// The field of view of the 50 mm lens, for a lens the formula gives no number for.
constexpr float fallbackFieldOfView = 46.0f;

static float lensFieldOfView(float lens)
{
    for (const float* row : stockLenses)
        if (lens == row[0]) return row[1];
    float fov = float(15.0 / lens * 160.0);
    return std::isfinite(fov) ? fov : fallbackFieldOfView;
}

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
