// Mode discovery, the 1024-pixel rule, the 20-entry lists and the mode menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "render/project.h"
#include "render/screen.h"
#include "render/state.h"
#include "render/view.h"
#include "support/text_screen.h"
#include "video/modes.h"

namespace {

void emptyLists()
{
    for (ModeList& list : modeLists) list.count = 0;
}

TEST(ModeDiscovery, ClassifiesByLayoutAndWidth)
{
    struct Case {
        uint8_t bits, green, reserved;
        uint16_t width;
        int column;  // -1: not listed
    };
    const Case cases[] = {
        {15, 5, 1, 640, 0},   {16, 6, 0, 640, 1},
        {16, 5, 0, 640, 0},  // 16 bits with a 5-bit green field is 15-bit colour
        {16, 4, 0, 640, -1},  {24, 8, 0, 640, 2},
        {24, 8, 8, 640, 3},  // 24 bits with an 8-bit reserved field is 32-bit colour
        {24, 8, 4, 640, -1},  {32, 8, 8, 640, 3},
        {8, 0, 0, 640, -1},   {16, 6, 0, 1024, 1},  // exactly 1024 wide is listed
        {16, 6, 0, 1025, -1}, {32, 8, 8, 1280, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.bits) << " bits, green " << int(c.green) << ", reserved "
                                        << int(c.reserved) << ", width " << c.width);
        emptyLists();
        addDisplayMode(0x111, {static_cast<uint16_t>(c.width * 2), c.width, 480, c.bits, c.green, c.reserved});
        for (int column = 0; column < modeColumnCount; ++column)
            EXPECT_EQ(modeLists[column].count, column == c.column ? 1 : 0) << column;
        if (c.column >= 0) {
            const ModeEntry& e = modeLists[c.column].entries[0];
            EXPECT_EQ(e.modeNumber, 0x111);
            EXPECT_EQ(e.width, c.width);
            EXPECT_EQ(e.height, 480);
            EXPECT_EQ(e.bytesPerLine, c.width * 2);
        }
    }
}

TEST(ModeDiscovery, ModeNumberLists)
{
    uint16_t numbers[modeListLength];
    // The terminator first: four empty lists.
    for (uint16_t& n : numbers) n = modeListEnd;
    numbers[0] = modeListEnd;
    numbers[1] = 0x111;
    listModesFrom(numbers);
    for (const ModeList& list : modeLists) EXPECT_EQ(list.count, 0);

    // No terminator among the 256 entries: the scan stops after them, and the 21st
    // and later 16-bit modes find the list full.
    for (uint16_t& n : numbers) n = 0x111;
    listModesFrom(numbers);
    EXPECT_EQ(modeLists[1].count, modeListCapacity);
    EXPECT_EQ(modeLists[0].count + modeLists[2].count + modeLists[3].count, 0);

    // A number the display lacks is not listed; the list continues after it.
    numbers[0] = 0x1234;
    numbers[1] = 0x112;
    numbers[2] = modeListEnd;
    listModesFrom(numbers);
    EXPECT_EQ(modeLists[2].count, 1);
    EXPECT_EQ(modeLists[1].count, 0);
}

// The platform's classic sizes: the 1280-wide modes are dropped by the width rule,
// the others fill each column in list order.
TEST(ModeDiscovery, PlatformTable)
{
    const uint16_t numbers[] = {0x10D, 0x10E, 0x10F, 0x120, 0x110, 0x111, 0x112, 0x131,
                                0x116, 0x117, 0x118, 0x133, 0x119, 0x11A, 0x11B, 0x134};
    uint16_t list[modeListLength];
    for (uint16_t& n : list) n = modeListEnd;
    std::memcpy(list, numbers, sizeof numbers);
    listModesFrom(list);
    for (int column = 0; column < modeColumnCount; ++column) {
        SCOPED_TRACE(column);
        ASSERT_EQ(modeLists[column].count, 3);
        const int bytes = column == 3 ? 4 : column == 2 ? 3 : 2;
        const uint16_t widths[3] = {320, 640, 1024};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(modeLists[column].entries[i].modeNumber, numbers[4 * i + column]);
            EXPECT_EQ(modeLists[column].entries[i].width, widths[i]);
            EXPECT_EQ(modeLists[column].entries[i].bytesPerLine, widths[i] * bytes);
        }
    }
    EXPECT_EQ(modeLists[1].entries[1].height, 480);
}

// A size given on a command line: the listed sizes (4:3 or not) and any 4:3 size
// keep x by width/640 and y by height/480; every other size has one scale, that of
// the largest 4:3 rectangle inside it.
TEST(CommandLineSize, ScalesOfTheProjection)
{
    struct Case {
        int32_t width, height;
        bool square;
        double scaleX, scaleY;
    };
    const Case cases[] = {
        {320, 200, false, 0.5, 200.0 / 480},
        {640, 400, false, 1.0, 400.0 / 480},
        {640, 480, false, 1.0, 1.0},
        {1024, 768, false, 1.6, 1.6},
        {160, 120, false, 0.25, 0.25},
        {256, 256, true, 0.4, 0.4},
        {800, 300, true, 0.625, 0.625},
        {300, 800, true, 300.0 / 640, 300.0 / 640},
        {1920, 1080, true, 2.25, 2.25},
        {7, 5, true, 5.0 / 480, 5.0 / 480},
        // Listed by the display but too wide for the menu: not a mode of the list.
        {1280, 1024, true, 2.0, 2.0},
    };
    ViewState view{};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        frameSettings.screen = screenModeForSize(c.width, c.height, 16);
        EXPECT_EQ(frameSettings.screen.bytesPerLine, c.width * 2);
        EXPECT_EQ(frameSettings.screen.squarePixels, c.square);
        buildViewTransform(view, -1);
        EXPECT_DOUBLE_EQ(projScaleX, c.scaleX);
        EXPECT_DOUBLE_EQ(projScaleY, c.scaleY);
    }
    frameSettings.screen = ScreenMode{};
}

void setCounts(int c0, int c1, int c2, int c3)
{
    const int counts[4] = {c0, c1, c2, c3};
    for (int column = 0; column < modeColumnCount; ++column) {
        modeLists[column].count = counts[column];
        for (int i = 0; i < counts[column]; ++i)
            modeLists[column].entries[i] = {static_cast<uint16_t>(0x100 + 16 * column + i), 640, 480, 1280};
    }
}

TEST(ModeMenu, KeySequences)
{
    struct Case {
        const char* name;
        int counts[4];
        std::vector<int32_t> keys;  // the last one is applied after the settle before it
        int column, row;            // after the final settle
    };
    const Case cases[] = {
        {"empty first column: title line", {0, 3, 3, 3}, {}, 0, -1},
        {"Right leaves the empty column", {0, 3, 3, 3}, {menuKeyRight}, 1, -1},
        {"Right then Down", {0, 3, 3, 3}, {menuKeyRight, menuKeyDown}, 1, 0},
        {"Right skips empty columns", {2, 0, 0, 3}, {menuKeyRight}, 3, 0},
        {"Right onto the last, empty column stays", {2, 0, 0, 0}, {menuKeyRight}, 1, -1},
        {"Left skips back", {2, 0, 0, 3}, {menuKeyRight, menuKeyLeft}, 0, 0},
        {"row kept where possible", {5, 5, 5, 5}, {menuKeyDown, menuKeyDown, menuKeyRight}, 1, 2},
        {"row clamped to the new column", {5, 2, 5, 5}, {menuKeyDown, menuKeyDown, menuKeyDown, menuKeyRight}, 1, 1},
        {"Up at the top, Down at the bottom", {2, 2, 2, 2}, {menuKeyUp, menuKeyDown, menuKeyDown}, 0, 1},
        {"Right at the last column", {1, 1, 1, 1}, {menuKeyRight, menuKeyRight, menuKeyRight, menuKeyRight}, 3, 0},
        {"capitals H K M P steer", {3, 3, 3, 3}, {'M', 'P', 'P', 'H', 'K', 'M', 'M'}, 2, 1},
        {"lower case letters do not", {3, 3, 3, 3}, {'m', 'p'}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setCounts(c.counts[0], c.counts[1], c.counts[2], c.counts[3]);
        ModeMenu menu = {0, 0, 0};
        settleModeMenu(menu);
        for (int32_t key : c.keys) {
            EXPECT_FALSE(applyModeMenuKey(menu, key));
            settleModeMenu(menu);
        }
        EXPECT_EQ(menu.column, c.column);
        EXPECT_EQ(menu.row, c.row);
    }
}

// Enter is taken only with the highlight on an entry.
TEST(ModeMenu, EnterNeedsAnEntry)
{
    setCounts(0, 0, 3, 0);
    ModeMenu menu = {0, 0, 0};
    settleModeMenu(menu);
    EXPECT_FALSE(applyModeMenuKey(menu, menuKeyEnter));  // empty column
    settleModeMenu(menu);
    EXPECT_FALSE(applyModeMenuKey(menu, menuKeyRight));
    settleModeMenu(menu);
    EXPECT_EQ(menu.column, 2);
    EXPECT_EQ(menu.row, 0);
    EXPECT_TRUE(applyModeMenuKey(menu, menuKeyEnter));

    // The title line of a non-empty column (reached straight from an empty one).
    setCounts(0, 3, 3, 3);
    menu = {0, 0, 0};
    settleModeMenu(menu);
    applyModeMenuKey(menu, menuKeyRight);
    settleModeMenu(menu);
    ASSERT_EQ(menu.row, -1);
    EXPECT_FALSE(applyModeMenuKey(menu, menuKeyEnter));
}

// The whole menu on the text screen: layout, keys from standard input, the choice.
TEST(ModeMenu, ChooseFromTheScreen)
{
    const uint16_t numbers[] = {0x10D, 0x10E, 0x10F, 0x120, 0x110, 0x111, 0x112, 0x131, modeListEnd};
    uint16_t list[modeListLength];
    for (uint16_t& n : list) n = modeListEnd;
    std::memcpy(list, numbers, sizeof numbers);
    listModesFrom(list);

    const int saved = feedKeys("\x1b[C\x1b[B\x1b[A\x1b[B\r");  // Right, Down, Up, Down, Enter
    ScreenMode screen{};
    chooseDisplayMode(screen);
    restoreStdin(saved);

    EXPECT_EQ(screen.modeNumber, 0x111);
    EXPECT_EQ(screen.width, 640);
    EXPECT_EQ(screen.height, 480);
    EXPECT_EQ(screen.bytesPerLine, 1280);
    EXPECT_EQ(screen.pixelBits, 16);

    EXPECT_EQ(screenText(1, 3, 66), "15Bit Highcolor  16Bit Highcolor  24Bit Truecolor  32Bit Truecolor");
    EXPECT_EQ(screenText(1, 4, 16), "320x200 (0x10d) ");
    EXPECT_EQ(screenText(18, 5, 16), "640x480 (0x111) ");
    EXPECT_EQ(screenText(52, 5, 16), "640x480 (0x131) ");
    EXPECT_EQ(screenText(1, 6, 80), std::string(80, ' '));
    for (int row = 3; row <= 6; ++row)
        for (int column = 1; column <= 80; ++column)
            ASSERT_EQ(textCellAttribute(column, row), attributeNormal) << column << "," << row;
}

// Esc or q at the menu ends the program with status 0 (a chosen mode would go on
// and end with 3).
TEST(ModeMenuDeathTest, EscapeOrQQuits)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const uint16_t numbers[] = {0x10D, 0x10E, modeListEnd};
    uint16_t list[modeListLength];
    for (uint16_t& n : list) n = modeListEnd;
    std::memcpy(list, numbers, sizeof numbers);
    listModesFrom(list);
    for (const char* keys : {"\x1b[C\x1b", "\x1b[Bq", "Q\r"}) {
        SCOPED_TRACE(keys);
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                feedKeys(keys);
                ScreenMode screen{};
                chooseDisplayMode(screen);
                std::fputs("a mode was chosen\n", stdout);
                std::exit(3);
            },
            testing::ExitedWithCode(0), "");
    }
}

TEST(ModeMenuDeathTest, NoUsableMode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    emptyLists();
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            ScreenMode screen{};
            chooseDisplayMode(screen);
        },
        testing::ExitedWithCode(1), "No usable display mode\n");

    // A display that draws nowhere is no display: discovery finds no mode at all.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            listDisplayModes();
            ScreenMode screen{};
            chooseDisplayMode(screen);
        },
        testing::ExitedWithCode(1), "No display available: no X11 or Wayland display found\n");
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
