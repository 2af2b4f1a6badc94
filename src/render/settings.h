// The settings the application chooses and the renderer reads, in one record. Written
// between frames only: the render mode by app/ (start-up, the keys F1 to F5, the offline
// renderer's command line), the two options by app/'s options screen or the command
// line, the screen by video/'s mode menu or the offline renderer, the background by
// the offline renderer's command line. Read by every stage
// of the frame (faces, culling, normals, dispatch, fillers), by start-up and by
// presentation.
#pragma once
#include <cstdint>

#include "render/screen.h"

struct RenderSettings {
    int32_t mode;       // renderModePlain .. renderModeLights (render.h); Materials at start
    int32_t twoSided;   // 0 or 1: back faces are drawn too
    int32_t zBuffer;    // 0 or 1: the depth buffer decides what is in front
    ScreenMode screen;  // the display mode
    // The colour behind the scene, 0x00RRGGBB, when backgroundGiven (the offline
    // renderer's --background, for every mode); else black, or in the Lights mode the
    // scene's own solid background when it uses one.
    uint32_t background;
    uint8_t backgroundGiven;
};

extern RenderSettings renderSettings;
