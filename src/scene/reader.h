// The scene file reader: opens a .3ds file, checks it and walks its chunk tree
// once through the chunk table, filling the tables of scene.h.
#pragma once

// Reads the scene at `path` (null: no name was given). Ends the program with
// its message and status 1 when the file cannot be opened or is not a scene.
void loadScene(const char* path);
