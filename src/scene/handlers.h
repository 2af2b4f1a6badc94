// The handlers of the mesh chunks (scene/mesh.cpp) and of the material, light and camera
// chunks (scene/material.cpp), called by the chunk walker through the chunk table; and the
// current object and material they work on. They fill objects, materials, lights, cameras
// and the surroundings (scene.h); the keyframer handlers and the loader use the helpers at
// the end.
#pragma once
#include <cstddef>

#include "scene/scene.h"
#include "scene/stream.h"

// A listed leaf whose contents are not used.
void skipChunk(SceneStream& stream, size_t chunkEnd);

void readObjectBlock(SceneStream& stream, size_t chunkEnd);   // 0x4000
void readVertexList(SceneStream& stream, size_t chunkEnd);    // 0x4110
void readFaceList(SceneStream& stream, size_t chunkEnd);      // 0x4120
void readFaceMaterial(SceneStream& stream, size_t chunkEnd);  // 0x4130
void readMappingList(SceneStream& stream, size_t chunkEnd);   // 0x4140
void readSmoothing(SceneStream& stream, size_t chunkEnd);     // 0x4150
void readMatrix(SceneStream& stream, size_t chunkEnd);        // 0x4160

void readFloatColour(SceneStream& stream, size_t chunkEnd);    // 0x0010
void readByteColour(SceneStream& stream, size_t chunkEnd);     // 0x0011 and the map tints
void readPercentage(SceneStream& stream, size_t chunkEnd);     // 0x0030
void readMaterialName(SceneStream& stream, size_t chunkEnd);   // 0xA000
void readMapFilename(SceneStream& stream, size_t chunkEnd);    // 0xA300
void readShading(SceneStream& stream, size_t chunkEnd);        // 0xA100
void readLight(SceneStream& stream, size_t chunkEnd);          // 0x4600
void readSpotlight(SceneStream& stream, size_t chunkEnd);      // 0x4610
void readLightOff(SceneStream& stream, size_t chunkEnd);       // 0x4620
void readAttenuation(SceneStream& stream, size_t chunkEnd);    // 0x4625
void readInnerRange(SceneStream& stream, size_t chunkEnd);     // 0x4659
void readOuterRange(SceneStream& stream, size_t chunkEnd);     // 0x465A
void readMultiplier(SceneStream& stream, size_t chunkEnd);     // 0x465B
void readUseBackground(SceneStream& stream, size_t chunkEnd);  // 0x1201
void readCamera(SceneStream& stream, size_t chunkEnd);         // 0x4700

// The object the mesh, light and camera handlers work on: objects[objectCount]; while an
// Object Block met with a full table is read, a spare record outside the table (its mesh
// is dropped when the block ends); null when there is none.
MeshObject* currentObject();

// Takes the current object out of the table (a light or camera Object Block, the end of a
// Hierarchy chunk): objectCount goes down by one, never below -1. With `release` the
// record and its arrays are freed as well.
void leaveObjectTable(bool release);

// materials[materialCount], or null before the first material and once the table is full.
Material* currentMaterial();

// Gives `object` room for `count` faces (count > 0): the faces, their materials and their
// normals (zeroed), each array from allocateOrExit.
void allocateFaceArrays(MeshObject& object, uint32_t count);

// Frees a mesh object allocated by the reader and every array hanging off it.
void freeMeshObject(MeshObject* object);

// Clear the handlers' own state (the spare object, the table-full reports) for a new file.
void resetObjectState();
void resetMaterialState();
