// The render face list: every face of every object flattened, with its corners,
// maps, flat colour, transparency and shading kind for the current RenderMode.
#pragma once

void buildRenderFaces();
