#include "image/image.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "image/paths.h"
#include "image/readers.h"

char searchDirectories[maxSearchDirectories][searchDirectorySize];
int searchDirectoryCount;

namespace {

enum MapFormat { formatNone, formatBmp, formatCel, formatGif, formatTga };

// The reader is chosen by the last three characters of the name as the material
// gives it, all lower case or all upper case: "Bmp" selects nothing.
MapFormat mapFormatOf(const char* name)
{
    size_t length = std::strlen(name);
    if (length < 3)
        return formatNone;
    const char* extension = name + length - 3;
    struct Choice {
        const char* lower;
        const char* upper;
        MapFormat format;
    };
    static const Choice choices[] = {
        {"bmp", "BMP", formatBmp}, {"cel", "CEL", formatCel},
        {"gif", "GIF", formatGif}, {"tga", "TGA", formatTga},
    };
    for (const Choice& choice : choices)
        if (std::strcmp(extension, choice.lower) == 0 || std::strcmp(extension, choice.upper) == 0)
            return choice.format;
    return formatNone;
}

}  // namespace

int loadMapImage(const char* name, MapImage& image)
{
    char path[PATH_MAX];
    int result = 0;
    if (findMapFile(name, path, sizeof path)) {
        switch (mapFormatOf(name)) {
        case formatBmp: result = readBmp(path, image); break;
        case formatCel: result = readCel(path, image); break;
        case formatGif: result = readGif(path, image); break;
        case formatTga: result = readTga(path, image); break;
        case formatNone: break;
        }
    }
    std::fputs(result ? "     Loading suxxxesfully performed\n" : "     Loading failed!!!!!!!!\n", stdout);
    return result;
}
