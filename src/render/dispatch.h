// One visible face drawn: its working polygon (render/clip) and the choice of
// filler and maps by its shading kind and the render mode. Writes the band's
// working polygon, which the fillers consume, and the band's rows of the
// frame (and depth) buffer.
#pragma once

#include "render/render.h"

// Draws the face of one sorted entry through `band`.
void drawEntry(DrawBand& band, const DepthEntry& entry);
