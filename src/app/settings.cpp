/*
 * Defines the shared settings record: Materials mode, everything else zero.
 */
#include "app/settings.h"

#include "render/render.h"

RenderSettings chosenSettings = {renderModeMaterials, 0, 0, {}, 0, 0, 0};
