// Flattening the scene's faces into renderFaces, with the shading kind that the
// material and the render mode give each face.
#include "render/faces.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "render/lighting.h"
#include "render/render.h"
#include "render/sampled.h"
#include "render/state.h"
#include "scene/scene.h"

namespace {

// What a face's material offers the shading choice.
struct MaterialOffer {
    bool textured;
    bool reflective;
    bool bumped;
};

uint8_t chooseShading(const MaterialOffer& look)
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

// Fills the maps, colour and transparency of a face's look from material `m`. A map
// counts only when its flag is set and the image is really there, so a face
// never hands a filler a missing map. Faces without a material are textured
// with the engine's reflection map.
MaterialOffer resolveMaterial(int32_t m, FaceLook& face)
{
    face.colour = 0;
    face.reflectionMap = nullptr;
    face.bumpMap = nullptr;
    face.transparency = 0;
    face.primaryMap = engineReflectionMap;
    if (m < 0 || m >= tableCount(materialCount, materialCapacity)) return MaterialOffer{true, false, false};

    const Material& mat = materials[m];
    const bool hasTexture = mat.hasTexture && mat.textureMap;
    MaterialOffer look{hasTexture, mat.hasReflection && mat.reflectionMap, mat.hasBump && mat.bumpMap};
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

// The records of every object side by side: the frame records, the camera-space
// positions and the morphing objects' morph records in one block, the normal records
// (frameNormals) in another, made only when a face needs normals.
void* frameBlock;
MorphVertex* morphRecords;
size_t frameCapacity;
size_t morphCapacity;
size_t runCapacity;
FrameNormal* normalBlock;
size_t normalCapacity;

// The looks (faceLooks) and what each one's material offers the shading choice, by
// look index, in one block that grows only when a scene has more materials.
void* lookBlock;
MaterialOffer* lookOffers;
size_t lookCapacity;

// The look of every material and of the faces without one; returns how many.
uint32_t buildLooks()
{
    const size_t count = static_cast<size_t>(tableCount(materialCount, materialCapacity)) + 1;
    if (count > lookCapacity) {
        std::free(lookBlock);
        lookBlock = allocateOrExit(count * (sizeof(FaceLook) + sizeof(MaterialOffer)));
        lookCapacity = count;
    }
    faceLooks = static_cast<FaceLook*>(lookBlock);
    lookOffers = reinterpret_cast<MaterialOffer*>(faceLooks + lookCapacity);
    for (size_t l = 0; l < count; ++l) lookOffers[l] = resolveMaterial(static_cast<int32_t>(l) - 1, faceLooks[l]);
    return static_cast<uint32_t>(count);
}

// The vertices the objects of the table have, and those of the morphing ones.
size_t vertexTotal(size_t& morphing)
{
    const int32_t count = tableCount(objectCount, objectCapacity);
    size_t needed = 0;
    morphing = 0;
    for (int32_t o = 0; o < count; ++o) {
        if (!objects[o]) continue;
        needed += objects[o]->vertexCount;
        if (objects[o]->role == roleMorphing) morphing += objects[o]->vertexCount;
    }
    return needed;
}

// Gives every object its normal records from one block, all zero; the block grows
// only when the scene has more vertices than it holds, and is made at all only for
// the first render mode (or scene) with a face that needs normals.
void bindNormalRecords()
{
    size_t morphing = 0;
    const size_t needed = vertexTotal(morphing);
    const int32_t count = tableCount(objectCount, objectCapacity);
    if (needed > normalCapacity) {
        std::free(normalBlock);
        normalBlock = static_cast<FrameNormal*>(allocateOrExit(needed * sizeof(FrameNormal)));
        normalCapacity = needed;
    }
    frameNormals = normalBlock;
    if (needed) std::memset(static_cast<void*>(frameNormals), 0, needed * sizeof(FrameNormal));
    size_t next = 0;
    for (int32_t o = 0; o < count; ++o) {
        MeshObject* obj = objects[o];
        if (!obj) continue;
        obj->normal = obj->vertexCount ? frameNormals + next : nullptr;
        next += obj->vertexCount;
    }
}

}  // namespace

void bindFrameVertices()
{
    size_t morphing = 0;
    const size_t needed = vertexTotal(morphing);
    const int32_t count = tableCount(objectCount, objectCapacity);
    const size_t runs = static_cast<size_t>(count) + 1;
    if (needed > frameCapacity || morphing > morphCapacity || runs > runCapacity) {
        std::free(frameBlock);
        frameBlock = allocateOrExit(runs * sizeof(RecordRun) + needed * (sizeof(FrameVertex) + sizeof(FramePosition)) +
                                    morphing * sizeof(MorphVertex));
        frameCapacity = needed;
        morphCapacity = morphing;
        runCapacity = runs;
    }
    recordRuns = static_cast<RecordRun*>(frameBlock);
    frameVertices = reinterpret_cast<FrameVertex*>(recordRuns + runCapacity);
    framePositions = reinterpret_cast<FramePosition*>(frameVertices + frameCapacity);
    morphRecords = reinterpret_cast<MorphVertex*>(framePositions + frameCapacity);
    recordRunCount = 0;
    frameNormals = nullptr;
    if (needed) {
        std::memset(static_cast<void*>(frameVertices), 0, needed * sizeof(FrameVertex));
        std::memset(static_cast<void*>(framePositions), 0, needed * sizeof(FramePosition));
    }
    if (morphing) std::memset(static_cast<void*>(morphRecords), 0, morphing * sizeof(MorphVertex));
    size_t next = 0, nextMorph = 0;
    for (int32_t o = 0; o < count; ++o) {
        MeshObject* obj = objects[o];
        if (!obj) continue;
        if (obj->vertexCount) recordRuns[recordRunCount++] = RecordRun{static_cast<uint32_t>(next), obj->vertices};
        obj->frame = obj->vertexCount ? frameVertices + next : nullptr;
        obj->position = obj->vertexCount ? framePositions + next : nullptr;
        obj->normal = nullptr;
        next += obj->vertexCount;
        obj->morph = nullptr;
        if (obj->role == roleMorphing && obj->vertexCount) {
            obj->morph = morphRecords + nextMorph;
            nextMorph += obj->vertexCount;
        }
    }
    if (recordRuns) recordRuns[recordRunCount] = RecordRun{static_cast<uint32_t>(next), nullptr};
}

void releaseFrameVertices()
{
    std::free(frameBlock);
    frameBlock = nullptr;
    frameVertices = nullptr;
    framePositions = nullptr;
    morphRecords = nullptr;
    recordRuns = nullptr;
    recordRunCount = 0;
    runCapacity = 0;
    frameCapacity = 0;
    morphCapacity = 0;
    std::free(normalBlock);
    normalBlock = nullptr;
    frameNormals = nullptr;
    normalCapacity = 0;
    std::free(lookBlock);
    lookBlock = nullptr;
    faceLooks = nullptr;
    lookOffers = nullptr;
    lookCapacity = 0;
}

void buildRenderFaces()
{
    bindFrameVertices();
    renderFaceCount = 0;
    if (!renderFaces) return;
    const uint32_t looks = buildLooks();
    const bool normalsByMode = frameSettings.mode == renderModeChrome || frameSettings.mode == renderModeLit;
    const int32_t count = tableCount(objectCount, objectCapacity);
    bool anyNormals = false;
    for (int32_t o = 0; o < count; ++o) {
        MeshObject* obj = objects[o];
        if (!obj) continue;
        obj->needsNormals = normalsByMode;
        obj->textured = 0;
        for (uint32_t i = 0; i < obj->faceCount; ++i) {
            // renderFaces has room for totalFaces entries and no more.
            if (renderFaceCount >= totalFaces) break;
            RenderFace& face = renderFaces[renderFaceCount++];
            const MeshFace& src = obj->faces[i];
            const uint32_t first = static_cast<uint32_t>(obj->frame - frameVertices);
            face.corner0 = first + src.vertA;
            face.corner1 = first + src.vertB;
            face.corner2 = first + src.vertC;
            const int32_t m = obj->faceMaterials ? obj->faceMaterials[i] : -1;
            face.look = static_cast<uint16_t>(m >= 0 && static_cast<uint32_t>(m) + 1 < looks ? m + 1 : 0);
            const MaterialOffer& look = lookOffers[face.look];
            face.shading = chooseShading(look);
            if (shadingTraits[face.shading].textured) obj->textured = 1;
            face.drawn = obj->role != roleMorphTarget;
            face.crossesNear = false;
            face.transparent = faceLooks[face.look].transparency != 0;
            const bool ownMaps = frameSettings.mode == renderModeMaterials || frameSettings.mode == renderModeLights;
            if (ownMaps && (look.reflective || look.bumped)) obj->needsNormals = 1;
        }
        if (obj->needsNormals) anyNormals = true;
    }
    if (anyNormals) bindNormalRecords();
    // The Lights mode's corner tables, made for the first build of the mode on this
    // scene (the scene's release takes them).
    if (frameSettings.mode == renderModeLights && !litFaceCorners) prepareLighting();
}
