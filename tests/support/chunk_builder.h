// Writes .3ds bytes from a readable tree, so a test shows the file it feeds:
//   chunk(0x4D4D, {chunk(0x3D3D, {chunk(0x4000, {cstr("box"), chunk(0x4100, {...})})})})
// Every piece is a byte vector; chunk() puts the 6-byte header (id, length counting the
// header and contents) in front of its parts. Shared by every test suite, fuzz seed and
// benchmark.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Little-endian fields appended to `bytes`, or written over the bytes from `at` on.
void putLe16(Bytes& bytes, uint32_t value);
void putLe32(Bytes& bytes, uint32_t value);
void putF32(Bytes& bytes, float value);
void setLe16(Bytes& bytes, size_t at, uint32_t value);
void setLe32(Bytes& bytes, size_t at, uint32_t value);
// `part` appended to `bytes`.
void append(Bytes& bytes, const Bytes& part);

// Little-endian fields.
Bytes u8(uint8_t value);
Bytes u16(uint16_t value);
Bytes u32(uint32_t value);
Bytes f32(float value);
// Runs of fields, e.g. f32s({0, 0, 0, 1, 0, 0}) for two vertices.
Bytes u16s(std::initializer_list<uint16_t> values);
Bytes f32s(std::initializer_list<float> values);
// The characters and a terminating NUL.
Bytes cstr(const std::string& text);
// Bytes as given, e.g. raw({'M', 'M'}).
Bytes raw(std::initializer_list<uint8_t> bytes);
// The parts one after another.
Bytes cat(std::initializer_list<Bytes> parts);

// A chunk: header with the true length, then the parts.
Bytes chunk(uint16_t id, std::initializer_list<Bytes> parts = {});
// A chunk whose header claims `length` whatever the parts hold.
Bytes chunkWithLength(uint16_t id, uint32_t length, std::initializer_list<Bytes> parts = {});

// The first `size` bytes (all of them when size is larger).
Bytes prefix(const Bytes& bytes, size_t size);

// Writes the bytes to a file of that name in the test process's own temporary folder
// (removed when the process ends); returns its path.
std::string writeTempFile(const Bytes& bytes, const std::string& name);
