// The core every bounded byte reader stands on: whether a run of bytes lies inside
// the data, and the little-endian fields of a file decoded from bytes known to be there.
// Two readers share it, each with its own rule for the end of the data: SceneStream
// (scene/stream.h) lets a seek pass the end, and a short read there yields zeros and a
// failure that stays; ByteReader (image/decode.h) reads a file through a window, stops
// its cursor at the end and sets `overrun`.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// True when `count` bytes from `pos` on lie inside data of `size` bytes; `pos` may
// lie past the end, and nothing here overflows.
inline bool bytesHeld(size_t pos, size_t size, size_t count)
{
    return pos <= size && size - pos >= count;
}

inline uint16_t loadU16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

inline uint32_t loadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline float loadF32(const uint8_t* p)
{
    uint32_t bits = loadU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
