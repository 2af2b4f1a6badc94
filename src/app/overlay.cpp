// The options overlay: three option lines, a help line and a highlight bar.
#include "app/overlay.h"

#include <cstdio>

#include "app/input.h"
#include "platform/platform.h"
#include "render/target.h"
#include "scene/scene.h"

constexpr int optionColumn = 5;
constexpr int firstOptionRow = 5;
constexpr int helpRow = 24;
constexpr int highlightLength = 46;
constexpr int32_t lastLine = 2;

void formatOptionLine(int32_t line, char* out, size_t size)
{
    if (line == 0) {
        std::snprintf(out, size, "%s", twoSided ? "Two Sided: ON/off" : "Two Sided: OFF/on");
    } else if (line == 1) {
        std::snprintf(out, size, "%s", zBuffer ? "Zbuffer: ON/off" : "Zbuffer: OFF/on");
    } else if (cameraIndex == -1 && cameraCount == 0) {
        std::snprintf(out, size, "Camera: The User Camera(No More 3DS Cameras)");
    } else if (cameraIndex < 0 || cameraIndex >= cameraCount) {
        std::snprintf(out, size, "Camera: The User Camera(%d More 3DS Cameras)", cameraCount);
    } else {
        // The 16 trailing blanks wipe most of a longer line written before: deliberate.
        std::snprintf(out, size, "Camera: 3DS-Camera called %.*s                ",
                      cameraNameSize - 1, cameras[cameraIndex].name);
    }
}

bool applyOverlayKey(int32_t& line, int32_t key)
{
    if (key == overlayKeyDown && line < lastLine) ++line;
    if (key == overlayKeyUp && line > 0) --line;
    if (key == ' ') {
        if (line == 0) twoSided = !twoSided;
        if (line == 1) zBuffer = !zBuffer;
        if (line == 2) {
            // The same cycle as the Space command during play.
            ++cameraIndex;
            if (cameraIndex == cameraCount || cameraCount == 0) cameraIndex = -1;
        }
    }
    return key == 13 || key == 27;
}

static void highlightLine(int32_t line, uint8_t attribute)
{
    textSetAttribute(optionColumn, firstOptionRow + line, highlightLength, attribute);
}

void runOptionsOverlay()
{
    textSetMode3();
    textMoveCursor(optionColumn, firstOptionRow);
    twoSided = 0;
    zBuffer = 0;
    cameraIndex = -1;
    int32_t line = 0;
    textMoveCursor(1, helpRow);
    textWrite("Use The Cursor keys, Space, Enter/Escape!");
    for (;;) {
        for (int32_t i = 0; i <= lastLine; ++i) {
            char text[128];
            formatOptionLine(i, text, sizeof text);
            textMoveCursor(optionColumn, firstOptionRow + i);
            textWrite(text);
        }
        highlightLine(line, attributeHighlight);
        int32_t key = textGetch();
        if (key == 0) key = 256 + textGetch();
        highlightLine(line, attributeNormal);
        if (applyOverlayKey(line, key)) break;
    }
    std::printf("\n");
}
