// libFuzzer target: the JPEG map reader on arbitrary bytes.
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
    runJpegInput(data, size);
    return 0;
}
