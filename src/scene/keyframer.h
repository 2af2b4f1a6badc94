// The handlers of the keyframer chunks: the frame range, one KeyframeNode per Track Obj.
// Name chunk and the node's key tracks. They fill nodes and the eight track tables
// (scene.h) and make instance copies in objects; the chunk walker calls them through the
// chunk table, and render/evaluate reads what they fill.
//
// Contract (see scene/chunks.h): each is called as handler(stream, chunkEnd) with the
// stream just after the chunk header; the walker seeks to chunkEnd afterwards, whatever
// the handler read. They read through the readers of scene/stream.h (readU16, readU32,
// readF32, skipBytes, takeBytes; each returns false once the file has run out) and
// readName into nameBuffer, and decide by containerId (the node chunk 0xB001 to 0xB007
// that holds them). Key counts are cut to what bytesBefore(stream, chunkEnd) can hold
// (a key is at least 6 bytes) before the key array is allocated with allocateOrExit.
// nodeCount is -1 until the first node; objectCount and cameraCount index the last
// records read; an instance copy takes slot objectCount + 1 (reserveObject grows the
// table) only while that is below tableCeiling, and frees with freeMeshObject (scene/handlers.h) a record that left the
// table and still sits in that slot. A track's `first` must stay the start of its key
// array: releaseScene (scene/reader.h) frees the keys through it.
#pragma once
#include <cstddef>

#include "scene/stream.h"

void readFrames(SceneStream& stream, size_t chunkEnd);        // 0xB008
void readNodeName(SceneStream& stream, size_t chunkEnd);      // 0xB010
void readPivot(SceneStream& stream, size_t chunkEnd);         // 0xB013
void readPositionKeys(SceneStream& stream, size_t chunkEnd);  // 0xB020
void readRotationKeys(SceneStream& stream, size_t chunkEnd);  // 0xB021
void readScaleKeys(SceneStream& stream, size_t chunkEnd);     // 0xB022
void readFovKeys(SceneStream& stream, size_t chunkEnd);       // 0xB023
void readRollKeys(SceneStream& stream, size_t chunkEnd);      // 0xB024
void readMorphKeys(SceneStream& stream, size_t chunkEnd);     // 0xB026
void readHideKeys(SceneStream& stream, size_t chunkEnd);      // 0xB029

// One line for every object, camera or camera target node without the position (or, for
// object nodes, scale) keys the evaluation needs, naming the node and what it falls back
// to. The loader calls it once the walk is over and the counters hold counts.
void warnNodesWithoutTracks();

// Clears the keyframer handlers' own state for a new file; the loader calls it before
// every walk.
void resetKeyframerReader();
