#include "image/readers.h"

#include <unistd.h>

#include <cstring>

#include "image/decode.h"

MapFormat mapFormatOf(const char* name)
{
    struct Choice {
        const char* lower;
        const char* upper;
        MapFormat format;
    };
    static const Choice choices[] = {
        {"bmp", "BMP", formatBmp},  {"cel", "CEL", formatCel},    {"gif", "GIF", formatGif}, {"tga", "TGA", formatTga},
        {"jpg", "JPG", formatJpeg}, {"jpeg", "JPEG", formatJpeg}, {"png", "PNG", formatPng},
    };
    size_t length = std::strlen(name);
    for (const Choice& choice : choices) {
        size_t extension = std::strlen(choice.lower);
        if (length < extension) continue;
        const char* tail = name + length - extension;
        if (std::strcmp(tail, choice.lower) == 0 || std::strcmp(tail, choice.upper) == 0) return choice.format;
    }
    return formatNone;
}

namespace {

int (*decoderOf(MapFormat format))(ByteReader&, MapImage&)
{
    int (*decode)(ByteReader&, MapImage&) = nullptr;
    switch (format) {
    case formatBmp: decode = decodeBmp; break;
    case formatCel: decode = decodeCel; break;
    case formatGif: decode = decodeGif; break;
    case formatTga: decode = decodeTga; break;
    case formatJpeg: decode = decodeJpeg; break;
    case formatPng: decode = decodePng; break;
    case formatNone: break;
    }
    if (!decode) mapReadReason = "no reader for this file type";
    return decode;
}

}  // namespace

int readMapFormat(MapFormat format, const char* path, MapImage& out)
{
    auto decode = decoderOf(format);
    return decode ? readMapFile(path, out, decode) : 0;
}

int readMapOpenFile(MapFormat format, int fd, MapImage& out)
{
    auto decode = decoderOf(format);
    if (!decode) {
        close(fd);
        return 0;
    }
    return readMapDescriptor(fd, out, decode);
}
