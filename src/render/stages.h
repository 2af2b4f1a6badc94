// The frame's steps after the projection joined into one hand-out of stages
// on the workers, when the frame is drawn in bands: culling, vertex normals,
// reflection coordinates, the depth sort and drawing follow each other on the
// workers, each step begun by the thread that finished the one before, instead
// of the caller handing out each in turn; the sort runs beside the normals and
// the reflection coordinates, whose records it never touches. The steps and
// their results are the same as one after the other; called by the frame loop.
#pragma once

// Draws the projected scene as stages when the frame is drawn in bands, and
// returns true; otherwise does nothing and returns false.
bool drawSceneInStages();
