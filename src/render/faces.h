// The render face list: every face of every object flattened, with its corners,
// maps, flat colour, transparency and shading kind for the current render mode.
// Built at start-up and again by every render-mode command; read by culling,
// the normals pass (each object's needsNormals) and the dispatcher. Owns the
// block of per-frame vertex records the objects' `frame` arrays share.
#pragma once

// Binds the objects to their per-frame records first (bindFrameVertices); the
// corners point at those. In the Lights mode, also makes the lighting's corner
// tables when the scene has none yet (prepareLighting).
void buildRenderFaces();
// Gives every object of the table its vertexCount FrameVertex and FramePosition
// records (and a morphing object its MorphVertex records), side by side in one
// block, all zero; the objects' normal records are left unbound. The block grows
// only when the scene has more vertices than it holds, so the first build of a
// scene allocates and the render-mode commands' rebuilds in the frame loop never
// do. buildRenderFaces binds the FrameNormal records and the faces' normals, from
// a block of their own made by the first build whose faces need normals.
void bindFrameVertices();
// Frees the blocks (the objects' per-frame arrays with them).
void releaseFrameVertices();
