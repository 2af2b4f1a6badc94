// The Lights mode's lighting. Owns, per scene, the corners of every face split by
// smoothing group and material with their normals (prepareLighting, at start-up), and,
// per frame, the lights as the keyframer moves them and the lit colour of every split
// corner (lightScene, after the scene's evaluation). The dispatcher reads litFaceCorners
// and litColours to hand each working polygon's corner colours to the Gouraud filler.
#pragma once
#include <cstdint>

#include "render/state.h"

// One light as a frame sees it, in world (engine) axes.
struct LightSource {
    double x, y, z;
    double dirX, dirY, dirZ;  // spotlights: unit direction from the light to its target
    float red, green, blue;   // the light's colour times its multiplier, 0..1 a unit
    float cosHotspot;         // spotlights: cosine of half the hotspot angle (full light inside)
    float cosFalloff;         // and of half the falloff angle (no light outside)
    float innerRange, outerRange;
    uint8_t spot;
    uint8_t attenuate;
};

// What a surface gives the lighting, colours 0..255 a channel. A textured surface is lit
// as white and its map modulated by the result.
struct SurfaceLook {
    float ambient[3], diffuse[3], specular[3];
    int32_t exponent;        // of the highlight: 1 + shininess * 127 / 100, whole
    float strength;          // of the highlight, 0..1 (shininess strength)
    float selfIllumination;  // 0..1: how far the colour goes toward the unlit diffuse colour
};

struct LightingFrame {
    const LightSource* lights;
    int32_t lightCount;
    float ambient[3];  // the scene's ambient light, 0..1
    double eyeX, eyeY, eyeZ;
};

// The lit colour of a surface point at p with unit normal n: the ambient light times the
// ambient colour, plus for each light its colour times the diffuse term (n . l) and a
// Blinn-Phong highlight, a spotlight faded from hotspot to falloff and a light with
// attenuation faded linearly from its inner to its outer range; then mixed toward the
// diffuse colour by the self-illumination. Each channel clamped to 0..255.
void lightPoint(const LightingFrame& frame, const SurfaceLook& look, const double p[3], const double n[3],
                float out[3]);

// lightPoint of `count` points of one look, p and n three doubles a point, out three
// floats: the same colours, two points at a time.
void lightPoints(const LightingFrame& frame, const SurfaceLook& look, const double* p, const double* n, float* out,
                 int32_t count);

// The look of material m (or of a face without one, m = -1) for the lighting.
SurfaceLook surfaceLook(int32_t m);

// A working-polygon corner's lit colour over z, as the Gouraud filler interpolates it.
struct LitCorner {
    double red, green, blue;
};

// The corner tables the dispatch reads (litFaceCorners, litColours) are declared in
// render/state.h with the renderer's other state.

// Splits every object's corners where smoothing groups or materials differ and gives
// each its normal: in a face, a corner's normal is the average of the unit normals of
// the faces around its vertex that share a smoothing bit with the face; a face of mask 0,
// or of a material shaded flat, is flat. Allocates at start-up only; call it after the
// scene is read and before the first frame (again for another scene).
void prepareLighting();
void releaseLighting();

// After prepareLighting: the split index of each corner of object o's faces (3 per face,
// in face order), or null for an object without faces or out of the table; and the
// normal of split corner `split`, unit or zero, in the object's local frame.
const uint32_t* objectSplitCorners(int32_t o);
const float* splitCornerNormal(uint32_t split);

// True when the scene gives no light, so that the frames light it from the viewer.
bool lightingFromTheViewer();

// The lights at the frame the scene was evaluated at (animatedFrame: their nodes'
// position, target, colour, hotspot and falloff tracks, and their parents) and the colour
// of every split corner of the objects drawn, in world space after the frame's
// evaluation. Reads viewMatrix for the viewer's position.
void lightScene();

// The lights at `frame` into the frame's light table, from their records and the tracks
// of the nodes that drive them, in world (engine) axes: a node under a parent is moved
// by the parent's transform as the last animateScene left it. A light that is off comes
// out black. Sets the scene's ambient light at that frame. Returns how many (one, the
// viewer's light at `eye`, for a scene without lights). Needs prepareLighting.
int32_t evaluateLights(float frame, float ambient[3], const double eye[3]);
const LightSource* evaluatedLights();
