// The bounded byte reader that the chunk walker and every chunk handler read through
// (the scene's end-of-data rule over base/bytes.h).
// Owns SceneStream, a view of the whole scene file held in memory: the loader sets it
// up, the walker (scene/chunks) seeks it, the handlers (scene/handlers, scene/keyframer) read it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/bytes.h"

// A read that the data cannot satisfy whole fails like a C stream at end of file: it
// delivers zeros, leaves the position at the end of the data and sets `error`. The flag
// is never cleared (a seek does not clear it), so once the file has run out every level
// of the walk ends after its current chunk.
struct SceneStream {
    const uint8_t* data;
    size_t size;
    size_t pos;  // may lie past `size` after a seek to a chunk end beyond the file
    bool error;
};

// Bytes the file really holds from the position up to `chunkEnd` (0 when the position
// is already there or past it). List handlers cut their counts to this.
inline size_t bytesBefore(const SceneStream& s, size_t chunkEnd)
{
    size_t limit = chunkEnd < s.size ? chunkEnd : s.size;
    return s.pos < limit ? limit - s.pos : 0;
}

inline void seekTo(SceneStream& s, size_t pos)
{
    s.pos = pos;
}

// The next `n` bytes, or null (and the stream failed) when the data does not hold them.
inline const uint8_t* takeBytes(SceneStream& s, size_t n)
{
    if (!bytesHeld(s.pos, s.size, n)) {
        if (s.pos < s.size) s.pos = s.size;
        s.error = true;
        return nullptr;
    }
    const uint8_t* p = s.data + s.pos;
    s.pos += n;
    return p;
}

// The next `n` bytes when the chunk ending at `chunkEnd` and the file both hold them;
// otherwise null, and nothing is read.
inline const uint8_t* takeInChunk(SceneStream& s, size_t chunkEnd, size_t n)
{
    if (bytesBefore(s, chunkEnd) < n) return nullptr;
    return takeBytes(s, n);
}

inline bool readBytes(SceneStream& s, void* out, size_t n)
{
    const uint8_t* p = takeBytes(s, n);
    if (!p) {
        std::memset(out, 0, n);
        return false;
    }
    std::memcpy(out, p, n);
    return true;
}

inline bool skipBytes(SceneStream& s, size_t n)
{
    return takeBytes(s, n) != nullptr;
}

inline bool readU8(SceneStream& s, uint8_t& out)
{
    const uint8_t* p = takeBytes(s, 1);
    out = p ? p[0] : 0;
    return p != nullptr;
}

inline bool readU16(SceneStream& s, uint16_t& out)
{
    const uint8_t* p = takeBytes(s, 2);
    out = p ? loadU16(p) : 0;
    return p != nullptr;
}

inline bool readU32(SceneStream& s, uint32_t& out)
{
    const uint8_t* p = takeBytes(s, 4);
    out = p ? loadU32(p) : 0;
    return p != nullptr;
}

inline bool readF32(SceneStream& s, float& out)
{
    const uint8_t* p = takeBytes(s, 4);
    out = p ? loadF32(p) : 0.0f;
    return p != nullptr;
}
