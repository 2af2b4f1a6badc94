#include "render/settings.h"

#include "render/render.h"

RenderSettings renderSettings = {renderModeMaterials, 0, 0, {}, 0, 0};
