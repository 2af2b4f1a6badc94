// The steps of one frame that the player and the offline renderer share.
#pragma once

// Draws one frame after the key command: the view of the active camera, the scene at the current
// animation frame, culling, normals, reflection coordinates (not in Plain mode),
// the depth sort (more than two visible faces) and drawing far to near.
void drawFrame();
// After presenting: the depth-buffer clear (with the option on) and the frame counter.
void finishFrame();
