// Start-up allocation and the program's one way out on a fatal failure.
// Every large block (maps, buffers, per-object arrays, keys) comes from
// allocateOrExit; nothing is allocated once the frame loop runs.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <cstring>

// A block of `size` bytes, not initialised. When the heap cannot supply it,
// prints "Not enough memory, bazzeg!\n" and ends the program with status 1,
// after the platform (display, terminal, input hooks) has been restored.
void* allocateOrExit(size_t size);

// The same, all bytes zero. A large block comes straight from the system as fresh
// pages, which are zero already and are not touched here: a table the reader
// fills only in part, or that the frame fills later, costs no page until it is
// written.
void* allocateZeroedOrExit(size_t size);

// Says that the caller is about to write the whole of `block` (from either of the
// above): the pages of a large block are made present in one call to the system
// instead of one page fault each. Nothing changes in the block; where the system
// cannot do it, nothing is done and the pages come one fault at a time as they are written.
void prepareForWriting(void* block, size_t size);

// Restores whatever the platform layer has set up, flushes standard output and
// ends the program with `status`.
[[noreturn]] void exitProgram(int status);

// Makes room for one more record in a start-up table of `count` records: when it
// is full, its capacity doubles (from `firstCapacity`) and the records move into
// a block from allocateOrExit. Records are plain data, so they move as bytes.
template <typename T> void growTable(T*& table, int count, int& capacity, int firstCapacity = 16)
{
    if (count < capacity) return;
    int grown = capacity ? 2 * capacity : firstCapacity;
    auto* bigger = static_cast<T*>(allocateOrExit(sizeof(T) * size_t(grown)));
    if (count) std::memcpy(bigger, table, sizeof(T) * size_t(count));
    std::free(table);
    table = bigger;
    capacity = grown;
}
