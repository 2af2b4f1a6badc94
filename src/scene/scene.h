// The in-memory scene: records and global tables filled once by the
// chunk reader (scene/reader, scene/handlers, scene/keyframer) and read and updated
// every frame by the animation (scene/animate) and the rest of the renderer (render/).
//
// Axes: the engine's axes are the file's with y and z exchanged; the reader applies
// the exchange to everything it stores, so nothing after the reader sees file axes.
//
// Counters: objectCount, materialCount, cameraCount and nodeCount hold the number of
// records in their tables, while the file is read as afterwards: the record being read
// is the last, at count - 1.
#pragma once
#include <atomic>
#include <cassert>
#include <cstdint>

#include "image/mapimage.h"
#include "math/tracks.h"
#include "math/vecmath.h"

// The tables grow while the file is read, each to as many records as the file holds,
// up to tableCeiling: object, material, camera and node indices are 16-bit signed
// wherever a record keeps one (links, parents, face materials, morph targets). Only a
// file with more records than that has the rest dropped, with a message.
constexpr int32_t tableCeiling = 32767;

constexpr int objectNameSize = 22;     // at most 21 characters and the NUL
constexpr int wholeNameSize = 100;     // names as the file gives them (at most 99 characters)
constexpr int materialNameSize = 100;  // at most 99 characters
constexpr int cameraNameSize = 24;     // at most 23 characters
// Map file names are kept whole, up to the system's path limit (PATH_MAX - 1
// characters), so that the map search sees the name the exporter wrote.

// Object roles.
constexpr uint8_t roleMorphTarget = 0;  // never evaluated or drawn
constexpr uint8_t roleMorphing = 1;     // drawn from its MorphVertex records
constexpr uint8_t rolePlain = 2;        // drawn from localX/Y/Z

// Keyframer node kinds: the id of the keyframer chunk that holds the node.
constexpr uint16_t nodeAmbient = 0xB001;
constexpr uint16_t nodeObject = 0xB002;
constexpr uint16_t nodeCamera = 0xB003;
constexpr uint16_t nodeCameraTarget = 0xB004;
constexpr uint16_t nodePointLight = 0xB005;
constexpr uint16_t nodePointLightTarget = 0xB006;
constexpr uint16_t nodeSpotLight = 0xB007;

// A vertex as the reader leaves it: written once while the file is read, read
// every frame. What each frame makes of it lives in the object's per-frame
// records (FrameVertex, FramePosition, FrameNormal, and MorphVertex for a
// morphing object).
struct MeshVertex {
    double localX, localY, localZ;
    float texU, texV;  // texels of a 256 x 256 map: column, row
};

// A morphing object's vertex in this frame's shape, made by the animation from
// its morph targets' local coordinates; the projection reads it instead of
// localX/Y/Z.
struct MorphVertex {
    double morphX, morphY, morphZ;
};

// What one frame makes of a vertex for culling and the working polygon: written by
// the projection, culling (needsNormal) and the reflection coordinates (reflUOverZ,
// reflVOverZ), read by culling, clipping and the working polygon. The leading fields,
// screenX to reflVOverZ, are the working-polygon corner (render/render.h's
// WorkVertex): keep their order. The over-z values and 1/z are made once per vertex
// per frame, for vertices in front of the near limit, exactly as the span fillers
// need them. Kept small, and all a drawn corner reads in one record: culling visits
// the corners of every face each frame, and the drawing those of the visible faces
// in depth order.
struct FrameVertex {
    float screenX, screenY;        // projected position
    int32_t screenXi, screenYi;    // the same truncated toward zero
    double invZ;                   // 1 / camZ
    float texUOverZ, texVOverZ;    // texU, texV times invZ (overZ)
    float reflUOverZ, reflVOverZ;  // reflU, reflV times invZ, for corners that need normals
    int32_t depth;                 // camZ truncated toward zero
    uint8_t needsNormal;           // a corner of a visible face that needs normals this frame
    uint8_t behindNear;            // before the near limit (or hidden) this frame: not projected
};
static_assert(sizeof(FrameVertex) == 48);

// A vertex in camera space this frame, written by the projection; read by clipping
// (faces crossing the near limit), the face normals and the user camera's fit.
struct FramePosition {
    double camX, camY, camZ;  // camY stored negated (y down)
};

// A vertex's normal and environment coordinates this frame, for the objects whose
// faces need normals: written and read by the normals pass, read by the working
// polygon where it clips a face. Only a scene and render mode with such faces have
// these records.
struct FrameNormal {
    double normalX, normalY, normalZ;
    float reflU, reflV;  // environment lookup: row (from normal y), column (from normal x)
};

// A face's corners: indices into its object's vertices, each below vertexCount. The
// file gives an object's vertex and face lists with 16-bit counts and indices, so an
// object never has more vertices than 16 bits can name.
struct MeshFace {
    uint16_t vertA, vertB, vertC;
};
constexpr uint32_t maxObjectVertices = 65535;

struct MeshObject {
    uint32_t faceCount;
    uint32_t vertexCount;
    MeshVertex* vertices;
    // vertexCount records each, bound by render/faces (null until then; normal stays
    // null while no face of the scene needs normals in the render mode)
    FrameVertex* frame;
    FramePosition* position;
    FrameNormal* normal;
    MorphVertex* morph;  // the same for a morphing object; null for the others
    MeshFace* faces;
    int16_t* faceMaterials;     // -1 = no material
    uint32_t* smoothing;        // one smoothing-group mask per face (0 = flat); null when the file gives none
    char name[objectNameSize];  // cut to the field, for printing
    uint8_t claimed;
    uint8_t visible;
    uint8_t role;
    uint8_t needsNormals;
    uint8_t textured;  // a face of it is drawn with its texture coordinates (render/faces sets it)
    uint8_t hidden;
    Matrix34 transform;
    char wholeName[wholeNameSize];  // the Object Block's name uncut: nodes and morph keys link by it
};

struct Material {
    char name[materialNameSize];
    int32_t diffuseR, diffuseG, diffuseB;
    MapImage* textureMap;
    MapImage* reflectionMap;
    MapImage* bumpMap;     // gradient map once prepared
    uint8_t transparency;  // percent, 0 = opaque
    uint8_t hasTexture;
    uint8_t hasReflection;
    uint8_t hasBump;
    // Map file names: nullptr when none was read, else kept by the reader until
    // the next scene is read.
    const char* textureFile;
    const char* reflectionFile;
    const char* bumpFile;
    // What the lighting of the Lights mode reads; the designed modes use none of it.
    int32_t ambientR, ambientG, ambientB;     // 0..255
    int32_t specularR, specularG, specularB;  // 0..255
    uint16_t shininess;                       // percent
    uint16_t shininessStrength;               // percent
    uint16_t selfIllumination;                // percent
    uint16_t shading;                         // the file's shading type: 0 wire, 1 flat, 2 Gouraud, 3 Phong, 4 metal
};

// Material shading types the lighting tells apart.
constexpr uint16_t shadingFlat = 1;

// One per Light chunk, in file order: an omni light, or a spotlight when `spot` is set.
// Positions in engine axes; colours 0..1 as the file gives them.
struct LightRecord {
    char name[objectNameSize];
    double posX, posY, posZ;
    double targetX, targetY, targetZ;  // spotlights: the point the cone is aimed at
    float red, green, blue;            // white unless the file gives a colour
    float multiplier;                  // 1 unless the file gives one
    float innerRange, outerRange;      // attenuation: full up to inner, none beyond outer
    float hotspot, falloff;            // spotlights: full cone and outer cone angles, degrees
    uint8_t off;                       // the file switches the light off
    uint8_t attenuate;                 // the ranges apply
    uint8_t spot;
    char wholeName[wholeNameSize];  // the Object Block's name uncut: light nodes link by it
};

// The light and background the editor block gives for the whole scene.
struct SceneSurroundings {
    float ambientR, ambientG, ambientB;           // 0..1; black unless the file gives it
    float backgroundR, backgroundG, backgroundB;  // 0..1, the solid background colour
    uint8_t useBackground;                        // the file's flag to show the solid background
};
extern SceneSurroundings surroundings;

struct CameraRecord {
    char name[cameraNameSize];
    double posX, posY, posZ;
    double targetX, targetY, targetZ;
    float roll;                     // degrees
    float fov;                      // degrees
    char wholeName[wholeNameSize];  // the Object Block's name uncut: camera nodes link by it
};

struct KeyframeNode {
    uint16_t kind;
    int16_t parent;             // index in nodes, -1 for none
    int16_t link;               // objects index (object nodes), cameras index (camera/target nodes), or -1
    int32_t hiddenState;        // 0 shown; 1 or -1 hidden this frame
    Matrix34 transform;         // object nodes: world transform; camera nodes: see scene/animate.cpp
    char name[objectNameSize];  // the Track Obj. Name, NUL-terminated (at most 21 characters)
    int16_t light;              // light and light target nodes: index in lights, or -1 (link stays -1)
};

// Each table holds `...Capacity` entries, all valid memory; entries past the count
// are zero (or, in objects, a record that left the table). The eleven track tables share
// nodeCapacity. The tables move only while the file is read.
extern MeshObject** objects;
extern Material* materials;
extern CameraRecord* cameras;
extern KeyframeNode* nodes;
extern KeyTrack* positionTracks;
extern KeyTrack* targetTracks;
extern KeyTrack* rotationTracks;
extern KeyTrack* scaleTracks;
extern KeyTrack* rollTracks;
extern KeyTrack* fovTracks;
extern KeyTrack* morphTracks;
extern KeyTrack* hideTracks;
// Tracks of light nodes: colour (r, g, b in vector and value[1..3], not axis-exchanged),
// and a spotlight's hotspot and falloff angles (scalar, degrees). Parallel to nodes too.
extern KeyTrack* colourTracks;
extern KeyTrack* hotspotTracks;
extern KeyTrack* falloffTracks;
extern LightRecord* lights;
extern int32_t lightCapacity;
extern int32_t objectCapacity;
extern int32_t materialCapacity;
extern int32_t cameraCapacity;
extern int32_t nodeCapacity;

// Make entry `index` of a table valid, growing the table (new entries zero) when it is
// short; false, and nothing changes, when `index` is not below tableCeiling. The reader
// calls them only for a record it is about to create, so a table never holds more than
// twice what the file gives.
bool reserveObject(int32_t index);
bool reserveMaterial(int32_t index);
bool reserveCamera(int32_t index);
bool reserveNode(int32_t index);  // nodes and the eleven track tables
bool reserveLight(int32_t index);

extern int32_t objectCount;
extern int32_t materialCount;
extern int32_t cameraCount;
extern int32_t nodeCount;
extern int32_t lightCount;

extern uint32_t totalFaces;
extern uint32_t totalVertices;
extern int16_t startFrame;
extern int16_t endFrame;
// Animation time in frames: advanced by the timer thread, read once per frame.
extern std::atomic<float> currentFrame;

// How many entries of a table its count names: the count cut to 0 .. capacity. The
// reader keeps every count within its table, so a cut that changes the count is a
// fault, which debug builds stop at.
inline int32_t tableCount(int32_t count, int32_t capacity)
{
    assert(count >= 0 && count <= capacity);
    if (count < 0) return 0;
    return count < capacity ? count : capacity;
}

// The highest index of a table that a lookup may visit (-1 for none): the last entry
// its count names, within its capacity.
inline int32_t lastIndex(int32_t count, int32_t capacity)
{
    return (count < capacity ? count : capacity) - 1;
}

// Returns every table entry, counter and scene-wide value to its program-start state
// (all zero); the tables keep their capacity. Memory held by earlier records is not
// released: the reader's blocks live until the program ends. Tests and the fuzz
// targets call it between scenes.
void resetScene();
