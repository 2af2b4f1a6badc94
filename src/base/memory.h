// Start-up allocation and the program's one way out on a fatal failure.
// Every large block (maps, buffers, per-object arrays, keys) comes from
// allocateOrExit; nothing is allocated once the frame loop runs.
#pragma once
#include <cstddef>

// A block of `size` bytes, not initialised. When the heap cannot supply it,
// prints "Not enough memory, bazzeg!\n" and ends the program with status 1,
// after the platform (display, terminal, input hooks) has been restored.
void* allocateOrExit(size_t size);

// Restores whatever the platform layer has set up, flushes standard output and
// ends the program with `status`.
[[noreturn]] void exitProgram(int status);
