// The chunk walker and the chunk table: walks the tree of .3ds chunks and calls a handler
// for every leaf the table names. Owns the reader state the handlers share (containerId,
// inTransparency, nameBuffer); the loader (scene/reader) starts the walk, the handlers
// (scene/handlers, scene/keyframer) read that state and walk their own sub-chunks.
//
// The handler contract: a handler is called as handler(stream, chunkEnd) with the stream
// just after the chunk's 6-byte header; chunkEnd is the chunk's start plus its length and
// may lie beyond the file. A handler may read as much or as little as it likes, through
// the readers of scene/stream.h and readName, and may call walkChunks(stream, chunkEnd)
// for sub-chunks; the walker seeks to chunkEnd when it returns. Counts read from the file
// are cut to what bytesBefore(stream, chunkEnd) can hold before anything is allocated.
#pragma once
#include <cstddef>
#include <cstdint>

#include "scene/stream.h"

using ChunkHandler = void (*)(SceneStream& stream, size_t chunkEnd);

// One row of the chunk table: a row without a handler is a container to descend into.
struct ChunkEntry {
    uint16_t id;
    const char* name;  // display name; the reader prints none of them
    ChunkHandler handler;
};

constexpr int chunkTableSize = 104;
extern const ChunkEntry chunkTable[chunkTableSize];

constexpr size_t nameBufferSize = 100;

// Id of the container most recently entered. Deliberately not restored when the container
// ends: a byte colour right after a Diffuse color chunk still counts as diffuse.
extern uint16_t containerId;
// Set while the contents of a Transparency chunk (0xA050) are walked.
extern bool inTransparency;
// Scratch for names read before they are copied or compared.
extern char nameBuffer[nameBufferSize];

constexpr int maxChunkDepth = 64;

// Walks the chunks from the stream position up to `end`. Chunks are read at most
// maxChunkDepth levels deep: the contents of a chunk at the last level are not walked.
void walkChunks(SceneStream& stream, size_t end);

// Index of the table row whose id equals `id`, or -1.
int findChunk(uint16_t id);

// Reads a NUL-terminated name: bytes up to a zero byte or the end of the file. At most
// size - 1 of them are stored, then a NUL; the rest of an over-long name is read and
// dropped. The stream is left just after the zero byte. False when the file ended first.
bool readName(SceneStream& stream, char* buffer, size_t size);

// Copies a NUL-terminated name into a field of `fieldSize` bytes, cut to fieldSize - 1
// characters, and ends it with a NUL.
void copyName(char* field, size_t fieldSize, const char* name);

// Names link as the file writes them: two names that differ only past the cut of a
// printed name are different names. Both are whole names, read through nameBuffer's size.
bool sameName(const char* wholeName, const char* name);

// A name made safe for the terminal: `name` (at most size - 1 bytes of it) copied into
// `out` with every byte outside printable ASCII, 0x20 to 0x7E, replaced by '?', as the
// text screen shows it. A file's names may hold ESC and other control bytes that would
// otherwise reach the terminal raw. Returns `out`.
const char* printableName(const char* name, char* out, size_t size);

// Starts a new walk over a file of `fileSize` bytes: clears containerId and inTransparency
// and sets the walk's budget. The budget (64 times the file's size in bytes, charged the
// extent of every chunk visited) lets a file whose chunks nest at most 64 deep be walked
// whole, and stops a file whose overlapping chunk ends would have the walk go over the
// same bytes again and again: when it is spent the stream fails and the walk ends.
void startChunkWalk(size_t fileSize);
