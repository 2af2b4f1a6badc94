// Display mode discovery, classification into the four lists, and the mode menu.
#include "video/modes.h"

#include <cstdio>

#include "base/memory.h"
#include "render/screen.h"

ModeList modeLists[modeColumnCount];

namespace {

// The list a mode's pixel layout belongs in, or -1: a 16-bit mode with a 5-bit
// green field is a 15-bit mode, a 24-bit one with an 8-bit reserved field a
// 32-bit mode.
int modeColumn(const DisplayModeInfo& info)
{
    switch (info.bitsPerPixel) {
    case 15: return 0;
    case 16: return info.greenMaskSize == 6 ? 1 : info.greenMaskSize == 5 ? 0 : -1;
    case 24: return info.reservedMaskSize == 0 ? 2 : info.reservedMaskSize == 8 ? 3 : -1;
    case 32: return 3;
    default: return -1;
    }
}

}  // namespace

void addDisplayMode(uint16_t modeNumber, const DisplayModeInfo& info)
{
    const int column = modeColumn(info);
    if (column < 0) return;
    ModeList& list = modeLists[column];
    // A full list takes no more (there are 20 menu rows); a mode wider than 1024
    // pixels is never listed.
    if (list.count >= modeListCapacity || info.width > widestListedMode) return;
    list.entries[list.count++] = {modeNumber, info.width, info.height, info.bytesPerLine};
}

void listModesFrom(const uint16_t numbers[modeListLength])
{
    for (ModeList& list : modeLists) list.count = 0;
    for (int i = 0; i < modeListLength && numbers[i] != modeListEnd; ++i)
        addDisplayMode(numbers[i], platformModeInfo(numbers[i]));
}

void listDisplayModes()
{
    uint16_t numbers[modeListLength];
    platformModeList(numbers);
    listModesFrom(numbers);
}

bool isListedModeSize(int32_t width, int32_t height)
{
    return width <= widestListedMode && platformOffersSize(width, height);
}

ScreenMode screenModeForSize(int32_t width, int32_t height, int32_t pixelBits)
{
    ScreenMode mode;
    mode.modeNumber = 0;
    mode.width = width;
    mode.height = height;
    mode.bytesPerLine = width * (pixelBits == 15 || pixelBits == 16 ? 2 : pixelBits / 8);
    mode.pixelBits = pixelBits;
    // A 4:3 size has square pixels under either projection: it keeps the first one.
    mode.squarePixels = !isListedModeSize(width, height) && int64_t{width} * 3 != int64_t{height} * 4;
    return mode;
}

// ---- The menu -----------------------------------------------------------------------

namespace {

constexpr int menuColumnWidth = 17;
constexpr int menuFirstRow = 4;  // row of entry 0; the titles are on row 3
constexpr int highlightLength = 16;

int32_t columnCount(int32_t column)
{
    return modeLists[column].count;
}

}  // namespace

void settleModeMenu(ModeMenu& menu)
{
    if (columnCount(menu.column) == 0) {
        const int step = menu.lastKey == menuKeyRight ? 1 : menu.lastKey == menuKeyLeft ? -1 : 0;
        for (int32_t c = menu.column + step; step && c >= 0 && c < modeColumnCount; c += step) {
            if (columnCount(c) == 0) continue;
            menu.column = c;
            menu.row = 0;
            break;
        }
    }
    if (menu.row >= columnCount(menu.column)) menu.row = columnCount(menu.column) - 1;
}

// The capitals H, K, M and P have the character codes of the Up, Left, Right and
// Down scan codes, so they steer the menu as well: deliberate, as in the BIOS menu.
bool applyModeMenuKey(ModeMenu& menu, int32_t key)
{
    if (key == menuKeyRight && menu.column < modeColumnCount - 1) ++menu.column;
    if (key == menuKeyLeft && menu.column > 0) --menu.column;
    if (key == menuKeyUp && menu.row > 0) --menu.row;
    if (key == menuKeyDown && menu.row < columnCount(menu.column) - 1) ++menu.row;
    if (key == menuKeyEnter && menu.row >= 0 && menu.row < columnCount(menu.column)) return true;
    menu.lastKey = key;
    return false;
}

namespace {

void highlight(const ModeMenu& menu, uint8_t attribute)
{
    textSetAttribute(1 + menuColumnWidth * menu.column, menuFirstRow + menu.row, highlightLength, attribute);
}

void drawModeMenu()
{
    for (int i = 0; i < 27; ++i) textWrite("\n");  // clears the screen by scrolling
    textMoveCursor(1, 3);
    textWrite("15Bit Highcolor  16Bit Highcolor  24Bit Truecolor  32Bit Truecolor\n");
    for (int c = 0; c < modeColumnCount; ++c)
        for (int i = 0; i < modeLists[c].count; ++i) {
            const ModeEntry& e = modeLists[c].entries[i];
            char text[32];
            std::snprintf(text, sizeof text, "%ux%u (0x%x)", e.width, e.height, e.modeNumber);
            textMoveCursor(1 + menuColumnWidth * c, menuFirstRow + i);
            textWrite(text);
        }
}

// With no usable mode at all: why, and status 1.
void requireSomeMode()
{
    bool anyMode = false;
    for (const ModeList& list : modeLists) anyMode = anyMode || list.count > 0;
    if (anyMode) return;
    if (platformDisplayError()[0])
        std::printf("No display available: %s\n", platformDisplayError());
    else
        std::printf("No usable display mode\n");
    exitProgram(1);
}

}  // namespace

void useDisplayMode(int32_t width, int32_t height, int32_t pixelBits, ScreenMode& screen)
{
    requireSomeMode();
    screen = screenModeForSize(width, height, pixelBits);
    // A size and layout of the menu's is that mode, under its number.
    for (int32_t column = 0; column < modeColumnCount; ++column) {
        if (columnPixelBits[column] != pixelBits) continue;
        const ModeList& list = modeLists[column];
        for (int32_t i = 0; i < list.count; ++i)
            if (list.entries[i].width == width && list.entries[i].height == height) {
                screen.modeNumber = list.entries[i].modeNumber;
                screen.bytesPerLine = list.entries[i].bytesPerLine;
            }
    }
}

void chooseDisplayMode(ScreenMode& screen)
{
    requireSomeMode();

    drawModeMenu();
    ModeMenu menu = {0, 0, 0};
    for (;;) {
        settleModeMenu(menu);
        highlight(menu, attributeHighlight);
        const TextKey key = textReadKey();
        highlight(menu, attributeNormal);
        // Esc or q leaves the program before anything is read: a choice not to play.
        if (key.charCode == 27 || key.charCode == 'q' || key.charCode == 'Q') exitProgram(0);
        if (applyModeMenuKey(menu, key.charCode ? key.charCode : key.scanCode)) break;
    }

    const ModeEntry& chosen = modeLists[menu.column].entries[menu.row];
    screen.modeNumber = chosen.modeNumber;
    screen.width = chosen.width;
    screen.height = chosen.height;
    screen.bytesPerLine = chosen.bytesPerLine;
    screen.pixelBits = columnPixelBits[menu.column];
}
