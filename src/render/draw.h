// The order the visible faces are drawn in, far to near: on one thread over the
// whole frame, or with worker threads band by band of rows. Reads depthList,
// the faces' rows and the bands culling cut; each face is drawn through
// render/dispatch.
#pragma once
#include <cstdint>

// Every visible face in depthList order. With more than one worker each band
// is drawn by one of them, the faces meeting it (by the entries' rows) into
// that band alone, so every pixel sees the same faces in the same order as on
// one thread and the frame and depth buffers come out byte for byte the same.
void drawVisibleFaces();
