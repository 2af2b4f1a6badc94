// The renderer's state between its stages: every global a frame (or the start-up
// before it) writes and a later stage reads, declared here together with who writes
// and who reads it. The record of the settings is render/settings.h's; the pixel
// buffers render/target.h's; the sampled maps render/sampled.h's. What one
// stage's file shares only with its own worker jobs stays in that file.
// resetRenderState puts every value here back to its program-start state.
#pragma once
#include <cstdint>

#include "math/vecmath.h"
#include "render/bands.h"
#include "render/render.h"
#include "render/settings.h"

// ---- The settings the frame is drawn with: a copy of the record app/ hands over,
// written by useRenderSettings (render/settings.h) alone, first in each frame's drawing
// (app/loop's drawFrame) and between frames before the face list or the pixel buffers
// are made; read by every stage (faces, culling, normals, the band cut, dispatch,
// clipping, the fillers), the target's buffers, the thread choice and presentation
// (video/present). resetRenderState leaves it: the next hand-over writes it whole ----
extern RenderSettings frameSettings;

// ---- Set at start-up (app/startup, or the offline renderer), read every frame ----
// The projection: x' = screenCentreX + projDistance * projScaleX * x / z (y likewise,
// downward); written with the screen mode, read by the projection, clipping and the
// user camera's move.
extern int32_t projDistance;  // 600
extern int32_t nearLimit;     // 10: a vertex is projected when its integer depth is at least this
extern double screenCentreX, screenCentreY;

// ---- The face list: written by buildRenderFaces (render/faces) when the scene or the
// render mode changes; read by culling, the normals and the dispatch ----
// Storage of room for totalFaces entries each, allocated and freed by the program's
// start-up and shut-down (or a test), never by the renderer.
extern RenderFace* renderFaces;
extern uint32_t renderFaceCount;

// ---- The Lights mode's corners: laid out by prepareLighting (render/lighting) at
// start-up, lit by lightScene every frame of the mode; read by the working polygon
// (render/clip) ----
// Three entries per render face, in renderFaces' order: the face's corners' indices
// into litColours. Null before prepareLighting.
extern uint32_t* litFaceCorners;
// This frame's lit colour of every split corner, 0..255 a channel.
extern float (*litColours)[3];

// ---- Written every frame ----
// By buildViewTransform (render/view): the world-to-camera transform and the user
// camera's rotation (rebuilt only while it is active), and the projection scale of the
// active camera; read by the projection and the user camera's move.
extern Matrix34 viewMatrix;
extern Matrix34 userRotation;
extern double projScaleX, projScaleY;

// By cullFaces (render/cull): the visible faces' entries (storage of room for
// totalFaces entries, as renderFaces) and their number, sorted in place by
// sortDepthList (render/sort) and drawn in that order by drawVisibleFaces
// (render/draw); the count is read by the statistics.
extern DepthEntry* depthList;
extern uint32_t visibleFaceCount;
// Each listed face's rows by its index in renderFaces, set by culling when the frame is
// drawn in bands (storage of room for totalFaces entries); read when the bands are cut
// and marked.
extern FaceRows* faceRows;
// Each slice's cost histogram, written by culling (one slice per worker) and summed
// by the band cut (render/bands).
extern RowCosts sliceRowCosts[maxBands];

// By the band cut (render/bands, from render/draw): band k of bandCount is rows
// bandRows[k] .. bandRows[k + 1] - 1, and rowBand the band of each screen row; read by
// the marking of the entries and the bands' drawing.
extern int32_t bandRows[maxBands + 1];
extern int32_t bandCount;
extern uint8_t rowBand[maxBandRows];
// By the marking (render/draw): the bands each sorted entry's face meets,
// depthFirstBand[e] .. depthLastBand[e] (none when the first is past the last); storage
// of room for totalFaces entries each. Without them (or faceRows) the frame is drawn on
// one thread.
extern uint8_t* depthFirstBand;
extern uint8_t* depthLastBand;

// The working polygon of the single-threaded drawing: rows 0 .. INT32_MAX, written by
// clipping (render/clip) for each face and read by its filler.
extern DrawBand wholeFrame;

// Puts every value above back to its program-start state: the counts and the bands to
// zero, the transforms and the projection values to their start values, the working
// polygon emptied. The storage pointers stay: they belong to whoever allocated them.
// Beside resetScene, for tests and fuzz entries that draw scene after scene.
void resetRenderState();
