// The renderer's shared records: the render mode, the flattened face list with
// its shading kinds, the visible-face depth list and the working polygon that the
// dispatcher hands to the span fillers. Built by render/faces (the list),
// render/cull (the depth list) and render/clip (the working polygon).
#pragma once
#include <cstdint>
#include <limits>

#include "image/mapimage.h"
#include "scene/scene.h"

// 0 Plain (F1), 1 Materials (F2, start value), 2 Chrome (F3), 3 Lit (F4), 4 Lights (F5).
constexpr int32_t renderModePlain = 0;
constexpr int32_t renderModeMaterials = 1;
constexpr int32_t renderModeChrome = 2;
constexpr int32_t renderModeLit = 3;
constexpr int32_t renderModeLights = 4;  // F5: the file's lights on smooth surfaces

// ShadingKind: which span filler draws a face.
constexpr uint8_t shadeFlatColour = 0;
constexpr uint8_t shadeTexture = 1;
constexpr uint8_t shadeEnvironment = 2;
constexpr uint8_t shadeTextureEnvironment = 3;
constexpr uint8_t shadeColourEnvironment = 4;
constexpr uint8_t shadeTextureBumpReflection = 5;
constexpr uint8_t shadeTextureBumpLight = 6;
constexpr uint8_t shadingKindCount = 7;

// What a shading kind draws with. The face list marks an object textured when one of
// its faces' kinds reads the face's texture; culling asks for the corners' normals (and
// so the reflection coordinates) of a kind with an environment; the dispatch hands the
// kind's filler its maps.
enum ShadingFiller : uint8_t {
    fillerFlat,                // fillFlat: the face's colour
    fillerTexture,             // fillTexture: the texture, or else the environment
    fillerTextureEnvironment,  // fillTextureEnvironment: the texture and the environment
    fillerColourEnvironment,   // fillColourEnvironment: the face's colour and the environment
    fillerBumpEnvironment,     // fillBumpEnvironment: the texture, the environment and the bumps
};
enum ShadingEnvironment : uint8_t {
    environmentNone,
    environmentMaterialOrEngine,  // the material's reflection map in Materials mode, else the engine's
    environmentMaterialOrLight,   // the material's reflection map in Materials mode, else the light table
    environmentMaterial,          // the material's reflection map
    environmentLight,             // the light table
};
struct ShadingTraits {
    bool textured;             // reads the face's texture (primaryMap)
    bool bumped;               // reads the face's bump map
    bool reflectionAsTexture;  // looks its one map up by the reflection coordinates
    ShadingEnvironment environment;
    ShadingFiller filler;
};
// By kind, shadeFlatColour .. shadeTextureBumpLight.
constexpr ShadingTraits shadingTraits[shadingKindCount] = {
    {false, false, false, environmentNone, fillerFlat},
    {true, false, false, environmentNone, fillerTexture},
    {false, false, true, environmentMaterialOrEngine, fillerTexture},
    {true, false, false, environmentMaterialOrLight, fillerTextureEnvironment},
    {false, false, true, environmentMaterialOrLight, fillerColourEnvironment},
    {true, true, false, environmentMaterial, fillerBumpEnvironment},
    {true, true, false, environmentLight, fillerBumpEnvironment},
};
// A kind with an environment looks it up by the reflection coordinates, which are
// made from the corners' normals.
inline bool shadingNeedsNormals(uint8_t kind)
{
    return shadingTraits[kind].environment != environmentNone;
}

// What a face's material gives its drawing: kept once for each material (and once for
// the faces without one) in render/state.h's faceLooks, and shared by its faces. The
// span fillers read the colour and the transparency.
struct FaceLook {
    const MapImage* primaryMap;     // the texture, else the engine's reflection map
    const MapImage* reflectionMap;  // may be null
    const MapImage* bumpMap;        // gradient map; may be null
    uint32_t colour;                // 0x00RRGGBB, untextured materials only
    uint8_t transparency;           // non-zero: drawn 50 % blended, never back-face culled
};

// 16 bytes: culling reads every face's record each frame, and the drawing those of
// the visible ones in depth order.
struct RenderFace {
    // The corners: indices into the per-frame records of every vertex (render/state.h's
    // frameVertices, framePositions and frameNormals), among the owning object's.
    uint32_t corner0, corner1, corner2;
    uint16_t look;  // index into faceLooks: 0 for no material, m + 1 for material m
    uint8_t shading;
    bool drawn : 1;        // false for a morph target's faces, which are never drawn
    bool crossesNear : 1;  // set by culling every frame
    bool transparent : 1;  // its look's transparency is not 0: never back-face culled
};
static_assert(sizeof(RenderFace) == 16);

// The screen rows a face can draw, first .. end - 1 (within 0 .. the screen
// height; every row for a face crossing the near limit): the banded drawing
// gives the face to the bands these rows meet.
struct FaceRows {
    uint16_t first, end;
};

// 8 bytes, so that the sort moves as little as it can.
struct DepthEntry {
    uint32_t face;  // index into renderFaces
    int32_t key;    // sum of the three corner depths; larger is farther
};

// One corner of the working polygon: a copy of the leading fields of FrameVertex
// and the corner's reflection coordinates over z (from its FrameNormal, for the kinds
// that read them), prepared for the span fillers: 1/z and the coordinates over z (the
// fillers interpolate these; kinds 2 and 4 take the reflection coordinates as texU,
// texV).
struct WorkVertex {
    float screenX, screenY;
    int32_t screenXi, screenYi;
    double invZ;
    float texU, texV;    // over z
    float reflU, reflV;  // over z
};

// A coordinate over z as the fillers take it: c times 1/z, a double stored into a
// float kept inside the float range.
inline float overZ(double c, double inverseZ)
{
    const double v = c * inverseZ;
    const double limit = std::numeric_limits<float>::max();
    if (v > limit) return std::numeric_limits<float>::max();
    if (v < -limit) return -std::numeric_limits<float>::max();
    return static_cast<float>(v);
}

// A horizontal band of the frame, rows firstRow .. endRow - 1, and the working
// polygon its faces are drawn through. The single-threaded path draws the
// whole frame as wholeFrame; with worker threads each band is drawn by one
// worker at a time, so that no two threads write the same pixel or polygon.
// Each band has cache lines of its own, so that workers writing the polygons
// of neighbouring bands do not take the same line from each other.
struct alignas(64) DrawBand {
    WorkVertex polygon[4];
    int32_t cornerCount;
    int32_t firstRow, endRow;
};
