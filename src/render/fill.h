// The span fillers. Each takes the band, the face's look (colour, transparency), the
// corner count of the band's working polygon (3 or 4) and the maps the
// dispatcher chose, and draws the polygon's rows within the band into
// FrameBuffer, blending transparent faces and testing DepthBuffer when the
// depth-buffer option is on. They share one edge walker (render/edge).
#pragma once
#include <cstdint>

#include "image/mapimage.h"
#include "render/render.h"

void fillFlat(DrawBand& band, const FaceLook& face, int32_t n);
void fillTexture(DrawBand& band, const FaceLook& face, int32_t n, const MapImage* texture);
void fillTextureEnvironment(DrawBand& band, const FaceLook& face, int32_t n, const MapImage* texture,
                            const MapImage* environment);
void fillColourEnvironment(DrawBand& band, const FaceLook& face, int32_t n, const MapImage* environment);
// The Lights mode's Gouraud filler: `colours` are the working polygon's corners' lit
// colours over z, in its corner order; with a map, the map modulated by them.
struct LitCorner;
void fillGouraud(DrawBand& band, const FaceLook& face, int32_t n, const MapImage* map, const LitCorner* colours);
// The second pass of an opaque face that another filler has drawn (its texture with a
// reflection or bump map): the pixels it drew modulated by the corners' lit colours.
void modulateGouraud(DrawBand& band, const FaceLook& face, int32_t n, const LitCorner* colours);
void fillBumpEnvironment(DrawBand& band, const FaceLook& face, int32_t n, const MapImage* texture,
                         const MapImage* environment, const MapImage* bump);
