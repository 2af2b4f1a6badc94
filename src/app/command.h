// The player's command line: the scene, and the choices that start play at once
// in place of the mode menu and the options screen. Read by main before anything
// is shown or read.
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/render.h"

struct PlayerStart {
    const char* scene = nullptr;
    bool direct = false;  // any choice given: no menu, no options screen
    int32_t width = 640;
    int32_t height = 480;
    int32_t bits = 32;
    int32_t mode = renderModeMaterials;
    int32_t camera = -1;  // -1 the user camera, else a scene camera's index
    bool fit = false;
    bool twoSided = false;
    bool zBuffer = false;
    bool fullscreen = false;
    bool help = false;
    bool version = false;
};

// Reads argv into `start`. False, with the one line to print into `error`, for
// an unknown option, a missing or wrong value, or more than one scene.
bool parsePlayerCommandLine(int argc, char** argv, PlayerStart& start, char* error, size_t size);
