/*
 * Copies the caller's settings whole; later edits to them need another call.
 */
#include "render/settings.h"

#include "render/state.h"

void useRenderSettings(const RenderSettings& settings)
{
    frameSettings = settings;
}
