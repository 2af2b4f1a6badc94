// Storage of the scene tables (see scene.h).
#include "scene/scene.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

// Culling and clipping read a corner's flags and screen fields together.
static_assert(offsetof(MeshVertex, behindNear) < 64, "a corner's flags share its first cache line");

MeshObject* objects[maxObjects];
Material materials[maxMaterials];
CameraRecord cameras[maxCameras];
KeyframeNode nodes[maxNodes];
KeyTrack positionTracks[maxNodes];
KeyTrack targetTracks[maxNodes];
KeyTrack rotationTracks[maxNodes];
KeyTrack scaleTracks[maxNodes];
KeyTrack rollTracks[maxNodes];
KeyTrack fovTracks[maxNodes];
KeyTrack morphTracks[maxNodes];
KeyTrack hideTracks[maxNodes];

int32_t objectCount;
int32_t materialCount;
int32_t cameraCount;
int32_t nodeCount;

uint32_t totalFaces;
uint32_t totalVertices;
int16_t startFrame;
int16_t endFrame;
std::atomic<float> currentFrame;

void resetScene()
{
    std::memset(objects, 0, sizeof objects);
    std::memset(materials, 0, sizeof materials);
    std::memset(cameras, 0, sizeof cameras);
    std::memset(nodes, 0, sizeof nodes);
    for (KeyTrack* table : {positionTracks, targetTracks, rotationTracks, scaleTracks, rollTracks,
                            fovTracks, morphTracks, hideTracks})
        std::memset(table, 0, sizeof(KeyTrack) * maxNodes);
    objectCount = materialCount = cameraCount = nodeCount = 0;
    totalFaces = totalVertices = 0;
    startFrame = endFrame = 0;
    currentFrame.store(0.0f);
}
