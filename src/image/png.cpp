// PNG reader through libpng: greyscale, palette, RGB, each with or without alpha
// (ignored), 1 to 16 bits per channel, interlaced or not. Rows are decoded one at a
// time; an interlaced picture's pass rows are sampled where they lie, so no reader
// buffer holds more than one row.
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "image/decode.h"
#include "image/readers.h"

namespace {

// libpng holds a chunk whole before it looks at it, and zeroes the block first: a
// chunk claiming 1.8 GB in a file of 600 bytes would take 1.8 GB. No chunk the
// reader uses comes near this.
constexpr png_alloc_size_t maxChunkBytes = png_alloc_size_t(8) << 20;

// Chunks of no use for a map (text, colour management, transparency, layout):
// skipped unread instead of parsed and held.
const png_byte ignoredChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0"
                                 "sCAL\0sPLT\0sRGB\0sTER\0tEXt\0tIME\0tRNS\0zTXt";
constexpr int ignoredChunkCount = 19;

// What one read owns, kept outside the function that calls setjmp so that nothing
// it holds is lost when libpng's error handler jumps back.
struct PngRead {
    ByteReader* in;
    png_structp png;
    png_infop info;
    MapSampler sampler;
    bool sampling;
    uint8_t* row;
    bool truncated;
    uint32_t palette[256];
};

void pngError(png_structp png, png_const_charp message)
{
    PngRead* read = static_cast<PngRead*>(png_get_error_ptr(png));
    // libpng's own word for image data that ends before the last row.
    if (read->truncated || std::strcmp(message, "Not enough image data") == 0)
        refuseMap("truncated");
    else
        refuseMapFormat("damaged picture: %s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep target, size_t count)
{
    PngRead* read = static_cast<PngRead*>(png_get_io_ptr(png));
    if (readInto(*read->in, target, count) != count) {
        read->truncated = true;
        png_error(png, "truncated");
    }
}

// Everything between the signature and the last row; returns 0 with the reason set.
int decodeRows(PngRead& read)
{
    if (setjmp(png_jmpbuf(read.png))) return 0;
    png_set_read_fn(read.png, &read, pngRead);
    png_read_info(read.png, read.info);
    png_uint_32 width = png_get_image_width(read.png, read.info);
    png_uint_32 height = png_get_image_height(read.png, read.info);
    if (!pictureSizeAccepted(width, height)) return refusePictureSize(width, height);
    if (!rawSizeAccepted(width, height,
                         int64_t(png_get_channels(read.png, read.info)) * png_get_bit_depth(read.png, read.info)))
        return 0;
    int colourType = png_get_color_type(read.png, read.info);
    int bitDepth = png_get_bit_depth(read.png, read.info);
    bool interlaced = png_get_interlace_type(read.png, read.info) == PNG_INTERLACE_ADAM7;

    // Palette and greyscale pictures stay one index byte a pixel, colour ones red,
    // green, blue (and alpha, which the sampler passes over); grey alpha is dropped
    // and 16-bit channels are rounded to 8 bits.
    RowLayout layout = colourType & PNG_COLOR_MASK_ALPHA ? rowRgbx : rowRgb;
    std::memset(read.palette, 0, sizeof read.palette);
    if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_strip_alpha(read.png);
    if (bitDepth == 16) png_set_scale_16(read.png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp entries;
        int entryCount = 0;
        if (png_get_PLTE(read.png, read.info, &entries, &entryCount) & PNG_INFO_PLTE)
            for (int i = 0; i < entryCount && i < 256; i++)
                read.palette[i] = uint32_t(entries[i].red) << 16 | uint32_t(entries[i].green) << 8 | entries[i].blue;
        png_set_packing(read.png);
        layout = rowIndexed;
    } else if (!(colourType & PNG_COLOR_MASK_COLOR)) {
        if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(read.png);
        for (uint32_t i = 0; i < 256; i++) read.palette[i] = i * 0x010101;
        layout = rowIndexed;
    }
    png_read_update_info(read.png, read.info);
    size_t rowBytes = png_get_rowbytes(read.png, read.info);
    if (rowBytes != size_t(width) * (layout == rowIndexed ? 1 : layout == rowRgb ? 3 : 4))
        return refuseMap("unsupported variant: PNG pixel layout");

    // A PNG is stored top row first, and the map is flipped: map row 0 holds the last row.
    if (!beginMapSampler(read.sampler, int(width), int(height), false, true)) return 0;
    read.sampling = true;
    read.row = static_cast<uint8_t*>(allocateForMap(rowBytes));
    if (!read.row) return 0;

    if (!interlaced) {
        for (png_uint_32 y = 0; y < height; y++) {
            png_read_row(read.png, read.row, nullptr);
            sampleRow(read.sampler, int(y), read.row, layout, read.palette);
        }
        return 1;
    }
    // Without libpng's interlace handling each pass comes as its own smaller picture:
    // pass row i is picture row start + i * step, its pixels columns first, first +
    // step, ... Passes with no rows or no columns are not in the file.
    for (int pass = 0; pass < 7; pass++) {
        png_uint_32 rows = PNG_PASS_ROWS(height, pass);
        png_uint_32 columns = PNG_PASS_COLS(width, pass);
        if (rows == 0 || columns == 0) continue;
        for (png_uint_32 i = 0; i < rows; i++) {
            png_read_row(read.png, read.row, nullptr);
            png_uint_32 y = PNG_PASS_START_ROW(pass) + (i << PNG_PASS_ROW_SHIFT(pass));
            samplePartialRow(read.sampler, int(y), read.row, layout, read.palette, PNG_PASS_START_COL(pass),
                             1 << PNG_PASS_COL_SHIFT(pass));
        }
    }
    return 1;
}

}  // namespace

int decodePng(ByteReader& r, MapImage& out)
{
    uint8_t signature[8];
    if (readInto(r, signature, sizeof signature) != sizeof signature) return refuseMap("truncated");
    if (png_sig_cmp(signature, 0, sizeof signature) != 0) return refuseMap("not a PNG file");

    PngRead read{};
    read.in = &r;
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, pngError, pngWarning);
    if (read.png) read.info = png_create_info_struct(read.png);
    if (!read.info) {
        png_destroy_read_struct(read.png ? &read.png : nullptr, nullptr, nullptr);
        return refuseMap("out of memory");
    }
    png_set_sig_bytes(read.png, sizeof signature);
    png_set_benign_errors(read.png, 1);
    png_set_chunk_malloc_max(read.png, maxChunkBytes);
    png_set_keep_unknown_chunks(read.png, PNG_HANDLE_CHUNK_NEVER, ignoredChunks, ignoredChunkCount);
    int result = decodeRows(read);
    png_destroy_read_struct(&read.png, &read.info, nullptr);
    std::free(read.row);
    if (result) return finishMapSampler(read.sampler, out, true);
    if (read.sampling) dropMapSampler(read.sampler);
    return 0;
}

int readPng(const uint8_t* data, size_t size, MapImage& out)
{
    ByteReader r = byteReader(data, size);
    return decodePng(r, out);
}
