// libFuzzer target: the scene reader and one drawn frame on arbitrary bytes. A scene
// whose tables do not hold together is a finding as much as a fault is.
#include <cstddef>
#include <cstdint>

#include "silence.h"
#include "support/fuzz_entries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!runSceneInput(data, size).consistent) __builtin_trap();
    return 0;
}
