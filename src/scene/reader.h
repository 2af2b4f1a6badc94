// The scene file reader: checks a .3ds file's signature, maps it and walks its chunk tree once
// through the chunk table (scene/chunks), filling the tables of scene.h. The program entry
// calls loadScene once; tests, benchmarks and fuzz targets call the in-memory core.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/mapped.h"

// Reads the scene at `path` (null: no name was given), printing the reader's messages.
// Ends the program with its message and status 1 when the file cannot be opened, is not
// a scene file (a folder, a pipe or a device counts as one: it is never waited on or
// read), or cannot be mapped for want of address space ("Not enough memory, bazzeg!").
void loadScene(const char* path);

// The first half of loadScene, for a program that reads one scene in place of
// another and keeps the one it holds when the new file is refused: the file opened,
// its signature checked and the whole of it mapped (sceneFileReady), or why not.
// Nothing of the scene held now is touched.
enum SceneFileResult { sceneFileReady, sceneFileCannotOpen, sceneFileNotScene, sceneFileTooLarge };
SceneFileResult openSceneFile(const char* path, MappedFile& file);
// The second half: the mapped file read into the scene tables (released beforehand
// with releaseScene), then unmapped.
void readSceneFile(MappedFile& file);

// The core of loadScene on a file already in memory: starts from an empty scene and walks
// the chunks, printing the chunk messages. False, with
// the scene left empty, when the data does not begin with "MM".
bool loadSceneFromMemory(const uint8_t* data, size_t size);

// Whether the `size` bytes at `data` begin as every scene file does: "MM", the id of
// the main chunk. The one signature test of the file reader, the in-memory reader and
// the offline renderer's check before it starts.
bool hasSceneSignature(const uint8_t* data, size_t size);

// Frees every mesh object in the table with its arrays and every track's keys, then
// empties the scene (resetScene). For callers that load scene after scene; material maps
// belong to the map loader and are not freed here.
void releaseScene();
