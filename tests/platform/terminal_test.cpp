// The text screen's shadow and the keys read from standard input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"
#include "support/text_screen.h"

namespace {

// Columns and rows count from 1, and each expected string runs on into blank cells, so a stray or
// leftover character there fails the test.
TEST(TextScreen, WriteWrapAndScroll)
{
    textSetMode3();
    textMoveCursor(78, 2);
    // From column 78, "abc" fills 78 to 80 and "de" goes on at column 1 of row 3.
    textWrite("abcde");  // wraps after column 80
    EXPECT_EQ(screenText(78, 2, 3), "abc");
    EXPECT_EQ(screenText(1, 3, 3), "de ");

    textMoveCursor(5, 25);
    // The newline also returns to column 1. "next " is read one cell further than its text because
    // column 5 of row 25 held the "l" of "last" before the scroll; a blank there shows that the
    // new bottom row was cleared.
    textWrite("last\nnext");  // "\n" on the last row scrolls
    EXPECT_EQ(screenText(5, 24, 4), "last");
    EXPECT_EQ(screenText(1, 25, 5), "next ");
    EXPECT_EQ(screenText(78, 1, 3), "abc");  // everything moved up one row
    EXPECT_EQ(screenText(1, 2, 3), "de ");

    textMoveCursor(0, 99);  // clamped onto the screen: column 1, row 25
    // Escape sequences are not interpreted on output: the Esc byte and 0x80 each show as "?", and
    // "[2J" stays plain text.
    textWrite("\x1b[2J\x80");
    EXPECT_EQ(screenText(1, 25, 6), "?[2J? ");

    textSetMode3();
    EXPECT_EQ(screenText(1, 1, 80), std::string(80, ' '));
    EXPECT_EQ(screenText(1, 25, 80), std::string(80, ' '));
}

TEST(TextScreen, AttributeRuns)
{
    textSetMode3();
    textMoveCursor(5, 5);
    textWrite("Zbuffer: OFF/on");
    // The third argument is a count of cells, not an end column: 46 cells from column 5 cover 5 to
    // 50.
    textSetAttribute(5, 5, 46, attributeHighlight);
    for (int column = 1; column <= 80; ++column)
        EXPECT_EQ(textCellAttribute(column, 5), column >= 5 && column < 51 ? attributeHighlight : attributeNormal)
            << column;
    EXPECT_EQ(screenText(5, 5, 15), "Zbuffer: OFF/on");  // characters untouched

    // Text written into highlighted cells keeps their attribute.
    textMoveCursor(5, 5);
    textWrite("Z");
    EXPECT_EQ(textCellAttribute(5, 5), attributeHighlight);
    textSetAttribute(5, 5, 46, attributeNormal);
    EXPECT_EQ(textCellAttribute(5, 5), attributeNormal);

    // A run goes on into the next rows and stops at the end of the screen.
    textSetAttribute(70, 24, 500, attributeHighlight);
    EXPECT_EQ(textCellAttribute(69, 24), attributeNormal);
    EXPECT_EQ(textCellAttribute(70, 24), attributeHighlight);
    // Row 24 takes 11 cells (70 to 80) and row 25 takes 80, so 409 of the 500 are dropped.
    EXPECT_EQ(textCellAttribute(1, 25), attributeHighlight);
    EXPECT_EQ(textCellAttribute(80, 25), attributeHighlight);
    textSetAttribute(1, 26, 10, attributeHighlight);  // off the screen: nothing
    textSetAttribute(0, 1, 10, attributeHighlight);
    // A start at column 0 is rejected whole, not clamped as the cursor is; clipping the run
    // instead would have highlighted columns 1 to 9.
    EXPECT_EQ(textCellAttribute(1, 1), attributeNormal);
    textSetMode3();
}

TEST(TextScreen, KeysFromStandardInput)
{
    struct Case {
        const char* name;
        std::string input;
        std::vector<TextKey> keys;
    };
    const TextKey enter = {13, 0x1C}, escape = {27, 0x01};
    // Extended keys have character 0 and are told apart by scan code alone. The capitals H, K, M
    // and P have the character values 0x48, 0x4B, 0x4D and 0x50, the same numbers as the cursor
    // keys' scan codes, so mixing up the two fields would show here.
    const Case cases[] = {
        {"cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", {{0, 0x48}, {0, 0x50}, {0, 0x4D}, {0, 0x4B}}},
        {"application cursor keys", "\x1bOA\x1bOD", {{0, 0x48}, {0, 0x4B}}},
        {"function keys",
         "\x1bOP\x1bOS\x1b[11~\x1b[15~\x1b[24~",
         {{0, 0x3B}, {0, 0x3E}, {0, 0x3B}, {0, 0x3F}, {0, 0x58}}},
        {"modifiers are passed over", "\x1b[1;5C\x1b[3;2~", {{0, 0x4D}, {0, 0x53}}},
        {"editing keys", "\x1b[H\x1b[F\x1b[5~\x1b[6~\x1b[2~", {{0, 0x47}, {0, 0x4F}, {0, 0x49}, {0, 0x51}, {0, 0x52}}},
        {"unknown sequence", "\x1b[Z ", {{0, 0}, {' ', 0x39}}},
        {"lone Esc, then the end of input", "\x1b", {escape, enter, enter}},
        {"Esc followed by a key", "\x1bx", {escape, {'x', 0x2D}}},
        {"Enter as CR or LF", "\r\n", {enter, enter}},
        {"capitals keep their character", "HKMP", {{'H', 0x23}, {'K', 0x25}, {'M', 0x32}, {'P', 0x19}}},
        {"Backspace and Tab", "\x7f\x08\t", {{8, 0x0E}, {8, 0x0E}, {9, 0x0F}}},
        {"end of input is Enter", "", {enter, enter}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int saved = feedKeys(c.input);
        for (const TextKey& expected : c.keys) {
            const TextKey key = textReadKey();
            // These are EXPECTs, not ASSERTs, so a mismatch still reaches the restore below.
            EXPECT_EQ(key.charCode, expected.charCode);
            EXPECT_EQ(key.scanCode, expected.scanCode);
        }
        restoreStdin(saved);
    }
}

// A console read gives an extended key as 0 and then its scan code.
TEST(TextScreen, GetchSplitsExtendedKeys)
{
    const int saved = feedKeys("\x1b[Ba ");
    EXPECT_EQ(textGetch(), 0);
    EXPECT_EQ(textGetch(), 0x50);
    EXPECT_EQ(textGetch(), 'a');
    EXPECT_EQ(textGetch(), ' ');
    // Enter from the end of input comes as one value, since its character is not 0.
    EXPECT_EQ(textGetch(), 13);
    restoreStdin(saved);
}

}  // namespace
