// libFuzzer target: the glTF export of whatever the scene reader makes of arbitrary
// bytes: every node, mesh, morph and camera of it sampled and written.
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
    runExportInput(data, size);
    return 0;
}
