// The start-up sequence between the options screen and the first frame: start
// values, lookup tables and maps, render arrays, the display mode, the clock,
// the keyboard and timer hooks, the screen centre and the pixel buffers. Writes
// the start values of app/ and render/ (the projection values among them); read
// by the frame loop.
#pragma once

#include "render/settings.h"

// The player's start-up, in this order: start values (chosenSettings' mode among
// them); light table; configuration file; renderFaces and depthList; material maps;
// the engine's reflection map; setDisplayMode for settings.screen (nothing is printed
// after it); clockStart; installHandlers; `settings` handed to the renderer;
// screenCentreX/Y; FrameBuffer and, with settings.zBuffer, DepthBuffer (both cleared).
void prepareResources(const RenderSettings& settings);
// The same steps without the display mode and the hooks, for the offline
// renderer and the tests: nothing is opened and nothing runs behind the caller's
// back. clockStart is still taken where the display mode would have been set.
void prepareResourcesHeadless(const RenderSettings& settings);
// Frees what the start-up allocated (the light table, the engine's reflection map,
// renderFaces, depthList and the pixel buffers) and sets the pointers to null, so
// that a test can run the start-up again. The material maps stay with the scene.
void releaseResources();
// The part of the start-up that belongs to the scene read: the face lists sized by
// its faces, the material maps and the engine's reflection map (handed to the
// materials whose own failed). releaseSceneResources frees what it took, so that
// another scene can be read in its place (app/scenes.h).
void loadSceneResources();
void releaseSceneResources();
// Saves the platform's current keyboard and timer hooks, then installs
// keyboardHandler and timerHandler (each saved before it is replaced).
void installHandlers();
// Puts back the hooks saved by installHandlers: the keyboard hook first, then the timer.
void removeHandlers();
