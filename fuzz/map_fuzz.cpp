// libFuzzer target: one map reader on arbitrary bytes. Built once per row of the
// format table (fuzz/map_formats.txt), with VORANTIX_FUZZ_FORMAT the row's name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "image/readers.h"
#include "silence.h"
#include "support/fuzz_entries.h"

namespace {
MapFormat fuzzedFormat = formatNone;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const MapFormatRow* row = mapFormatNamed(VORANTIX_FUZZ_FORMAT);
    if (!row) {
        std::fprintf(stderr, "no map format called %s\n", VORANTIX_FUZZ_FORMAT);
        std::exit(1);
    }
    fuzzedFormat = row->format;
    silenceStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    runMapInput(fuzzedFormat, data, size);
    return 0;
}
