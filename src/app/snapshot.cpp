// Writing the read-back pixels as PNG (the reading back is in rgb.cpp).
#include "app/snapshot.h"

#include <png.h>

#include <cstring>

int writeRgbPng(const char* path, const uint8_t* rgb, int32_t width, int32_t height, char* error, size_t errorSize)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // The 0 says that the samples are already 8-bit and need no conversion; the row stride is
    // width * 3 because the rows are packed.
    const int ok = png_image_write_to_file(&image, path, 0, rgb, width * 3, nullptr);
    if (!ok && errorSize) {
        // strncpy adds no terminator when the message fills the space, so the last byte is set by
        // hand.
        std::strncpy(error, image.message, errorSize - 1);
        error[errorSize - 1] = '\0';
    }
    png_image_free(&image);
    return ok ? 1 : 0;
}
