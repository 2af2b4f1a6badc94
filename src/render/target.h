// The render target: the two per-pixel buffers the fillers draw into and
// presentation reads, sized by the settings' mode (frameSettings.screen, render/state.h),
// the depth buffer only with frameSettings.zBuffer.
#pragma once
#include <cstdint>

// width x height pixels 0x00RRGGBB of the chosen mode, top row first. Presentation
// clears every pixel it sends, so each frame starts black.
extern uint32_t* FrameBuffer;
// Same size; 32-bit depths, smaller is nearer, cleared to 0xFFFFFFFF. Exists only
// with the depth-buffer option.
extern uint32_t* DepthBuffer;

constexpr uint32_t depthClearValue = 0xFFFFFFFFu;

// Rows presented as soon as they are drawn, while they are still in the
// drawing thread's cache: set by presentation (video/present.h,
// presentWhileDrawing) for the next frame only. When that frame is drawn in
// bands, each band's thread calls `rows` with the band's rows first .. end - 1
// right after drawing them, and `presented` is set once every row of the
// frame has gone that way; otherwise it stays false and presentation does the
// whole frame after drawing, as without it. Taken by drawAnimatedScene, and
// used only when the frame's screen is the one it was made for.
struct RowPresenter {
    void (*rows)(int32_t first, int32_t end);
    int32_t width, height, bytesPerLine, pixelBits;
    bool presented;
};
extern RowPresenter rowPresenter;

// Sub-span length of the perspective fillers: an exact division every 16 pixels.
constexpr int spanLength = 16;
constexpr int spanShift = 4;
constexpr double spanLengthF = 16.0;

// Fills FrameBuffer with the colour behind the scene before the faces are drawn: the
// one the settings give (the offline renderer's --background), else in the Lights mode
// the scene's own solid background when the scene uses one, else black, which needs
// nothing, as presentation has cleared the buffer.
void fillBackground();

void clearFrameBuffer();
// With worker threads a large depth buffer is cleared in parts on the workers.
void clearDepthBuffer();
// Allocates FrameBuffer (and DepthBuffer with the option on) for frameSettings.screen and clears them.
void allocatePixelBuffers();
// Releases both buffers (shut-down).
void releasePixelBuffers();
