// The chunk table, the walker and the name reader (see chunks.h).
#include "scene/chunks.h"

#include <cstring>

#include "scene/handlers.h"
#include "scene/keyframer.h"

// Walks the nested chunks of a scene file by recursion: a header gives an id and a length,
// findChunk turns the id into a table row, and that row either runs a handler or has walkChunks
// descend into the contents. Handlers may call walkChunks themselves, so the depth, the budget and
// the container state are shared variables that carry across such calls. startChunkWalk has to run
// before the first walk of each file: the budget starts at zero, and the first chunk would fail
// the stream. The name helpers bound every copy by the size of its destination and end it with a
// NUL.
uint16_t containerId;
bool inTransparency;
char nameBuffer[nameBufferSize];

namespace {

// Both ids must stay container rows in the table: walkChunks tests them only in the branch for
// rows without a handler.
constexpr uint16_t transparencyId = 0xA050;
constexpr uint16_t hierarchyId = 0x4F00;

}  // namespace

// Rows without a handler are containers; skipChunk marks a listed leaf that is not used.
const ChunkEntry chunkTable[chunkTableSize] = {
    {0x0010, "RGB float", readFloatColour},
    {0x0011, "RGB byte", readByteColour},
    {0x0030, "WORD", readPercentage},
    {0xC23D, "Project", nullptr},
    {0x3DAA, "Material Library", nullptr},
    {0x2D2D, "Shape file", nullptr},
    {0x2D3D, "Loft file", nullptr},
    {0x4D4D, "Main", nullptr},
    {0x3D3D, "Object Mesh", nullptr},
    {0x1200, "Background color", nullptr},
    {0x1201, "Use solid background", readUseBackground},
    {0x2100, "Ambient color", nullptr},
    {0x4000, "Object Block", readObjectBlock},
    {0x4100, "Tri-Mesh", nullptr},
    {0x4110, "Vertex list", readVertexList},
    {0x4111, "Vertex flag list", skipChunk},
    {0x4120, "Face list", readFaceList},
    {0x4165, "Mesh color", skipChunk},
    {0x4130, "Face material", readFaceMaterial},
    {0x4140, "Mappings list", readMappingList},
    {0x4170, "Texture info", skipChunk},
    {0x4150, "Smoothings", readSmoothing},
    {0x4160, "Matrix", readMatrix},
    {0x4600, "Light", readLight},
    {0x4659, "Light Range radius1", readInnerRange},
    {0x465A, "Light Range radius2", readOuterRange},
    {0x465B, "Light Multyplity", readMultiplier},
    {0x4610, "Spotlight", readSpotlight},
    {0x4620, "Light off", readLightOff},
    {0x4625, "Light attenuation", readAttenuation},
    {0x4700, "Camera", readCamera},
    {0x4F00, "Hierarchy", nullptr},
    {0x7001, "Viewport info", skipChunk},
    {0xAFFF, "Material", nullptr},
    {0xA000, "Material name", readMaterialName},
    {0xA010, "Ambient color", nullptr},
    {0xA020, "Diffuse color", nullptr},
    {0xA030, "Specular color", nullptr},
    {0xA040, "Shininess", nullptr},
    {0xA041, "Shininess strength", nullptr},
    {0xA050, "Transparency", nullptr},
    {0xA052, "Transparency falloff", nullptr},
    {0xA053, "Reflection blur", nullptr},
    {0xA084, "Self Illumination", nullptr},
    {0xA081, "2Side: ON /flag/", skipChunk},
    {0xA083, "Transparency: Add /flag/", skipChunk},
    {0xA085, "WireFrame: ON /flag/", skipChunk},
    {0xA087, "WireFrame thickness", skipChunk},
    {0xA08A, "Transparency falloff: In /flag/", skipChunk},
    {0xA08E, "WireFrame thickness: Unit /flag/", skipChunk},
    {0xA088, "Self Illumination: FaceMap /flag/", skipChunk},
    {0xA08C, "Shininess: Soften /flag/", skipChunk},
    {0xA100, "Shadeing type", readShading},
    {0xA200, "Texture map", nullptr},
    {0xA204, "Specular map", nullptr},
    {0xA210, "Opacity map", nullptr},
    {0xA33A, "Texture map 2", nullptr},
    {0xA33C, "Shininess map", nullptr},
    {0xA33D, "Self Illumination map", nullptr},
    {0xA220, "Reflection map", nullptr},
    {0xA230, "Bump map", nullptr},
    {0xA33E, "Texture mask", nullptr},
    {0xA348, "Specular mask", nullptr},
    {0xA342, "Opacity mask", nullptr},
    {0xA340, "Texture2 mask", nullptr},
    {0xA346, "Shininess mask", nullptr},
    {0xA34A, "Self Illumination mask", nullptr},
    {0xA34C, "Reflection mask", nullptr},
    {0xA344, "Bump mask", nullptr},
    {0xA351, "Texture flags", skipChunk},
    {0xA353, "Texture Blur", skipChunk},
    {0xA354, "U scale (1/x)", skipChunk},
    {0xA356, "V scale (1/x)", skipChunk},
    {0xA358, "U offset", skipChunk},
    {0xA35A, "V offset", skipChunk},
    {0xA35C, "Texture Rotation angle", skipChunk},
    {0xA360, "Black Tint", readByteColour},
    {0xA362, "White Tint", readByteColour},
    {0xA364, "Red Tint", readByteColour},
    {0xA366, "Green Tint", readByteColour},
    {0xA368, "Blue Tint", readByteColour},
    {0xA300, "Map filename", readMapFilename},
    {0xB000, "Keyframer data", nullptr},
    {0xB001, "Ambient key", nullptr},
    {0xB002, "Track info", nullptr},
    {0xB008, "Frames", readFrames},
    {0xB010, "Track Obj. Name", readNodeName},
    {0xB013, "Pivot point", readPivot},
    {0xB020, "Position keys", readPositionKeys},
    {0xB021, "Rotation keys", readRotationKeys},
    {0xB022, "Scale keys", readScaleKeys},
    {0xB026, "Morph keys", readMorphKeys},
    {0xB029, "Hide keys", readHideKeys},
    {0xB030, "Object number", skipChunk},
    {0xB003, "Camera track", nullptr},
    {0xB004, "Camera target track", nullptr},
    {0xB005, "Pointlight track", nullptr},
    {0xB006, "Pointlight target track", nullptr},
    {0xB007, "Spotlight track", nullptr},
    {0xB023, "FOV track", readFovKeys},
    {0xB024, "Roll track", readRollKeys},
    {0xB025, "Colour track", readColourKeys},
    {0xB027, "Hotspot track", readHotspotKeys},
    {0xB028, "Falloff track", readFalloffKeys},
};

namespace {

int walkDepth;
// Bytes the walk may still be charged, in 64 bits because 64 times a file of 100 MB already
// exceeds 32 bits.
uint64_t walkBudget;

}  // namespace

void startChunkWalk(size_t fileSize)
{
    containerId = 0;
    inTransparency = false;
    walkDepth = 0;
    // Properly nested chunks of one level cover the file at most once, so a file of 1000 bytes
    // needs at most 1000 per level and 64000 for 64 levels. The cast comes first so that the
    // product is formed in 64 bits.
    walkBudget = uint64_t(fileSize) * maxChunkDepth;
}

int findChunk(uint16_t id)
{
    for (int row = 0; row < chunkTableSize; ++row)
        if (chunkTable[row].id == id) return row;
    return -1;
}

const char* printableName(const char* name, char* out, size_t size)
{
    size_t i = 0;
    // Stopping at i + 1 keeps one byte for the NUL; a size of 1 gives an empty string and a size
    // of 0 writes nothing.
    for (; i + 1 < size && name[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        out[i] = c >= 0x20 && c < 0x7F ? char(c) : '?';
    }
    if (size > 0) out[i] = 0;
    return out;
}

bool readName(SceneStream& stream, char* buffer, size_t size)
{
    // The search is bounded by the file, not by the chunk, so a caller that must stay inside its
    // chunk compares stream.pos with the chunk end afterwards, as the morph keys do.
    size_t left = bytesBefore(stream, stream.size);
    const uint8_t* zero = nullptr;
    if (left) zero = static_cast<const uint8_t*>(std::memchr(stream.data + stream.pos, 0, left));
    size_t length = zero ? size_t(zero - (stream.data + stream.pos)) : left;
    // The size must be at least 1, or size - 1 wraps around. With a buffer of 100, a name of 150
    // characters stores 99, while the position still moves on by 151.
    size_t stored = length < size - 1 ? length : size - 1;
    if (stored) std::memcpy(buffer, stream.data + stream.pos, stored);
    buffer[stored] = 0;
    if (!zero) {
        // The name runs to the end of the file: the read ends there and fails.
        takeBytes(stream, left + 1);
        return false;
    }
    stream.pos += length + 1;
    return true;
}

void copyName(char* field, size_t fieldSize, const char* name)
{
    // The scan stops at fieldSize - 1, which leaves room for the NUL; fieldSize must not be 0.
    size_t length = strnlen(name, fieldSize - 1);
    std::memcpy(field, name, length);
    field[length] = 0;
}

// With different sizes, one long name would be cut at two different places and would no longer
// equal itself.
static_assert(wholeNameSize == nameBufferSize, "whole names are read as nameBuffer is");
bool sameName(const char* wholeName, const char* name)
{
    return std::strcmp(wholeName, name) == 0;
}

// Depth and budget are kept by the one walk in progress; every return path below undoes
// the depth it added.
void walkChunks(SceneStream& stream, size_t end)
{
    // The contents are passed over without an error: the position stays put and the calling level
    // seeks to the chunk's end.
    if (walkDepth >= maxChunkDepth) return;
    ++walkDepth;
    while (stream.pos < end) {
        size_t chunkStart = stream.pos;
        uint16_t id;
        uint32_t length;
        if (!readU16(stream, id) || !readU32(stream, length)) break;
        // A length of 0 ends the level; so do 1 to 5, whose end would lie inside the
        // chunk's own header.
        if (length < 6) break;
        size_t chunkEnd = chunkStart + length;
        // Only bytes that exist are charged: a chunk at 900 with length 500 in a file of 1000
        // costs 100.
        size_t extent = (chunkEnd < stream.size ? chunkEnd : stream.size) - chunkStart;
        if (extent > walkBudget) {
            // Emptying the budget makes a later chunk fail too, and the error flag stops the
            // enclosing levels at their own test after the seek.
            walkBudget = 0;
            stream.error = true;
            break;
        }
        walkBudget -= extent;

        // An id that is not in the table gets -1, takes neither branch and is skipped by the seek
        // below.
        int row = findChunk(id);
        if (row >= 0 && chunkTable[row].handler) {
            chunkTable[row].handler(stream, chunkEnd);
        } else if (row >= 0) {
            // Set before the descent because handlers inside read it: readPositionKeys picks its
            // track table by it.
            containerId = id;
            if (id == transparencyId) inTransparency = true;
            walkChunks(stream, chunkEnd);
            if (id == hierarchyId) leaveObjectTable(false);
            inTransparency = false;
        }
        // Corrects a handler that read too little or too much. It can also move back: if a parent
        // ends at 200 and its child claims to end at 900, the parent's level returns to 200 and
        // goes over those bytes again, which is what the budget limits.
        seekTo(stream, chunkEnd);
        if (stream.error) break;
    }
    --walkDepth;
}
