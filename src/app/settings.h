// The settings the programs choose (render/settings.h's record), handed to the
// renderer by each frame's drawing (app/loop's drawFrame) and by useRenderSettings
// before the steps between frames that read them.
#pragma once

#include "render/settings.h"

// Written between frames: the mode by start-up (Materials), the keys F1 to F5
// (app/input) and the command lines; the two options by the options screen
// (app/overlay) or a command line; the screen by the mode menu (video/modes, handed
// this record's screen) or a command line's size; the background by the offline
// renderer's command line. Read by app/ itself: the options screen, the view as
// options (V), the overlay line, the screenshots and the camera fit.
extern RenderSettings chosenSettings;
