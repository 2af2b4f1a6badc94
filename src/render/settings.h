// The settings the application chooses and the renderer reads, in one record. app/
// keeps the record it fills (app/settings.h's chosenSettings): the render mode from
// start-up, the keys F1 to F5 and the offline renderer's command line, the two options
// from the options screen or a command line, the screen from video/'s mode menu or a
// command line's size, the background from the offline renderer's command line, the
// thread count from a command line or the environment. The
// renderer never reads app/'s record: it is handed over by useRenderSettings, which
// each frame's drawing calls first, into the renderer's own copy (frameSettings,
// render/state.h) that every stage, the target's buffers and presentation read.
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
    // The threads each frame is drawn on: 0, as many of the started workers as the
    // frame's estimated work is worth (render/threads.h, chosen again every frame);
    // N, all N workers, which the program starts for it (--threads N,
    // VORANTIX_THREADS=N; the web page's one).
    int32_t threads;
};

// Hands `settings` to the renderer: frameSettings becomes a copy of them. Called
// first by each frame's drawing, and between frames before a step that reads them
// (the face list built for a mode, the pixel buffers allocated for a screen).
void useRenderSettings(const RenderSettings& settings);
