// Display mode discovery and the mode menu. Owns the four mode lists (15-, 16-,
// 24- and 32-bit, in menu column order), filled once from the platform's mode
// information and read only by the menu, which writes the screen it is given.
#pragma once
#include <cstdint>

#include "platform/platform.h"
#include "render/screen.h"

// One usable mode, as the mode information block gives it.
struct ModeEntry {
    uint16_t modeNumber;
    uint16_t width;
    uint16_t height;
    uint16_t bytesPerLine;
};

constexpr int modeListCapacity = 20;
constexpr int modeColumnCount = 4;
constexpr uint16_t widestListedMode = 1024;

struct ModeList {
    ModeEntry entries[modeListCapacity];
    int32_t count;
};

// Columns 0 to 3: 15-, 16-, 24- and 32-bit modes.
extern ModeList modeLists[modeColumnCount];
constexpr int32_t columnPixelBits[modeColumnCount] = {15, 16, 24, 32};

// Files one mode into the list of its pixel layout. A mode wider than 1024 pixels,
// one of no usable layout and one that finds its list full are not listed.
void addDisplayMode(uint16_t modeNumber, const DisplayModeInfo& info);
// Empties the lists, then adds every mode of `numbers` up to the 0xFFFF terminator
// (at most modeListLength of them when the terminator is missing).
void listModesFrom(const uint16_t numbers[modeListLength]);
// Discovery: the platform's mode numbers and their information into the lists.
void listDisplayModes();

// True when width x height is a size the mode menu lists: one of the display's
// classic sizes, at most widestListedMode wide.
bool isListedModeSize(int32_t width, int32_t height);
// The screen mode of a size given on a command line (vorantix-render's --size,
// the thumbnailer's, the player's): no mode number, rows without padding, and
// square pixels unless the size is a listed one, which keeps the projection of
// the menu's mode (render/screen.h). The caller has checked the size (1 to 8192
// each way) and that pixelBits is 15, 16, 24 or 32.
ScreenMode screenModeForSize(int32_t width, int32_t height, int32_t pixelBits);

// The menu's selection: column, row and the last key (0 for none). `row` is -1
// while the column is empty; the highlight then lies on the title line.
struct ModeMenu {
    int32_t column;
    int32_t row;
    int32_t lastKey;
};

// Menu key values: the character code, or the scan code for a key without one.
constexpr int32_t menuKeyUp = 0x48;
constexpr int32_t menuKeyLeft = 0x4B;
constexpr int32_t menuKeyRight = 0x4D;
constexpr int32_t menuKeyDown = 0x50;
constexpr int32_t menuKeyEnter = 13;

// Before each highlight: leaves an empty column in the direction of the last
// arrow key and clamps the row to the column's last entry.
void settleModeMenu(ModeMenu& menu);
// Applies one key; true when it is Enter with the highlight on an entry (Enter
// on an empty column or on the title line is ignored).
bool applyModeMenuKey(ModeMenu& menu, int32_t key);
// Shows the menu on the text screen, waits for the user's choice and fills
// `screen` with it (its square-pixel flag is left as it was). With no usable mode at all it prints why and ends the program with
// status 1.
void chooseDisplayMode(ScreenMode& screen);
// The menu's end without the menu (the player's --size): `screen` for
// width x height in the layout of `pixelBits`, as screenModeForSize makes it, under
// the number of the listed mode of that size and layout. Ends the program as
// chooseDisplayMode does when there is no usable mode.
void useDisplayMode(int32_t width, int32_t height, int32_t pixelBits, ScreenMode& screen);
