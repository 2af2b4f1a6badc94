#include "base/memory.h"

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

static void* heldOrExit(void* block)
{
    if (!block) {
        platformRestore();
        std::fputs("Not enough memory, bazzeg!\n", stdout);
        exitProgram(1);
    }
    return block;
}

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

void exitProgram(int status)
{
    platformRestore();
    std::fflush(stdout);
    std::exit(status);
}
