// The working polygon: a visible face's corners as the fillers take them,
// clipped at the near plane. Reads the face's corners and the projection
// values; writes the band's polygon and corner count.
#pragma once
#include <cstdint>

#include "render/render.h"

// Fills band.polygon for `face`; returns the corner count (0, 3 or 4).
int32_t prepareWorkPolygon(DrawBand& band, const RenderFace& face);
