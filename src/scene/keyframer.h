// The handlers of the keyframer chunks: the frame range, one KeyframeNode per Track Obj.
// Name chunk with its links, instance copies and pivot (scene/nodes.cpp), and the node's
// key tracks (scene/keyframer.cpp). They fill nodes and the eleven track tables (scene.h)
// and make instance copies in objects; the chunk walker calls them through the chunk
// table, and scene/animate reads what they fill.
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
// table) only while that is below tableCeiling, and frees with freeMeshObject
// (scene/handlers.h) a record that left the table and still sits in that slot. A track's `first` must stay the start of its key
// array: releaseScene (scene/reader.h) frees the keys through it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "scene/stream.h"

void readFrames(SceneStream& stream, size_t chunkEnd);        // 0xB008
void readNodeName(SceneStream& stream, size_t chunkEnd);      // 0xB010
void readPivot(SceneStream& stream, size_t chunkEnd);         // 0xB013
void readPositionKeys(SceneStream& stream, size_t chunkEnd);  // 0xB020
void readRotationKeys(SceneStream& stream, size_t chunkEnd);  // 0xB021
void readScaleKeys(SceneStream& stream, size_t chunkEnd);     // 0xB022
void readFovKeys(SceneStream& stream, size_t chunkEnd);       // 0xB023
void readRollKeys(SceneStream& stream, size_t chunkEnd);      // 0xB024
void readColourKeys(SceneStream& stream, size_t chunkEnd);    // 0xB025
void readHotspotKeys(SceneStream& stream, size_t chunkEnd);   // 0xB027
void readFalloffKeys(SceneStream& stream, size_t chunkEnd);   // 0xB028
void readMorphKeys(SceneStream& stream, size_t chunkEnd);     // 0xB026
void readHideKeys(SceneStream& stream, size_t chunkEnd);      // 0xB029

// One line for every object, camera or camera target node without the position (or, for
// object nodes, scale) keys the evaluation needs, naming the node and what it falls back
// to. The loader calls it once the walk is over.
void warnNodesWithoutTracks();

// The most faces, and the most vertices, the whole scene may hold (meshes read and their
// instance copies together) for one more instance copy to be made: a copy that would
// pass either is dropped, with one message for the file naming the first such node, and
// its node drives nothing. 8 million of each is some 600 times the largest real scene
// known, yet keeps a file of many nodes on one large mesh from claiming
// gigabytes. Tests lower it.
struct CopyBudget {
    uint32_t faces;
    uint32_t vertices;
};
extern CopyBudget copyBudget;  // {8000000, 8000000}

// Clears the keyframer handlers' own state for a new file; the loader calls it before
// every walk.
void resetKeyframerReader();

// Index of the node the track handlers work on: the last node read, or -1 before the
// first node and once nodes are dropped (the table at its ceiling).
int32_t currentNode();
