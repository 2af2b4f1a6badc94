#include "base/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace {

void* heldOrExit(void* block)
{
    if (!block) {
        platformRestore();
        std::fputs("Not enough memory, bazzeg!\n", stdout);
        exitProgram(1);
    }
    return block;
}

}  // namespace

void* allocateOrExit(size_t size)
{
    return heldOrExit(std::malloc(size ? size : 1));
}

// calloc, not malloc and memset: the C library knows when a block is fresh from the
// system and then leaves its pages alone.
void* allocateZeroedOrExit(size_t size)
{
    return heldOrExit(std::calloc(size ? size : 1, 1));
}

void* resizeOrExit(void* block, size_t size)
{
    return heldOrExit(std::realloc(block, size ? size : 1));
}

void prepareForWriting(void* block, size_t size)
{
#ifdef MADV_POPULATE_WRITE
    // Below this a block usually lies in pages the heap has touched already, and the
    // call would cost more than it saves.
    constexpr size_t preparedMinimum = 64 * 1024;
    if (size < preparedMinimum) return;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (uintptr_t(block) + page - 1) & ~(page - 1);
    const uintptr_t end = (uintptr_t(block) + size) & ~(page - 1);
    if (end <= first) return;
    // A block the heap hands out again is already there: asking for its pages would cost
    // a walk over all of them for nothing. Its first whole page tells.
    unsigned char present = 0;
    if (mincore(reinterpret_cast<void*>(first), size_t(page), &present) == 0 && (present & 1)) return;
    // Only whole pages inside the block; the pages at its ends come as they are written.
    madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)size;
#endif
}

void exitProgram(int status)
{
    platformRestore();
    std::fflush(stdout);
    std::exit(status);
}

MemoryBudget memoryBudget;

bool chargeMemory(uint64_t bytes)
{
    if (memoryBudget.limit != 0 &&
        (memoryBudget.used > memoryBudget.limit || bytes > memoryBudget.limit - memoryBudget.used))
        return false;
    memoryBudget.used += bytes;
    return true;
}

void refundMemory(uint64_t bytes)
{
    memoryBudget.used = bytes < memoryBudget.used ? memoryBudget.used - bytes : 0;
}
