// Storage of the scene tables (see scene.h).
#include "scene/scene.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"

// Culling and the working polygon read a corner's flags, screen fields and
// over-z values together: a record never takes more than two cache lines.
static_assert(64 % alignof(FrameVertex) == 0 && sizeof(FrameVertex) <= 64, "a corner's record within two lines");

MeshObject** objects;
Material* materials;
CameraRecord* cameras;
KeyframeNode* nodes;
KeyTrack* positionTracks;
KeyTrack* targetTracks;
KeyTrack* rotationTracks;
KeyTrack* scaleTracks;
KeyTrack* rollTracks;
KeyTrack* fovTracks;
KeyTrack* morphTracks;
KeyTrack* hideTracks;
KeyTrack* colourTracks;
KeyTrack* hotspotTracks;
KeyTrack* falloffTracks;
LightRecord* lights;
int32_t lightCapacity;
int32_t objectCapacity;
int32_t materialCapacity;
int32_t cameraCapacity;
int32_t nodeCapacity;

int32_t objectCount;
int32_t materialCount;
int32_t cameraCount;
int32_t nodeCount;
int32_t lightCount;
SceneSurroundings surroundings;

uint32_t totalFaces;
uint32_t totalVertices;
int16_t startFrame;
int16_t endFrame;
std::atomic<float> currentFrame;

namespace {

KeyTrack** const trackTables[] = {&positionTracks, &targetTracks,  &rotationTracks, &scaleTracks,
                                  &rollTracks,     &fovTracks,     &morphTracks,    &hideTracks,
                                  &colourTracks,   &hotspotTracks, &falloffTracks};

// The first capacity a table gets; it doubles from there. Small, so that a scene of a
// few records touches a few hundred bytes of each table, not pages of zeros.
constexpr int32_t firstCapacity = 8;

// The capacity that makes `index` valid: doubled until it does, at most tableCeiling.
int32_t grownCapacity(int32_t capacity, int32_t index)
{
    int32_t grown = capacity > 0 ? capacity : firstCapacity;
    while (grown <= index) grown = grown < tableCeiling / 2 ? grown * 2 : tableCeiling;
    return grown;
}

// Moves a table of `capacity` entries of `size` bytes to a block of `grown` entries, the
// new ones zero.
void* moveToLargerBlock(void* table, int32_t capacity, int32_t grown, size_t size)
{
    uint8_t* block = static_cast<uint8_t*>(allocateOrExit(size_t(grown) * size));
    if (capacity > 0) std::memcpy(block, table, size_t(capacity) * size);
    std::memset(block + size_t(capacity) * size, 0, size_t(grown - capacity) * size);
    std::free(table);
    return block;
}

template <typename T> bool reserveEntry(T*& table, int32_t& capacity, int32_t index)
{
    if (index < 0 || index >= tableCeiling) return false;
    if (index < capacity) return true;
    int32_t grown = grownCapacity(capacity, index);
    table = static_cast<T*>(moveToLargerBlock(table, capacity, grown, sizeof(T)));
    capacity = grown;
    return true;
}

}  // namespace

bool reserveObject(int32_t index)
{
    return reserveEntry(objects, objectCapacity, index);
}

bool reserveMaterial(int32_t index)
{
    return reserveEntry(materials, materialCapacity, index);
}

bool reserveCamera(int32_t index)
{
    return reserveEntry(cameras, cameraCapacity, index);
}

bool reserveLight(int32_t index)
{
    return reserveEntry(lights, lightCapacity, index);
}

bool reserveNode(int32_t index)
{
    if (index < 0 || index >= tableCeiling) return false;
    if (index < nodeCapacity) return true;
    int32_t grown = grownCapacity(nodeCapacity, index);
    for (KeyTrack** table : trackTables)
        *table = static_cast<KeyTrack*>(moveToLargerBlock(*table, nodeCapacity, grown, sizeof(KeyTrack)));
    nodes = static_cast<KeyframeNode*>(moveToLargerBlock(nodes, nodeCapacity, grown, sizeof(KeyframeNode)));
    nodeCapacity = grown;
    return true;
}

void resetScene()
{
    if (objectCapacity > 0) std::memset(objects, 0, sizeof(MeshObject*) * size_t(objectCapacity));
    if (materialCapacity > 0) std::memset(materials, 0, sizeof(Material) * size_t(materialCapacity));
    if (cameraCapacity > 0) std::memset(cameras, 0, sizeof(CameraRecord) * size_t(cameraCapacity));
    if (lightCapacity > 0) std::memset(lights, 0, sizeof(LightRecord) * size_t(lightCapacity));
    if (nodeCapacity > 0) {
        std::memset(nodes, 0, sizeof(KeyframeNode) * size_t(nodeCapacity));
        for (KeyTrack** table : trackTables) std::memset(*table, 0, sizeof(KeyTrack) * size_t(nodeCapacity));
    }
    objectCount = materialCount = cameraCount = nodeCount = lightCount = 0;
    surroundings = SceneSurroundings{};
    totalFaces = totalVertices = 0;
    startFrame = endFrame = 0;
    currentFrame.store(0.0f);
}
