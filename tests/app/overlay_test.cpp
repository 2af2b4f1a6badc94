// The options overlay: its texts, its keys and the whole screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/input.h"
#include "app/overlay.h"
#include "app/settings.h"
#include "platform/platform.h"
#include "render/target.h"
#include "scene/scene.h"
#include "support/scene_tables.h"
#include "support/text_screen.h"

namespace {

std::string lineText(int32_t line)
{
    char text[128];
    formatOptionLine(line, text, sizeof text);
    return text;
}

void threeCameras()
{
    resetScene();
    reserveSceneTables();
    cameraCount = 3;
    // The camera table has to be reserved before the names are copied into it. The longest name
    // takes 24 bytes with its terminator.
    std::strcpy(cameras[0].name, "Camera01");
    std::strcpy(cameras[1].name, "Top");
    std::strcpy(cameras[2].name, "A-name-of-23-characters");
}

TEST(Overlay, LineTexts)
{
    resetScene();
    reserveSceneTables();
    chosenSettings.twoSided = chosenSettings.zBuffer = 0;
    // Index -1 is the user camera; 0 and up are the scene's own cameras.
    cameraIndex = -1;
    // The value in force is the one in capitals, so a toggle changes both words: "OFF/on" becomes
    // "ON/off".
    EXPECT_EQ(lineText(0), "Two Sided: OFF/on");
    EXPECT_EQ(lineText(1), "Zbuffer: OFF/on");
    EXPECT_EQ(lineText(2), "Camera: The User Camera(No More 3DS Cameras)");
    chosenSettings.twoSided = chosenSettings.zBuffer = 1;
    EXPECT_EQ(lineText(0), "Two Sided: ON/off");
    EXPECT_EQ(lineText(1), "Zbuffer: ON/off");

    threeCameras();
    EXPECT_EQ(lineText(2), "Camera: The User Camera(3 More 3DS Cameras)");
    cameraIndex = 1;
    // The blanks after the name are part of the text, whatever the name's length, so that a
    // shorter name drawn over a longer one covers its end.
    EXPECT_EQ(lineText(2), "Camera: 3DS-Camera called Top                ");
    cameraIndex = 2;
    EXPECT_EQ(lineText(2), "Camera: 3DS-Camera called A-name-of-23-characters                ");
    cameraIndex = -1;
    // The fit view has no camera index of its own: it is index -1 with startFitted set. The flag
    // is global and is put back below so that it does not reach other tests.
    startFitted = true;
    EXPECT_EQ(lineText(2), "Camera: fit to the scene");
    startFitted = false;
}

TEST(Overlay, Keys)
{
    struct Case {
        const char* name;
        int cameras;
        std::vector<int32_t> keys;
        int32_t line;
        int twoSided, zBuffer, cameraIndex;
        bool done;
        bool fitted = false;
    };
    const int32_t down = overlayKeyDown, up = overlayKeyUp;
    // The lines do not wrap: Up stays on 0 and a third Down stays on 2. Enter (13) and Esc (27)
    // both finish and neither undoes a change.
    const Case cases[] = {
        {"Up on the first line", 0, {up}, 0, 0, 0, -1, false},
        {"Down on the last line", 0, {down, down, down}, 2, 0, 0, -1, false},
        {"Space toggles two-sided", 0, {' '}, 0, 1, 0, -1, false},
        {"Space twice", 0, {' ', ' '}, 0, 0, 0, -1, false},
        {"Space on the depth buffer", 0, {down, ' '}, 1, 0, 1, -1, false},
        {"no cameras: Space gives the fit view", 0, {down, down, ' '}, 2, 0, 0, -1, false, true},
        {"no cameras: and back to the user camera", 0, {down, down, ' ', ' '}, 2, 0, 0, -1, false},
        {"three cameras, then the fit view", 3, {down, down, ' ', ' ', ' ', ' '}, 2, 0, 0, -1, false, true},
        {"three cameras and back", 3, {down, down, ' ', ' ', ' ', ' ', ' '}, 2, 0, 0, -1, false},
        {"second camera", 3, {down, down, ' ', ' '}, 2, 0, 0, 1, false},
        {"letters and function keys only redraw", 3, {'a', 'P', 256 + 0x3B, 256 + 0x4D}, 0, 0, 0, -1, false},
        {"Enter keeps the settings", 0, {' ', down, ' ', 13}, 1, 1, 1, -1, true},
        {"Esc keeps them too", 0, {' ', 27}, 0, 1, 0, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetScene();
        reserveSceneTables();
        cameraCount = c.cameras;
        chosenSettings.twoSided = chosenSettings.zBuffer = 0;
        cameraIndex = -1;
        startFitted = false;
        int32_t line = 0;
        bool done = false;
        // Only the answer to the last key is kept, so `done` belongs to the key that ends the
        // case.
        for (int32_t key : c.keys) done = applyOverlayKey(line, key);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(chosenSettings.twoSided, c.twoSided);
        EXPECT_EQ(chosenSettings.zBuffer, c.zBuffer);
        EXPECT_EQ(cameraIndex, c.cameraIndex);
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(startFitted, c.fitted);
    }
    startFitted = false;
}

// The whole screen, with keys from standard input: the options start from their
// defaults, whatever they were, and the screen shows the lines as last drawn.
TEST(Overlay, RunsOnTheTextScreen)
{
    threeCameras();
    // All three start away from their defaults, so the results below hold only if the overlay
    // resets them first. One Space from a depth buffer left at 1 would end at 0, not 1.
    chosenSettings.twoSided = 1;
    chosenSettings.zBuffer = 1;
    cameraIndex = 2;

    // Down Space Down, Space seven times (past the longest name and the fit view,
    // round again to the short name, which must leave nothing of the longer
    // lines), Up Up Up Esc.
    const int saved = feedKeys("\x1b[B \x1b[B       \x1b[A\x1b[A\x1b[A\x1b");
    testing::internal::CaptureStdout();
    runOptionsOverlay();
    const std::string out = testing::internal::GetCapturedStdout();
    restoreStdin(saved);

    // The drawn lines do not go to standard output, which gets a single newline; they are read
    // back from the text screen's cells.
    EXPECT_EQ(out, "\n");
    EXPECT_EQ(chosenSettings.twoSided, 0);
    EXPECT_EQ(chosenSettings.zBuffer, 1);
    // Seven presses from the user camera: 0, 1, 2, fit, user, 0, 1.
    EXPECT_EQ(cameraIndex, 1);
    // Option line n stands on row 5 + n, from column 5.
    EXPECT_EQ(screenText(5, 5, 17), "Two Sided: OFF/on");
    EXPECT_EQ(screenText(5, 6, 15), "Zbuffer: ON/off");
    // The text is 29 characters, so 46 blanks fill the 75 columns read.
    EXPECT_EQ(screenText(5, 7, 75), "Camera: 3DS-Camera called Top" + std::string(46, ' '));
    // The help line is wiped when the screen closes.
    EXPECT_EQ(screenText(1, 24, 80), std::string(80, ' '));
    // No cell of the option rows may keep another attribute after closing, the row of the last
    // chosen line included. ASSERT stops at the first wrong cell.
    for (int row = 5; row <= 7; ++row)
        for (int column = 1; column <= 80; ++column)
            ASSERT_EQ(textCellAttribute(column, row), attributeNormal) << column << "," << row;
    cameraIndex = -1;
}

}  // namespace
