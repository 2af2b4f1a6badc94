// Reading the presented pixels back to 8 bits a channel (declared in snapshot.h):
// what the PNGs, the screenshots, the videos and the web page show.
#include "app/snapshot.h"

#include <cstddef>

namespace {

uint8_t widen5(uint32_t v)
{
    return static_cast<uint8_t>(v << 3 | v >> 2);
}

uint8_t widen6(uint32_t v)
{
    return static_cast<uint8_t>(v << 2 | v >> 4);
}

}  // namespace

void displayToRgb(const uint8_t* display, const ScreenMode& mode, uint8_t* rgb)
{
    for (int32_t y = 0; y < mode.height; ++y) {
        for (int32_t x = 0; x < mode.width; ++x) {
            const size_t k = static_cast<size_t>(y) * mode.width + x;
            uint8_t* out = rgb + k * 3;
            if (mode.pixelBits == 15 || mode.pixelBits == 16) {
                // 15 bits: 0RRRRRGG GGGBBBBB; 16 bits: RRRRRGGG GGGBBBBB.
                const uint32_t v = display[k * 2] | display[k * 2 + 1] << 8;
                if (mode.pixelBits == 15) {
                    out[0] = widen5(v >> 10 & 31);
                    out[1] = widen5(v >> 5 & 31);
                } else {
                    out[0] = widen5(v >> 11 & 31);
                    out[1] = widen6(v >> 5 & 63);
                }
                out[2] = widen5(v & 31);
            } else {
                // Bytes blue, green, red (and the unused top byte in 32 bits);
                // 24-bit rows start every bytesPerLine bytes.
                const uint8_t* p = mode.pixelBits == 24 ? display + static_cast<size_t>(y) * mode.bytesPerLine +
                                                              static_cast<size_t>(x) * 3
                                                        : display + k * 4;
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
            }
        }
    }
}
