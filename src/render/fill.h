// The span fillers. Each takes the face (colour, transparency), the corner count
// of workPolygon (3 or 4) and the maps the dispatcher chose, and draws the
// polygon into FrameBuffer, blending transparent faces and testing DepthBuffer
// when the depth-buffer option is on. They share one edge walker (render/edge).
#pragma once
#include <cstdint>

#include "image/mapimage.h"
#include "render/render.h"

void fillFlat(const RenderFace& face, int32_t n);
void fillTexture(const RenderFace& face, int32_t n, const MapImage* texture);
void fillTextureEnvironment(const RenderFace& face, int32_t n, const MapImage* texture,
                            const MapImage* environment);
void fillColourEnvironment(const RenderFace& face, int32_t n, const MapImage* environment);
void fillBumpEnvironment(const RenderFace& face, int32_t n, const MapImage* texture,
                         const MapImage* environment, const MapImage* bump);
