// The readers print their progress on standard output; under the fuzzer that is only
// noise and time, so every target sends it to /dev/null once at start.
#pragma once
#include <cstdio>

inline void silenceStandardOutput()
{
    if (!std::freopen("/dev/null", "w", stdout)) std::fputs("standard output stays open\n", stderr);
}
