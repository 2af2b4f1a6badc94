/*
 * Defines overloads of the three environment fillers that take no DrawBand and draw nothing.
 */
#include "render/fill.h"

void fillTextureEnvironment(const RenderFace&, int32_t, const MapImage*, const MapImage*) {}
void fillColourEnvironment(const RenderFace&, int32_t, const MapImage*) {}
void fillBumpEnvironment(const RenderFace&, int32_t, const MapImage*, const MapImage*, const MapImage*) {}
