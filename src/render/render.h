// The renderer's shared records: the render mode, the flattened face list with
// its shading kinds, the visible-face depth list and the working polygon that the
// dispatcher hands to the span fillers. Built by render/faces (the list),
// render/cull (the depth list) and render/dispatch (the working polygon).
#pragma once
#include <cstdint>
#include <limits>

#include "image/mapimage.h"
#include "scene/scene.h"

// 0 Plain (F1), 1 Materials (F2, start value), 2 Chrome (F3), 3 Lit (F4), 4 Lights
// (F5: the file's lights on smooth surfaces).
constexpr int32_t renderModePlain = 0;
constexpr int32_t renderModeMaterials = 1;
constexpr int32_t renderModeChrome = 2;
constexpr int32_t renderModeLit = 3;
constexpr int32_t renderModeLights = 4;
extern int32_t RenderMode;

// ShadingKind: which span filler draws a face.
constexpr uint8_t shadeFlatColour = 0;
constexpr uint8_t shadeTexture = 1;
constexpr uint8_t shadeEnvironment = 2;
constexpr uint8_t shadeTextureEnvironment = 3;
constexpr uint8_t shadeColourEnvironment = 4;
constexpr uint8_t shadeTextureBumpReflection = 5;
constexpr uint8_t shadeTextureBumpLight = 6;

struct RenderFace {
    FrameVertex* corner0;  // the owning object's per-frame vertex records
    FrameVertex* corner1;
    FrameVertex* corner2;
    const MapImage* primaryMap;     // the texture, else the engine's reflection map
    const MapImage* reflectionMap;  // may be null
    const MapImage* bumpMap;        // gradient map; may be null
    uint32_t colour;                // 0x00RRGGBB, untextured materials only
    uint8_t shading;
    uint8_t transparency;  // non-zero: drawn 50 % blended, never back-face culled
    uint8_t drawn;         // the owning object's role; 0 = never drawn
    uint8_t crossesNear;   // set by culling every frame
};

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

// One corner of the working polygon: a copy of the leading fields of FrameVertex,
// prepared for the span fillers: 1/z and the coordinates over z (the fillers
// interpolate these; kinds 2 and 4 take the reflection coordinates as texU, texV).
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

extern RenderFace* renderFaces;  // room for totalFaces entries
extern uint32_t renderFaceCount;
extern DepthEntry* depthList;  // room for totalFaces entries
// Each listed face's rows, by its index in renderFaces, set by culling when the
// frame is drawn in bands; room for totalFaces entries.
extern FaceRows* faceRows;
// The bands each sorted entry's face meets, firstBand[e] .. lastBand[e] (none
// when the first is past the last), made after the sort when the frame is
// drawn in bands; each has room for totalFaces entries. Without them (or
// faceRows) the frame is drawn on one thread.
extern uint8_t* depthFirstBand;
extern uint8_t* depthLastBand;
extern uint32_t visibleFaceCount;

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
extern DrawBand wholeFrame;  // rows 0 .. INT32_MAX
