// A frame from the projection to drawing: the projection, the Lights mode's
// lighting, the background, the depth buffer's clear, culling, vertex normals,
// reflection coordinates, the depth sort and drawing. When the frame is drawn
// in bands they run as stages of one hand-out on the workers, each step begun
// by the thread that finished the one before, instead of the caller handing
// out each in turn: the projection, the background and the depth clear side by
// side; the sort beside the normals and the reflection coordinates, whose
// records it never touches. The steps and their results are the same as one
// after the other; called by the frame loop.
#pragma once

// Draws the scene as animated to the current frame, through the view built
// for it.
void drawAnimatedScene();
