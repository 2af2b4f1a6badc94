// The start-up sequence between the options screen and the first frame: start
// values, lookup tables and maps, render arrays, the display mode, the clock,
// the keyboard and timer hooks, the screen centre and the pixel buffers. Writes
// the start values of app/ and render/ (the projection values among them); read
// by the frame loop.
#pragma once

// The player's start-up, in this order: start values; light table; configuration
// file; renderFaces and depthList; material maps; the engine's reflection map;
// setDisplayMode (nothing is printed after it); clockStart; installHandlers;
// screenCentreX/Y; FrameBuffer and, with renderSettings.zBuffer, DepthBuffer (both cleared).
void prepareResources();
// The same steps without the display mode and the hooks, for the offline
// renderer and the tests: nothing is opened and nothing runs behind the caller's
// back. clockStart is still taken where the display mode would have been set.
void prepareResourcesHeadless();
// Frees what the start-up allocated (the light table, the engine's reflection map,
// renderFaces, depthList and the pixel buffers) and sets the pointers to null, so
// that a test can run the start-up again. The material maps stay with the scene.
void releaseResources();
// The part of the start-up that belongs to the scene read: the face lists sized by
// its faces, the material maps and the engine's reflection map (handed to the
// materials whose own failed). releaseSceneResources frees what it took, and the
// Lights mode's corner tables the face list made, so that another scene can be read
// in its place (app/scenes.h).
void loadSceneResources();
void releaseSceneResources();
// Saves the platform's current keyboard and timer hooks, then installs
// keyboardHandler and timerHandler (each saved before it is replaced).
void installHandlers();
// Puts back the hooks saved by installHandlers: the keyboard hook first, then the timer.
void removeHandlers();
