// The working polygon: a visible face's corners as the fillers take them,
// clipped at the near plane. Reads the face's corners and the projection
// values; writes the band's polygon and corner count.
#pragma once
#include <cstdint>

#include "render/render.h"

// Fills band.polygon for `face`; returns the corner count (0, 3 or 4).
int32_t prepareWorkPolygon(DrawBand& band, const RenderFace& face);

// The same in the Lights mode, and `colours` (room for 4) the corners' lit colours over
// z in the polygon's corner order, for renderFaces entry `faceIndex`: clipped and
// turned with the corners. Needs prepareLighting's corner tables.
struct LitCorner;
int32_t prepareLitPolygon(DrawBand& band, const RenderFace& face, uint32_t faceIndex, LitCorner* colours);
