// What every form of the layer shares: the display modes it offers in place of a
// VESA BIOS's (nine classic sizes, each in the 15-, 16-, 24- and 32-bit layouts), the
// keyboard controller's last scan code with the latched Esc press, and the timing of
// the timer chip's tick.
#include "platform/local.h"
#include "platform/platform.h"

namespace {

// One classic size in the four layouts; the numbers follow VESA's where VESA has
// one (0x10D to 0x11B), the rest come from the OEM range from 0x120 on.
struct ClassicSize {
    uint16_t width, height;
    uint16_t numbers[4];  // 15, 16, 24, 32 bits
};

const ClassicSize classicSizes[] = {
    {320, 200, {0x10D, 0x10E, 0x10F, 0x120}},   {320, 240, {0x121, 0x122, 0x123, 0x124}},
    {400, 300, {0x125, 0x126, 0x127, 0x128}},   {512, 384, {0x129, 0x12A, 0x12B, 0x12C}},
    {640, 400, {0x12D, 0x12E, 0x12F, 0x130}},   {640, 480, {0x110, 0x111, 0x112, 0x131}},
    {800, 600, {0x113, 0x114, 0x115, 0x132}},   {1024, 768, {0x116, 0x117, 0x118, 0x133}},
    {1280, 1024, {0x119, 0x11A, 0x11B, 0x134}},
};

// Bits per pixel, green mask size and reserved mask size of the four layouts, as
// a VESA BIOS describes XRGB1555, RGB565, BGR24 and XRGB8888.
struct Layout {
    uint8_t bitsPerPixel, greenMaskSize, reservedMaskSize, bytesPerPixel;
};
const Layout layouts[4] = {{15, 5, 1, 2}, {16, 6, 0, 2}, {24, 8, 0, 3}, {32, 8, 8, 4}};

}  // namespace

void listClassicModes(uint16_t numbers[modeListLength])
{
    int n = 0;
    for (const ClassicSize& size : classicSizes)
        for (uint16_t number : size.numbers) numbers[n++] = number;
}

bool platformOffersSize(int width, int height)
{
    for (const ClassicSize& size : classicSizes)
        if (size.width == width && size.height == height) return true;
    return false;
}

DisplayModeInfo classicModeInfo(uint16_t modeNumber)
{
    for (const ClassicSize& size : classicSizes)
        for (int layout = 0; layout < 4; ++layout) {
            if (size.numbers[layout] != modeNumber) continue;
            const Layout& l = layouts[layout];
            return {static_cast<uint16_t>(size.width * l.bytesPerPixel),
                    size.width,
                    size.height,
                    l.bitsPerPixel,
                    l.greenMaskSize,
                    l.reservedMaskSize};
        }
    return {};
}

// The PC timer chip's tick: 1193182 Hz divided by 65536. Tick k is due k * 65536 /
// 1193182 s after the start, computed in whole nanoseconds as quotient and
// remainder so that the product cannot overflow for any run length.
constexpr int64_t tickNumerator = 65536LL * 1000000000LL;
constexpr int64_t tickDenominator = 1193182;

int64_t timerTickOffsetNs(int64_t tick)
{
    constexpr int64_t whole = tickNumerator / tickDenominator;
    constexpr int64_t rest = tickNumerator % tickDenominator;
    return tick * whole + tick * rest / tickDenominator;
}

// ---- The keyboard controller ---------------------------------------------------------

namespace {

uint8_t lastScanCode;  // what the keyboard controller's data port would hold
// An Esc press seen since the loop last asked: a tap pressed and released between
// two polls leaves only the release in lastScanCode, and must still end the loop.
bool escapePressLatched;

}  // namespace

void deliverScanCode(uint8_t code)
{
    lastScanCode = code;
    if (code == 0x01) escapePressLatched = true;
    if (const KeyboardVector vector = platformKeyboardVector()) vector(code);
}

void forgetScanCodes()
{
    lastScanCode = 0;
    escapePressLatched = false;
}

uint8_t platformLastScanCode()
{
    return lastScanCode;
}

bool platformTakeEscapePress()
{
    const bool pressed = escapePressLatched;
    escapePressLatched = false;
    return pressed;
}

bool platformQuitRequested()
{
    return quitRequested.load();
}
