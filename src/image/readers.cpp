#include "image/readers.h"

#include <cstring>

MapFormat mapFormatOf(const char* name)
{
    struct Choice {
        const char* lower;
        const char* upper;
        MapFormat format;
    };
    static const Choice choices[] = {
        {"bmp", "BMP", formatBmp}, {"cel", "CEL", formatCel},   {"gif", "GIF", formatGif},
        {"tga", "TGA", formatTga}, {"jpg", "JPG", formatJpeg},  {"jpeg", "JPEG", formatJpeg},
        {"png", "PNG", formatPng},
    };
    size_t length = std::strlen(name);
    for (const Choice& choice : choices) {
        size_t extension = std::strlen(choice.lower);
        if (length < extension)
            continue;
        const char* tail = name + length - extension;
        if (std::strcmp(tail, choice.lower) == 0 || std::strcmp(tail, choice.upper) == 0)
            return choice.format;
    }
    return formatNone;
}

int readMapFormat(MapFormat format, const char* path, MapImage& out)
{
    switch (format) {
    case formatBmp: return readBmp(path, out);
    case formatCel: return readCel(path, out);
    case formatGif: return readGif(path, out);
    case formatTga: return readTga(path, out);
    case formatJpeg: return readJpeg(path, out);
    case formatPng: return readPng(path, out);
    case formatNone: break;
    }
    mapReadReason = "no reader for this file type";
    return 0;
}
