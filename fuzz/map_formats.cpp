// Prints the map format table for the scripts and the build files outside the
// program: one line per format, its name and then its extensions, in the table's
// order. fuzz/map_formats.txt is this program's output, kept in step by the test
// `map_formats`: regenerate it with
// `build/test/tests/map_formats > fuzz/map_formats.txt`.
#include <cstdio>

#include "image/readers.h"

int main()
{
    for (const MapFormatRow& row : mapFormats) {
        std::fputs(row.name, stdout);
        for (const char* extension : row.extensions)
            if (extension) std::printf(" %s", extension);
        std::fputc('\n', stdout);
    }
    return 0;
}
