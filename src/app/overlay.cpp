// The options overlay: three option lines, a help line and a highlight bar.
#include "app/overlay.h"

#include <cstdio>

#include "app/input.h"
#include "app/settings.h"
#include "platform/platform.h"
#include "render/target.h"
#include "scene/scene.h"

namespace {

constexpr int optionColumn = 5;
constexpr int firstOptionRow = 5;
constexpr int helpRow = 24;
constexpr int highlightLength = 46;
// Each line is drawn blank-padded to column 79, so that a shorter text leaves
// nothing of a longer one drawn before it.
constexpr int drawnLineLength = textColumns - optionColumn;
constexpr int32_t lastLine = 2;

}  // namespace

bool startFitted = false;

void formatOptionLine(int32_t line, char* out, size_t size)
{
    if (line == 0) {
        std::snprintf(out, size, "%s", chosenSettings.twoSided ? "Two Sided: ON/off" : "Two Sided: OFF/on");
    } else if (line == 1) {
        std::snprintf(out, size, "%s", chosenSettings.zBuffer ? "Zbuffer: ON/off" : "Zbuffer: OFF/on");
    } else if (startFitted) {
        std::snprintf(out, size, "Camera: fit to the scene");
    } else if (cameraIndex == -1 && cameraCount == 0) {
        std::snprintf(out, size, "Camera: The User Camera(No More 3DS Cameras)");
    } else if (cameraIndex < 0 || cameraIndex >= cameraCount) {
        std::snprintf(out, size, "Camera: The User Camera(%d More 3DS Cameras)", cameraCount);
    } else {
        // The 16 trailing blanks wipe most of a longer line written before: deliberate.
        std::snprintf(out, size, "Camera: 3DS-Camera called %.*s                ", cameraNameSize - 1,
                      cameras[cameraIndex].name);
    }
}

bool applyOverlayKey(int32_t& line, int32_t key)
{
    if (key == overlayKeyDown && line < lastLine) ++line;
    if (key == overlayKeyUp && line > 0) --line;
    if (key == ' ') {
        if (line == 0) chosenSettings.twoSided = !chosenSettings.twoSided;
        if (line == 1) chosenSettings.zBuffer = !chosenSettings.zBuffer;
        if (line == 2 && startFitted) {
            startFitted = false;  // round to the user camera
        } else if (line == 2) {
            // The cycle of the Space command during play, then the fit view.
            ++cameraIndex;
            if (cameraIndex == cameraCount || cameraCount == 0) {
                cameraIndex = -1;
                startFitted = true;
            }
        }
    }
    return key == 13 || key == 27;
}

namespace {

void highlightLine(int32_t line, uint8_t attribute)
{
    textSetAttribute(optionColumn, firstOptionRow + line, highlightLength, attribute);
}

}  // namespace

void runOptionsOverlay()
{
    textSetMode3();
    textMoveCursor(optionColumn, firstOptionRow);
    chosenSettings.twoSided = 0;
    chosenSettings.zBuffer = 0;
    cameraIndex = -1;
    startFitted = false;
    int32_t line = 0;
    textMoveCursor(1, helpRow);
    textWrite("Use The Cursor keys, Space, Enter/Escape!");
    for (;;) {
        for (int32_t i = 0; i <= lastLine; ++i) {
            char text[128];
            formatOptionLine(i, text, sizeof text);
            char padded[drawnLineLength + 1];
            std::snprintf(padded, sizeof padded, "%-*.*s", drawnLineLength, drawnLineLength, text);
            textMoveCursor(optionColumn, firstOptionRow + i);
            textWrite(padded);
        }
        highlightLine(line, attributeHighlight);
        int32_t key = textGetch();
        if (key == 0) key = 256 + textGetch();
        highlightLine(line, attributeNormal);
        if (applyOverlayKey(line, key)) break;
    }
    // The help line goes, so the load messages that follow scroll past a clean row;
    // the three option lines stay as set.
    textMoveCursor(1, helpRow);
    textWrite("                                         ");
    textMoveCursor(optionColumn + drawnLineLength, firstOptionRow + lastLine);
    std::printf("\n");
}
