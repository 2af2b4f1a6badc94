// Start-up allocation and the program's one way out on a fatal failure.
// Every large block (maps, buffers, per-object arrays, keys) comes from
// allocateOrExit; nothing is allocated once the frame loop runs.
#pragma once
#include <cstddef>
#include <cstdint>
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

// `block` (from either of the above, or null) made `size` bytes long, its first bytes
// kept; the same failure as allocateOrExit. A large block grows or shrinks in place
// or by moving its pages, without a copy held beside it.
void* resizeOrExit(void* block, size_t size);

// Says that the caller is about to write the whole of `block` (from either of the
// above): the pages of a large block are made present in one call to the system
// instead of one page fault each. Nothing changes in the block; where the system
// cannot do it, nothing is done and the pages come one fault at a time as they are written.
void prepareForWriting(void* block, size_t size);

// The run's memory budget: what the instance copies, the decoded maps and the frame
// buffers may take together, in bytes, so that a small file cannot make a run claim
// gigabytes. The offline renderer sets the limit (confined runs and --max-memory);
// 0 means none, as in the player. Each user charges what it is about to hold.
struct MemoryBudget {
    uint64_t limit;  // 0: no budget
    uint64_t used;
};
extern MemoryBudget memoryBudget;

// Charges `bytes` to the budget and returns true when they fit in what is left (always
// without a limit); false, charging nothing, when they do not.
bool chargeMemory(uint64_t bytes);
// Gives back bytes charged before (a block that turned out not to be needed).
void refundMemory(uint64_t bytes);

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
