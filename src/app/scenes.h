// The scene the player shows and the reading of another in its place while it
// plays: a file dropped on the window, the next or previous .3ds file of the
// scene's folder, or the same file again. Owns the scene's path. A file that is
// refused leaves the scene held now playing, with the reason on standard error
// and in sceneProblem. Reading a scene allocates: it runs between two frames of
// the loop, never inside one.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t scenePathCapacity = 4096;
extern char scenePath[scenePathCapacity];
// Why the last scene asked for was refused, "" after one that was read.
extern char sceneProblem[512];

// The path of the scene the start-up read (a longer path is kept cut short, for
// the printed options only).
void rememberScenePath(const char* path);
// Reads the scene at `path` in place of the one held now, with its maps found
// beside it. keepView keeps the user camera, the selected camera (while the new
// scene has it) and the animation frame (while the new scene reaches it), as a
// reload wants; otherwise the view starts again: the fit view when `fitted`, the
// user camera's start view when not, at frame 0. False, with nothing changed but
// sceneProblem, when the file is refused.
bool switchScene(const char* path, bool keepView, bool fitted);
// The .3ds file (in either case) after (`step` 1) or before (-1) `path` in its
// folder, by name in byte order and coming round at the ends, into `out`; false
// when the folder cannot be read or holds no other.
bool neighbourScene(const char* path, int32_t step, char* out, size_t size);
