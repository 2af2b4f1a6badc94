#include "base/memory.h"

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

void* allocateOrExit(size_t size)
{
    void* block = std::malloc(size ? size : 1);
    if (!block) {
        platformRestore();
        std::fputs("Not enough memory, bazzeg!\n", stdout);
        exitProgram(1);
    }
    return block;
}

void exitProgram(int status)
{
    platformRestore();
    std::fflush(stdout);
    std::exit(status);
}
