// The render face list: every face of every object flattened, with its corners,
// maps, flat colour, transparency and shading kind for the current RenderMode.
// Built at start-up and again by every render-mode command; read by culling,
// the normals pass (each object's needsNormals) and the dispatcher.
#pragma once

void buildRenderFaces();
