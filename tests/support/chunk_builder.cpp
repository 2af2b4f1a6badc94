/*
 * Builds little-endian byte vectors from the inside out: the field functions return small vectors,
 * cat joins them, and chunk measures the joined contents before putting a header in front. The
 * wider appended fields all go through putLe16, which shifts, so the result does not depend on the
 * host's byte order. Only writeTempFile touches the disk.
 */
#include "support/chunk_builder.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include <unistd.h>

void putLe16(Bytes& bytes, uint32_t value)
{
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

// The low half goes first: 0x12345678 is stored as 78 56 34 12.
void putLe32(Bytes& bytes, uint32_t value)
{
    putLe16(bytes, value & 0xFFFF);
    putLe16(bytes, value >> 16);
}

void putF32(Bytes& bytes, float value)
{
    uint32_t bits;
    // Copies the bit pattern, where a cast would convert the value: 1.0f becomes 0x3F800000,
    // stored as 00 00 80 3F.
    std::memcpy(&bits, &value, sizeof bits);
    putLe32(bytes, bits);
}

// Overwrites in place and never grows the vector, so at + 1 must already be a valid index.
void setLe16(Bytes& bytes, size_t at, uint32_t value)
{
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}

void setLe32(Bytes& bytes, size_t at, uint32_t value)
{
    setLe16(bytes, at, value & 0xFFFF);
    setLe16(bytes, at + 2, value >> 16);
}

void append(Bytes& bytes, const Bytes& part)
{
    bytes.insert(bytes.end(), part.begin(), part.end());
}

Bytes u8(uint8_t value)
{
    return Bytes{value};
}

Bytes u16(uint16_t value)
{
    Bytes out;
    putLe16(out, value);
    return out;
}

Bytes u32(uint32_t value)
{
    Bytes out;
    putLe32(out, value);
    return out;
}

Bytes f32(float value)
{
    Bytes out;
    putF32(out, value);
    return out;
}

Bytes u16s(std::initializer_list<uint16_t> values)
{
    Bytes out;
    for (uint16_t v : values) putLe16(out, v);
    return out;
}

Bytes f32s(std::initializer_list<float> values)
{
    Bytes out;
    for (float v : values) putF32(out, v);
    return out;
}

Bytes cstr(const std::string& text)
{
    Bytes out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

Bytes raw(std::initializer_list<uint8_t> bytes)
{
    return Bytes(bytes);
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts) append(out, part);
    return out;
}

Bytes chunkWithLength(uint16_t id, uint32_t length, std::initializer_list<Bytes> parts)
{
    return cat({u16(id), u32(length), cat(parts)});
}

Bytes chunk(uint16_t id, std::initializer_list<Bytes> parts)
{
    Bytes contents = cat(parts);
    // The 6 is the id's two bytes plus the length's four: an empty chunk claims 6, one holding
    // cstr("box") claims 10.
    return chunkWithLength(id, uint32_t(contents.size() + 6), {contents});
}

Bytes prefix(const Bytes& bytes, size_t size)
{
    return Bytes(bytes.begin(), bytes.begin() + (size < bytes.size() ? size : bytes.size()));
}

namespace {

// The folder writeTempFile writes into, one per test process; the process that made it
// removes it with its files when it ends (a forked death-test child leaves it alone).
struct ProcessTempFolder {
    std::filesystem::path path;
    pid_t owner;
    ProcessTempFolder()
        : path(std::filesystem::temp_directory_path() / ("vorantix-test-" + std::to_string(getpid()))), owner(getpid())
    {
        std::filesystem::create_directories(path);
    }
    ~ProcessTempFolder()
    {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        if (getpid() == owner) std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

std::string writeTempFile(const Bytes& bytes, const std::string& name)
{
    // Made on the first call and destroyed at normal process exit, so the returned paths stay
    // usable until then.
    static ProcessTempFolder folder;
    std::string path = (folder.path / name).string();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}
