// Fixtures for the reader tests: chunk ids by name, the usual wrappers around the chunk
// builder, and a load that captures what the reader prints.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "scene/reader.h"
#include "scene/scene.h"
#include "support/chunk_builder.h"

constexpr uint16_t idMain = 0x4D4D;
constexpr uint16_t idEditor = 0x3D3D;
constexpr uint16_t idObject = 0x4000;
constexpr uint16_t idTriMesh = 0x4100;
constexpr uint16_t idVertices = 0x4110;
constexpr uint16_t idFaces = 0x4120;
constexpr uint16_t idFaceMaterial = 0x4130;
constexpr uint16_t idMappings = 0x4140;
constexpr uint16_t idMatrix = 0x4160;
constexpr uint16_t idLight = 0x4600;
constexpr uint16_t idSpotlight = 0x4610;
constexpr uint16_t idCamera = 0x4700;
constexpr uint16_t idHierarchy = 0x4F00;
constexpr uint16_t idMaterial = 0xAFFF;
constexpr uint16_t idMaterialName = 0xA000;
constexpr uint16_t idAmbient = 0xA010;
constexpr uint16_t idDiffuse = 0xA020;
constexpr uint16_t idSpecular = 0xA030;
constexpr uint16_t idShininess = 0xA040;
constexpr uint16_t idTransparency = 0xA050;
constexpr uint16_t idTextureMap = 0xA200;
constexpr uint16_t idOpacityMap = 0xA210;
constexpr uint16_t idReflectionMap = 0xA220;
constexpr uint16_t idBumpMap = 0xA230;
constexpr uint16_t idMapFilename = 0xA300;
constexpr uint16_t idRgbFloat = 0x0010;
constexpr uint16_t idRgbByte = 0x0011;
constexpr uint16_t idPercent = 0x0030;
constexpr uint16_t idVertexFlags = 0x4111;  // listed, skipped
constexpr uint16_t idUnlisted = 0x1234;

struct Loaded {
    bool isScene;
    std::string printed;
};

// Frees the previous test's scene, loads `file` from memory and returns what was printed.
inline Loaded loadCaptured(const Bytes& file)
{
    releaseScene();
    testing::internal::CaptureStdout();
    bool isScene = loadSceneFromMemory(file.data(), file.size());
    std::fflush(stdout);
    return Loaded{isScene, testing::internal::GetCapturedStdout()};
}

// Main > Object Mesh > the given chunks.
inline Bytes sceneFile(std::initializer_list<Bytes> editor)
{
    return chunk(idMain, {chunk(idEditor, editor)});
}

// An Object Block holding a Tri-Mesh of the given chunks.
inline Bytes meshObject(const std::string& name, std::initializer_list<Bytes> mesh)
{
    return chunk(idObject, {cstr(name), chunk(idTriMesh, mesh)});
}

// A Material block: its name chunk, then the given chunks.
inline Bytes materialBlock(const std::string& name, std::initializer_list<Bytes> parts)
{
    return chunk(idMaterial, {chunk(idMaterialName, {cstr(name)}), cat(parts)});
}

// Vertex list of n vertices given as x, y, z triples.
inline Bytes vertexList(std::initializer_list<float> xyz)
{
    return chunk(idVertices, {u16(uint16_t(xyz.size() / 3)), f32s(xyz)});
}

// Face list of faces given as a, b, c triples (flags 0), then its sub-chunks.
inline Bytes faceList(std::initializer_list<uint16_t> abc, std::initializer_list<Bytes> sub = {})
{
    Bytes faces;
    const uint16_t* corner = abc.begin();
    for (size_t i = 0; i + 2 < abc.size(); i += 3)
        faces = cat({faces, u16s({corner[i], corner[i + 1], corner[i + 2], 0})});
    return chunk(idFaces, {u16(uint16_t(abc.size() / 3)), faces, cat(sub)});
}

inline Bytes faceMaterial(const std::string& material, std::initializer_list<uint16_t> faces)
{
    return chunk(idFaceMaterial, {cstr(material), u16(uint16_t(faces.size())), u16s(faces)});
}

// A Camera chunk: position, target, bank angle, lens (file axes).
inline Bytes cameraChunk(float px, float py, float pz, float tx, float ty, float tz, float bank, float lens)
{
    return chunk(idCamera, {f32s({px, py, pz, tx, ty, tz, bank, lens})});
}

inline Bytes cameraObject(const std::string& name, float lens)
{
    return chunk(idObject, {cstr(name), cameraChunk(0, 0, 0, 0, 0, 1, 0, lens)});
}

inline Bytes lightObject(const std::string& name)
{
    return chunk(idObject, {cstr(name), chunk(idLight, {f32s({1, 2, 3})})});
}
