/*
 * Maps a format value, a format name or a file name's ending to a row of one constant table, then
 * runs that row's decoder. A file name first yields a MapFormat, which the two read functions turn
 * back into a row, for a file or for bytes in memory.
 */
#include "image/readers.h"

#include <cstring>

#include "image/decode.h"

const MapFormatRow mapFormats[mapFormatCount] = {
    {formatPng, "png", "PNG", {"png", nullptr}, decodePng}, {formatJpeg, "jpeg", "JPEG", {"jpg", "jpeg"}, decodeJpeg},
    {formatBmp, "bmp", "BMP", {"bmp", nullptr}, decodeBmp}, {formatTga, "tga", "TGA", {"tga", nullptr}, decodeTga},
    {formatGif, "gif", "GIF", {"gif", nullptr}, decodeGif}, {formatCel, "cel", "CEL", {"cel", nullptr}, decodeCel},
};

const MapFormatRow* mapFormatRow(MapFormat format)
{
    // The rows are not in enum order (formatPng is 6 but comes first), so the value cannot serve
    // as an index.
    for (const MapFormatRow& row : mapFormats)
        if (row.format == format) return &row;
    return nullptr;
}

const MapFormatRow* mapFormatNamed(const char* name)
{
    for (const MapFormatRow& row : mapFormats)
        if (std::strcmp(row.name, name) == 0) return &row;
    return nullptr;
}

namespace {

// Whether `tail` is `extension` (lower case) in all lower or all upper case.
bool sameExtension(const char* tail, const char* extension)
{
    if (std::strcmp(tail, extension) == 0) return true;
    // Each character must equal the capital: "JPG" passes, "Jpg" stops at 'p'. A shorter tail
    // stops at its terminator.
    for (; *extension; ++tail, ++extension) {
        const char upper =
            *extension >= 'a' && *extension <= 'z' ? static_cast<char>(*extension - 'a' + 'A') : *extension;
        if (*tail != upper) return false;
    }
    return *tail == '\0';
}

}  // namespace

MapFormat mapFormatOf(const char* name)
{
    const size_t length = std::strlen(name);
    for (const MapFormatRow& row : mapFormats)
        for (const char* extension : row.extensions) {
            if (!extension) continue;
            const size_t extensionLength = std::strlen(extension);
            // The length test keeps the pointer from starting before the name. No dot is required:
            // "mapjpg" selects JPEG too.
            if (length >= extensionLength && sameExtension(name + length - extensionLength, extension))
                return row.format;
        }
    return formatNone;
}

int readMapFormat(MapFormat format, const char* path, MapImage& out)
{
    const MapFormatRow* row = mapFormatRow(format);
    // formatNone from mapFormatOf ends here, before the path is used.
    if (!row) {
        mapReadReason = "no reader for this file type";
        return 0;
    }
    return readMapFile(path, out, row->decode);
}

int readMapMemory(MapFormat format, const uint8_t* data, size_t size, MapImage& out)
{
    const MapFormatRow* row = mapFormatRow(format);
    if (!row) {
        mapReadReason = "no reader for this file type";
        return 0;
    }
    ByteReader r = byteReader(data, size);
    return row->decode(r, out);
}
