// The settings the application chooses and the renderer reads, in one record. Written
// between frames only: the render mode by app/ (start-up, the keys F1 to F4, the offline
// renderer's command line), the two options by app/'s options screen or the command
// line, the screen by video/'s mode menu or the offline renderer. Read by every stage
// of the frame (faces, culling, normals, dispatch, fillers), by start-up and by
// presentation.
#pragma once
#include <cstdint>

#include "render/screen.h"

struct RenderSettings {
    int32_t mode;       // renderModePlain .. renderModeLit (render.h); Materials at start
    int32_t twoSided;   // 0 or 1: back faces are drawn too
    int32_t zBuffer;    // 0 or 1: the depth buffer decides what is in front
    ScreenMode screen;  // the display mode
};

extern RenderSettings renderSettings;
