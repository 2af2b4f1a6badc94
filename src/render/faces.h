// The render face list: every face of every object flattened, with its corners,
// maps, flat colour, transparency and shading kind for the current render mode.
// Built at start-up and again by every render-mode command; read by culling,
// the normals pass (each object's needsNormals) and the dispatcher. Owns the
// block of per-frame vertex records the objects' `frame` arrays share.
#pragma once

// Binds the objects to their per-frame records first (bindFrameVertices); the
// corners point at those.
void buildRenderFaces();
// Gives every object of the table its vertexCount FrameVertex records (and a
// morphing object its MorphVertex records), side by side in one block, all zero. The block grows only when the scene has more
// vertices than it holds, so the first build of a scene allocates and the
// render-mode commands' rebuilds in the frame loop never do.
void bindFrameVertices();
// Frees the block (the objects' frame arrays with it).
void releaseFrameVertices();
