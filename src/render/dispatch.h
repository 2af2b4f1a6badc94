// Drawing the visible faces far to near: the working polygon (with near-plane
// clipping and the turn towards the viewer) and the choice of filler and maps.
// Reads depthList and the faces' corners; writes workPolygon/workVertexCount,
// which the fillers consume.
#pragma once
#include <cstdint>

#include "render/render.h"

void drawVisibleFaces();
// Fills workPolygon for `face`; returns the corner count (0, 3 or 4).
int32_t prepareWorkPolygon(const RenderFace& face);
