// A frame from the projection to drawing: the projection, the Lights mode's
// lighting, the background, the depth buffer's clear, culling, vertex normals,
// reflection coordinates, the depth sort and drawing. When the frame is drawn
// in bands they run as stages of one hand-out on the workers, each step begun
// by the thread that finished the one before, instead of the caller handing
// out each in turn: the sort beside the normals and the reflection
// coordinates, whose records it never touches, and each band's background and
// depth clear made by its own thread just before it draws the band (and its
// presentation right after, when presentation asked for it, see
// RowPresenter in render/target.h). The steps and their results are the same
// as one after the other; called by the frame loop.
#pragma once

// Draws the scene as animated to the current frame, through the view built
// for it.
void drawAnimatedScene();
