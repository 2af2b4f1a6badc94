// How many of the started threads a frame is drawn on: its work estimated from
// what is known before it starts (the screen's pixels, the scene's faces and
// vertices, the faces the last frame drew), so that a frame too small to share
// is drawn on fewer threads, or on this one alone, instead of paying the
// hand-outs of every thread. Read by the programs' frame loops; the pictures
// are the same on any number of threads, so the choice never shows.
#pragma once
#include <cstdint>

// The frame's estimated work on one thread, in nanoseconds: presenting and
// clearing the screen, evaluating and culling the scene, and setting up, sorting
// and drawing `visibleFaces` faces (the last frame's count stands for this one's).
int64_t estimatedFrameWork(int64_t pixels, int64_t faces, int64_t vertices, int64_t visibleFaces);
// The threads for a frame of `work` nanoseconds, 1 .. `started`: one for each
// share of the work that outweighs what a thread costs to take part.
int32_t threadsForWork(int64_t work, int32_t started);
// The threads for the next frame of the scene on the screen now.
int32_t threadsForNextFrame(int32_t started);
