// The display through SDL2: the table of modes it offers in place of a VESA BIOS,
// the window with its streaming texture, and the window's key events translated
// into PC set-1 scan codes.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/local.h"
#include "platform/platform.h"

// ---- The modes -------------------------------------------------------------------

namespace {

bool videoTried;
bool videoReady;
char displayError[256];

// Connects to the display once; afterwards only reports how that went.
bool startVideo()
{
    if (videoTried) return videoReady;
    videoTried = true;
    armExitHooks();
    // The layer has its own SIGINT and SIGTERM handling.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Outside a Wayland session only X11 is worth trying (the others print their
    // own complaints); SDL_VIDEODRIVER still overrides the choice.
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::snprintf(displayError, sizeof displayError, "%s", SDL_GetError());
        if (!displayError[0]) std::snprintf(displayError, sizeof displayError, "no video device");
        return false;
    }
    // Without a display SDL falls back to drivers that draw nowhere; a window
    // nobody sees cannot take the keys that steer and end the program.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) {
        std::snprintf(displayError, sizeof displayError, "no X11 or Wayland display found");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    videoReady = true;
    displayError[0] = 0;
    return true;
}

}  // namespace

void platformModeList(uint16_t numbers[modeListLength])
{
    for (int i = 0; i < modeListLength; ++i) numbers[i] = modeListEnd;
    if (!startVideo()) return;
    listClassicModes(numbers);
}

DisplayModeInfo platformModeInfo(uint16_t modeNumber)
{
    return classicModeInfo(modeNumber);
}

const char* platformDisplayError()
{
    return displayError;
}

// ---- The window ----------------------------------------------------------------------

namespace {

SDL_Window* window;
SDL_Renderer* renderer;
SDL_Texture* texture;
int framePitch;          // bytes per row of the mode's display memory
uint8_t* stagingMemory;  // only when the texture's own pitch differs from framePitch

// The overlay line: its text, a texture of one line of glyph cells made with the
// window, and the pixels the text was last drawn into (redrawn only when it changes).
constexpr int cellWidth = glyphColumns + 1;
constexpr int cellHeight = glyphRows + 2;
constexpr int overlayWidth = overlayTextCapacity * cellWidth + 2;
constexpr int overlayHeight = cellHeight + 1;
SDL_Texture* overlayTexture;
char overlayText[overlayTextCapacity + 1];
int overlayLength;
bool overlayDrawn;  // the texture holds overlayText
uint32_t overlayPixels[overlayHeight][overlayWidth];

uint32_t textureFormat(int pixelBits)
{
    switch (pixelBits) {
    case 15: return SDL_PIXELFORMAT_RGB555;
    case 16: return SDL_PIXELFORMAT_RGB565;
    case 24: return SDL_PIXELFORMAT_BGR24;
    default: return SDL_PIXELFORMAT_RGB888;
    }
}

bool failWindow(const char* what)
{
    std::snprintf(displayError, sizeof displayError, "%s: %s", what, SDL_GetError());
    platformCloseWindow();
    return false;
}

}  // namespace

bool platformOpenWindow(int width, int height, int pixelBits, int bytesPerLine, bool fourByThree)
{
    if (!startVideo()) return false;
    platformCloseWindow();
    window = SDL_CreateWindow("vorantix", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                              SDL_WINDOW_RESIZABLE);
    if (!window) return failWindow("cannot open the window");
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) return failWindow("cannot draw into the window");
    // The texture is copied onto the whole logical area, so a mode made for a 4:3
    // screen is stretched onto one, letterboxed in any window.
    SDL_RenderSetLogicalSize(renderer, width, fourByThree ? width * 3 / 4 : height);
    SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
    texture = SDL_CreateTexture(renderer, textureFormat(pixelBits), SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture) return failWindow("cannot make the frame texture");

    framePitch = pixelBits == 24 ? bytesPerLine : width * (pixelBits == 32 ? 4 : 2);
    void* pixels;
    int pitch;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return failWindow("cannot write the frame texture");
    SDL_UnlockTexture(texture);
    if (pitch != framePitch) {
        stagingMemory =
            static_cast<uint8_t*>(std::malloc(static_cast<size_t>(framePitch) * static_cast<size_t>(height)));
        if (!stagingMemory) return failWindow("no memory for the frame");
    }
    overlayTexture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, overlayWidth, overlayHeight);
    if (!overlayTexture) return failWindow("cannot make the overlay texture");
    SDL_SetTextureBlendMode(overlayTexture, SDL_BLENDMODE_BLEND);
    overlayDrawn = false;
    SDL_RaiseWindow(window);
    return true;
}

void platformSetOverlayText(const char* text)
{
    int length = 0;
    if (text)
        while (length < overlayTextCapacity && text[length]) ++length;
    if (length == overlayLength && std::memcmp(overlayText, text ? text : "", static_cast<size_t>(length)) == 0) return;
    if (length) std::memcpy(overlayText, text, static_cast<size_t>(length));
    overlayText[length] = 0;
    overlayLength = length;
    overlayDrawn = false;
}

namespace {

// White glyphs on a dark, partly transparent band as wide as the text.
void drawOverlayPixels()
{
    const uint32_t band = 0xC0000000u, ink = 0xFFFFFFFFu;
    const int width = overlayLength * cellWidth + 2;
    for (int y = 0; y < overlayHeight; ++y)
        for (int x = 0; x < width; ++x) overlayPixels[y][x] = band;
    for (int i = 0; i < overlayLength; ++i) {
        const uint8_t* glyph = glyphOf(overlayText[i]);
        for (int column = 0; column < glyphColumns; ++column)
            for (int row = 0; row < glyphRows; ++row)
                if (glyph[column] >> row & 1) overlayPixels[row + 2][1 + i * cellWidth + column] = ink;
    }
    const SDL_Rect area = {0, 0, width, overlayHeight};
    SDL_UpdateTexture(overlayTexture, &area, overlayPixels, sizeof overlayPixels[0]);
    overlayDrawn = true;
}

// The line at the window's top left in the window's own pixels, doubled on a
// window of 1280 pixels or wider; the frame's logical size is set aside for it
// and put back.
void showOverlay()
{
    if (!overlayTexture || overlayLength == 0) return;
    if (!overlayDrawn) drawOverlayPixels();
    int logicalWidth, logicalHeight, outputWidth, outputHeight;
    SDL_RenderGetLogicalSize(renderer, &logicalWidth, &logicalHeight);
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    if (SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight) != 0) outputWidth = 0;
    const int scale = outputWidth >= 1280 ? 2 : 1;
    const SDL_Rect source = {0, 0, overlayLength * cellWidth + 2, overlayHeight};
    const SDL_Rect target = {4 * scale, 4 * scale, source.w * scale, source.h * scale};
    SDL_RenderCopy(renderer, overlayTexture, &source, &target);
    if (logicalWidth > 0 && logicalHeight > 0) SDL_RenderSetLogicalSize(renderer, logicalWidth, logicalHeight);
}

}  // namespace

uint8_t* platformBeginFrame()
{
    if (!texture) return nullptr;
    if (stagingMemory) return stagingMemory;
    void* pixels;
    int pitch;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return nullptr;
    return static_cast<uint8_t*>(pixels);
}

void platformShowFrame()
{
    if (!texture) return;
    if (stagingMemory)
        SDL_UpdateTexture(texture, nullptr, stagingMemory, framePitch);
    else
        SDL_UnlockTexture(texture);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    showOverlay();
    SDL_RenderPresent(renderer);
}

void platformCloseWindow()
{
    if (overlayTexture) SDL_DestroyTexture(overlayTexture);
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    std::free(stagingMemory);
    overlayTexture = nullptr;
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    stagingMemory = nullptr;
}

void closeDisplay()
{
    platformCloseWindow();
    if (videoReady) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoReady = false;
    videoTried = false;
    forgetScanCodes();
}

// ---- Key events ------------------------------------------------------------------------

namespace {

// Set-1 make code of a key by its position. The grey cursor and editing keys and
// the grey Enter and "/" give the keypad codes: an enhanced keyboard sends those
// after an 0xE0 prefix, which matches nothing and is left out here.
uint8_t setOneCode(SDL_Scancode key)
{
    if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z)
        return scanCodeOfCharacter(static_cast<uint8_t>('a' + (key - SDL_SCANCODE_A)));
    if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_0)
        return static_cast<uint8_t>(0x02 + (key - SDL_SCANCODE_1));  // 1..9, 0: 0x02..0x0B
    if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10) return static_cast<uint8_t>(0x3B + (key - SDL_SCANCODE_F1));
    switch (key) {
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 0x1C;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return 0x1D;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH: return 0x2B;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH:
    case SDL_SCANCODE_KP_DIVIDE: return 0x35;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_KP_MULTIPLY:
    case SDL_SCANCODE_PRINTSCREEN: return 0x37;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return 0x38;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_CAPSLOCK: return 0x3A;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x45;
    case SDL_SCANCODE_SCROLLLOCK: return 0x46;
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_KP_7: return 0x47;
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_KP_8: return 0x48;
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_KP_9: return 0x49;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_KP_4: return 0x4B;
    case SDL_SCANCODE_KP_5: return 0x4C;
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_KP_6: return 0x4D;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_KP_1: return 0x4F;
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_KP_2: return 0x50;
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_KP_3: return 0x51;
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_KP_0: return 0x52;
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_KP_PERIOD: return 0x53;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
    case SDL_SCANCODE_F11: return 0x57;
    case SDL_SCANCODE_F12: return 0x58;
    default: return 0;
    }
}

// ---- Fullscreen and the mouse -------------------------------------------------------------

// F11 and Alt+Enter toggle the desktop fullscreen; the logical size and the whole
// scale factors set with the window stay, so the picture keeps its whole-number scale.
bool togglesFullscreen(const SDL_KeyboardEvent& key)
{
    return key.keysym.scancode == SDL_SCANCODE_F11 ||
           ((key.keysym.scancode == SDL_SCANCODE_RETURN || key.keysym.scancode == SDL_SCANCODE_KP_ENTER) &&
            (key.keysym.mod & KMOD_ALT));
}

void toggleFullscreen()
{
    if (!window) return;
    platformSetFullscreen((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) == 0);
}

}  // namespace

void platformSetFullscreen(bool on)
{
    if (window) SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool platformDesktopSize(int& width, int& height)
{
    SDL_DisplayMode mode;
    if (!startVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) return false;
    width = mode.w;
    height = mode.h;
    return true;
}

namespace {

// The mouse goes to its own hook as drags, presses and wheel notches; what they
// do to the view is the program's business.
MouseVector mouseVector;
char droppedPath[4096];
bool fileDropped;

}  // namespace

MouseVector platformMouseVector()
{
    return mouseVector;
}

void platformSetMouseVector(MouseVector vector)
{
    mouseVector = vector;
}

namespace {

void mouseEvent(const SDL_Event& event)
{
    if (!mouseVector) return;
    if (event.type == SDL_MOUSEMOTION && (event.motion.state & SDL_BUTTON_LMASK))
        mouseVector({mouseOrbit, event.motion.xrel, event.motion.yrel});
    else if (event.type == SDL_MOUSEMOTION && (event.motion.state & (SDL_BUTTON_RMASK | SDL_BUTTON_MMASK)))
        mouseVector({mousePan, event.motion.xrel, event.motion.yrel});
    if (event.type == SDL_MOUSEWHEEL) {
        int notches = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        if (notches) mouseVector({mouseWheel, 0, notches});
    }
}

void dropEvent(SDL_Event& event)
{
    const size_t length = event.drop.file ? std::strlen(event.drop.file) : 0;
    if (length > 0 && length < sizeof droppedPath) {
        std::memcpy(droppedPath, event.drop.file, length + 1);
        fileDropped = true;
    }
    SDL_free(event.drop.file);
}

}  // namespace

bool platformTakeDroppedFile(char* path, size_t size)
{
    if (!fileDropped) return false;
    fileDropped = false;
    const size_t length = std::strlen(droppedPath);
    if (length + 1 > size) return false;
    std::memcpy(path, droppedPath, length + 1);
    return true;
}

void platformPollKeyboard()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            quitRequested.store(true);
            continue;
        }
        if (event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEWHEEL) {
            mouseEvent(event);
            continue;
        }
        if (event.type == SDL_DROPFILE) {
            dropEvent(event);
            continue;
        }
        if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) continue;
        if (togglesFullscreen(event.key)) {
            if (event.type == SDL_KEYDOWN && !event.key.repeat) toggleFullscreen();
            continue;
        }
        uint8_t code = setOneCode(event.key.keysym.scancode);
        if (!code) continue;
        if (event.type == SDL_KEYUP) code |= 0x80;
        deliverScanCode(code);
    }
}
