#include "image/image.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "image/paths.h"
#include "image/readers.h"

char searchDirectories[maxSearchDirectories][searchDirectorySize];
int searchDirectoryCount;

int loadMapImage(const char* name, MapImage& image)
{
    char path[PATH_MAX];
    int result = 0;
    if (findMapFile(name, path, sizeof path)) {
        result = readMapFormat(mapFormatOf(name), path, image);
    }
    std::fputs(result ? "     Loading suxxxesfully performed\n" : "     Loading failed!!!!!!!!\n", stdout);
    return result;
}
