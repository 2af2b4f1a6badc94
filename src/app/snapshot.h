// Snapshots for the offline renderer: what the display would show, read back
// from the presented pixels of the chosen format, and written as a PNG.
// Written by vorantix-render once per requested frame; nothing else reads them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/screen.h"

// Widens the presented pixels in `display` (mode's format and layout, as
// presentToMemory writes them) to 8-bit red, green, blue triples, top row first.
// A 5-bit value v becomes v << 3 | v >> 2 and the 6-bit green g of the 16-bit
// format g << 2 | g >> 4, so black and full intensity stay exact; 24- and
// 32-bit pixels are taken unchanged (the top byte of a 32-bit pixel is not
// shown by the display and is dropped).
void displayToRgb(const uint8_t* display, const ScreenMode& mode, uint8_t* rgb);

// Writes width x height RGB triples to `path`; returns 1 on success, 0 on
// failure with the reason in `error` (a NUL-terminated text of at most
// errorSize bytes).
int writeRgbPng(const char* path, const uint8_t* rgb, int32_t width, int32_t height, char* error, size_t errorSize);
