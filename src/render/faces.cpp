// Flattening the scene's faces into renderFaces, with the shading kind that the
// material and the render mode give each face.
#include "render/faces.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "render/render.h"
#include "render/sampled.h"
#include "render/state.h"
#include "scene/scene.h"

namespace {

// What a face's material offers the shading choice.
struct FaceLook {
    bool textured;
    bool reflective;
    bool bumped;
};

uint8_t chooseShading(const FaceLook& look)
{
    if (frameSettings.mode == renderModePlain) return look.textured ? shadeTexture : shadeFlatColour;
    if (frameSettings.mode == renderModeChrome) return shadeEnvironment;
    if (frameSettings.mode == renderModeLit) return look.textured ? shadeTextureEnvironment : shadeColourEnvironment;
    // Materials, and Lights, which draws each kind's maps lit: a bump map on an
    // untextured material is ignored.
    if (!look.textured) return look.reflective ? shadeEnvironment : shadeFlatColour;
    if (look.reflective) return look.bumped ? shadeTextureBumpReflection : shadeTextureEnvironment;
    return look.bumped ? shadeTextureBumpLight : shadeTexture;
}

// Fills the maps, colour and transparency of `face` from material `m`. A map
// counts only when its flag is set and the image is really there, so a face
// never hands a filler a missing map. Faces without a material are textured
// with the engine's reflection map.
FaceLook resolveMaterial(int32_t m, RenderFace& face)
{
    face.colour = 0;
    face.reflectionMap = nullptr;
    face.bumpMap = nullptr;
    face.transparency = 0;
    face.primaryMap = engineReflectionMap;
    if (m < 0 || m >= tableCount(materialCount, materialCapacity)) return FaceLook{true, false, false};

    const Material& mat = materials[m];
    const bool hasTexture = mat.hasTexture && mat.textureMap;
    FaceLook look{hasTexture, mat.hasReflection && mat.reflectionMap, mat.hasBump && mat.bumpMap};
    if (!hasTexture)
        face.colour = static_cast<uint32_t>(mat.diffuseR) * 65536u + static_cast<uint32_t>(mat.diffuseG) * 256u +
                      static_cast<uint32_t>(mat.diffuseB);
    else
        face.primaryMap = mat.textureMap;
    face.reflectionMap = mat.reflectionMap;
    face.bumpMap = mat.bumpMap;
    face.transparency = mat.transparency;
    return look;
}

// The records of every object, each one cache-line aligned within the block,
// and after them the morphing objects' morph records.
void* frameBlock;
FrameVertex* frameRecords;
MorphVertex* morphRecords;
size_t frameCapacity;
size_t morphCapacity;

}  // namespace

void bindFrameVertices()
{
    const int32_t count = tableCount(objectCount, objectCapacity);
    size_t needed = 0, morphing = 0;
    for (int32_t o = 0; o < count; ++o) {
        if (!objects[o]) continue;
        needed += objects[o]->vertexCount;
        if (objects[o]->role == roleMorphing) morphing += objects[o]->vertexCount;
    }
    if (needed > frameCapacity || morphing > morphCapacity) {
        std::free(frameBlock);
        const size_t frameBytes = needed * sizeof(FrameVertex);
        frameBlock = allocateOrExit(frameBytes + morphing * sizeof(MorphVertex) + alignof(FrameVertex));
        const uintptr_t start = reinterpret_cast<uintptr_t>(frameBlock);
        const uintptr_t aligned = (start + alignof(FrameVertex) - 1) & ~uintptr_t{alignof(FrameVertex) - 1};
        frameRecords = reinterpret_cast<FrameVertex*>(aligned);
        morphRecords = reinterpret_cast<MorphVertex*>(frameRecords + needed);
        frameCapacity = needed;
        morphCapacity = morphing;
    }
    if (needed) std::memset(static_cast<void*>(frameRecords), 0, needed * sizeof(FrameVertex));
    if (morphing) std::memset(static_cast<void*>(morphRecords), 0, morphing * sizeof(MorphVertex));
    size_t next = 0, nextMorph = 0;
    for (int32_t o = 0; o < count; ++o) {
        MeshObject* obj = objects[o];
        if (!obj) continue;
        obj->frame = obj->vertexCount ? frameRecords + next : nullptr;
        next += obj->vertexCount;
        obj->morph = nullptr;
        if (obj->role == roleMorphing && obj->vertexCount) {
            obj->morph = morphRecords + nextMorph;
            nextMorph += obj->vertexCount;
        }
    }
}

void releaseFrameVertices()
{
    std::free(frameBlock);
    frameBlock = nullptr;
    frameRecords = nullptr;
    morphRecords = nullptr;
    frameCapacity = 0;
    morphCapacity = 0;
}

void buildRenderFaces()
{
    bindFrameVertices();
    renderFaceCount = 0;
    if (!renderFaces) return;
    const bool normalsByMode = frameSettings.mode == renderModeChrome || frameSettings.mode == renderModeLit;
    const int32_t count = tableCount(objectCount, objectCapacity);
    for (int32_t o = 0; o < count; ++o) {
        MeshObject* obj = objects[o];
        if (!obj) continue;
        obj->needsNormals = normalsByMode;
        obj->textured = 0;
        for (uint32_t i = 0; i < obj->faceCount; ++i) {
            // renderFaces has room for totalFaces entries and no more.
            if (renderFaceCount >= totalFaces) return;
            RenderFace& face = renderFaces[renderFaceCount++];
            const MeshFace& src = obj->faces[i];
            face.corner0 = obj->frame + (src.vertA - obj->vertices);
            face.corner1 = obj->frame + (src.vertB - obj->vertices);
            face.corner2 = obj->frame + (src.vertC - obj->vertices);
            const FaceLook look = resolveMaterial(obj->faceMaterials ? obj->faceMaterials[i] : -1, face);
            face.shading = chooseShading(look);
            if (shadingTraits[face.shading].textured) obj->textured = 1;
            face.drawn = obj->role;
            face.crossesNear = 0;
            const bool ownMaps = frameSettings.mode == renderModeMaterials || frameSettings.mode == renderModeLights;
            if (ownMaps && (look.reflective || look.bumped)) obj->needsNormals = 1;
        }
    }
}
