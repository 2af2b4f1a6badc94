// The platform layer in a web page: the same functions as on Linux, over what a page
// has. The window is the page's canvas (the mode's display memory is turned into RGBA
// and put on it when a frame is shown); keys come from the page's key events, already
// translated into PC set-1 scan codes by the page (web/page.js), and are delivered at
// the next poll; the timer runs no thread: the page calls platformWebAdvanceClock
// before each frame, and every tick whose time has come runs the timer hook then.
// The mouse's drags and notches are queued by the page as well and delivered at the
// same poll; the overlay line is an element over the
// canvas (web/page.js). There is one worker, the page's own thread. The text screen is
// the page's message line: what the menus would draw is kept in the shadow only. No
// program can be run.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/local.h"
#include "platform/platform.h"
#include "platform/program.h"
#include "platform/web/web.h"

std::atomic<bool> quitRequested{false};

void armExitHooks() {}
void closeDisplay() {}
void stopTimer() {}
void stopWorkers() {}
void restoreTerminal() {}
void restoreTerminalFromSignal() {}

void platformRestore()
{
    platformCloseWindow();
}

// ---- Display modes ------------------------------------------------------------------

void platformModeList(uint16_t numbers[modeListLength])
{
    for (int i = 0; i < modeListLength; ++i) numbers[i] = modeListEnd;
    listClassicModes(numbers);
}

DisplayModeInfo platformModeInfo(uint16_t modeNumber)
{
    return classicModeInfo(modeNumber);
}

const char* platformDisplayError()
{
    return "";
}

// ---- The canvas -----------------------------------------------------------------------

namespace {

uint8_t* displayMemory;  // the mode's layout, width x height (24 bits: bytesPerLine a row)
int displayWidth, displayHeight, displayBits, displayPitch;
bool displayFourByThree;  // a listed mode: shown on a 4:3 area, as the displays of its day showed it

}  // namespace

// Puts a frame of the mode's layout on the canvas: widened to 8 bits a channel as the
// program's screenshots are (a 5-bit v becomes v << 3 | v >> 2, a 6-bit green
// g << 2 | g >> 4), then handed to the page (web/page.js).
// clang-format off
EM_JS(void, webPutFrame, (const uint8_t* pixels, int width, int height, int bits, int pitch, int fourByThree), {
    const image = new ImageData(width, height);
    const d = image.data;
    function w5(v) { return (v << 3) | (v >> 2); }
    function w6(v) { return (v << 2) | (v >> 4); }
    for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
            const o = (y * width + x) * 4;
            if (bits == 15 || bits == 16) {
                const p = pixels + y * pitch + x * 2;
                const v = HEAPU8[p] | (HEAPU8[p + 1] << 8);
                if (bits == 15) {
                    d[o] = w5((v >> 10) & 31);
                    d[o + 1] = w5((v >> 5) & 31);
                } else {
                    d[o] = w5((v >> 11) & 31);
                    d[o + 1] = w6((v >> 5) & 63);
                }
                d[o + 2] = w5(v & 31);
            } else {
                const p = pixels + y * pitch + x * (bits == 24 ? 3 : 4);
                d[o] = HEAPU8[p + 2];
                d[o + 1] = HEAPU8[p + 1];
                d[o + 2] = HEAPU8[p];
            }
            d[o + 3] = 255;
        }
    }
    Module.vorantixPutFrame(image, fourByThree != 0);
});
// clang-format on

bool platformOpenWindow(int width, int height, int pixelBits, int bytesPerLine, bool fourByThree)
{
    platformCloseWindow();
    const int pitch = pixelBits == 24 ? bytesPerLine : width * (pixelBits == 32 ? 4 : 2);
    displayMemory = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(pitch) * height, 1));
    if (!displayMemory) return false;
    displayWidth = width;
    displayHeight = height;
    displayBits = pixelBits;
    displayPitch = pitch;
    displayFourByThree = fourByThree;
    return true;
}

uint8_t* platformBeginFrame()
{
    return displayMemory;
}

void platformShowFrame()
{
    if (displayMemory)
        webPutFrame(displayMemory, displayWidth, displayHeight, displayBits, displayPitch, displayFourByThree);
}

void platformCloseWindow()
{
    std::free(displayMemory);
    displayMemory = nullptr;
}

// ---- Keyboard and timer -------------------------------------------------------------

namespace {

KeyboardVector keyboardVector;
TimerVector timerVector;
double timerStartMs;     // page time when the timer hook was installed
int64_t ticksDelivered;  // ticks run since then
// Key events since the last poll, in order.
uint8_t pendingKeys[256];
int pendingKeyCount;

}  // namespace

KeyboardVector platformKeyboardVector()
{
    return keyboardVector;
}

void platformSetKeyboardVector(KeyboardVector vector)
{
    keyboardVector = vector;
}

TimerVector platformTimerVector()
{
    return timerVector;
}

void platformSetTimerVector(TimerVector vector)
{
    timerVector = vector;
    timerStartMs = emscripten_get_now();
    ticksDelivered = 0;
}

void platformWebAdvanceClock()
{
    if (!timerVector) return;
    const double elapsedNs = (emscripten_get_now() - timerStartMs) * 1e6;
    while (static_cast<double>(timerTickOffsetNs(ticksDelivered + 1)) <= elapsedNs) {
        ++ticksDelivered;
        timerVector();
    }
}

void platformWebKey(int scanCode)
{
    if (pendingKeyCount < static_cast<int>(sizeof pendingKeys))
        pendingKeys[pendingKeyCount++] = static_cast<uint8_t>(scanCode);
}

// ---- The mouse, dropped files and the overlay line ------------------------------------

namespace {

MouseVector mouseVector;
// The drags and notches since the last poll, one sum for each MouseKind.
constexpr int mouseKinds = 3;
int32_t mouseMoved[mouseKinds][2];
bool mouseAny[mouseKinds];
char overlayText[overlayTextCapacity + 1];

// Adds without overflow: a sum that would leave the 32-bit range stays at its end.
int32_t addClamped(int32_t a, int b)
{
    const int64_t sum = static_cast<int64_t>(a) + b;
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

void deliverMouse()
{
    for (int kind = 0; kind < mouseKinds; ++kind) {
        if (!mouseAny[kind]) continue;
        const MouseEvent event{static_cast<MouseKind>(kind), mouseMoved[kind][0], mouseMoved[kind][1]};
        mouseAny[kind] = false;
        mouseMoved[kind][0] = mouseMoved[kind][1] = 0;
        if (mouseVector) mouseVector(event);
    }
}

}  // namespace

// clang-format off
EM_JS(void, webShowOverlay, (const char* text), { Module.vorantixOverlay(UTF8ToString(text)); });
// clang-format on

MouseVector platformMouseVector()
{
    return mouseVector;
}

void platformSetMouseVector(MouseVector vector)
{
    mouseVector = vector;
}

void platformWebMouse(int kind, int dx, int dy)
{
    if (kind < 0 || kind >= mouseKinds) return;
    mouseMoved[kind][0] = addClamped(mouseMoved[kind][0], dx);
    mouseMoved[kind][1] = addClamped(mouseMoved[kind][1], dy);
    mouseAny[kind] = true;
}

// Files dropped on the page start a fresh module with them (web/page.js): none reach
// the one playing.
bool platformTakeDroppedFile(char*, size_t)
{
    return false;
}

void platformSetOverlayText(const char* text)
{
    char line[overlayTextCapacity + 1];
    int length = 0;
    for (; text && text[length] && length < overlayTextCapacity; ++length) {
        const unsigned char c = static_cast<unsigned char>(text[length]);
        line[length] = (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    }
    line[length] = 0;
    // The page is told only of a change: the line is set once a frame.
    if (std::strcmp(line, overlayText) == 0) return;
    std::memcpy(overlayText, line, static_cast<size_t>(length) + 1);
    webShowOverlay(overlayText);
}

// The page has neither a desktop size to tell nor a fullscreen of its own.
bool platformDesktopSize(int&, int&)
{
    return false;
}

void platformSetFullscreen(bool) {}

void platformPollKeyboard()
{
    for (int i = 0; i < pendingKeyCount; ++i) {
        const uint8_t code = pendingKeys[i];
        deliverScanCode(code);
    }
    pendingKeyCount = 0;
    deliverMouse();
}

uint32_t platformMilliseconds()
{
    return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
}

int64_t platformNanoseconds()
{
    return static_cast<int64_t>(emscripten_get_now() * 1e6);
}

void platformDrainInput() {}

// The page has no standard input to read keys from.
bool platformPipedQuitKey()
{
    return false;
}

// The page's files lie as an installed program's do: the program in /usr/bin, its data
// (the engine's reflection map, built into the module) in /usr/share/vorantix.
// The folder is made on first use, so that names through it resolve.
bool platformProgramFolder(char* folder, int size)
{
    mkdir("/usr", 0755);
    mkdir("/usr/bin", 0755);
    return std::snprintf(folder, static_cast<size_t>(size), "/usr/bin") < size;
}

// ---- Workers: the page's own thread alone ---------------------------------------------

int32_t platformCoreCount()
{
    return 1;
}

int32_t platformStartWorkers(int32_t)
{
    return 1;
}

int32_t platformStartedWorkers()
{
    return 1;
}

int32_t platformUseWorkers(int32_t)
{
    return 1;
}

int32_t platformWorkerCount()
{
    return 1;
}

void platformRunStages(const WorkerStage* stages, int32_t count)
{
    for (int32_t s = 0; s < count; ++s) {
        if (stages[s].begin) stages[s].begin();
        const int32_t items = stages[s].items ? *stages[s].items : 0;
        for (int32_t i = 0; i < items; ++i) stages[s].run(i);
    }
}

void platformRunItems(WorkerJob job, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) job(i);
}

uint64_t platformHandOuts()
{
    return 0;
}

// ---- The text screen: a shadow only ------------------------------------------------

namespace {

char cellCharacters[textRows][textColumns];
uint8_t cellAttributes[textRows][textColumns];
int cursorColumn, cursorRow;

void newLine()
{
    cursorColumn = 0;
    if (++cursorRow < textRows) return;
    cursorRow = textRows - 1;
    std::memmove(cellCharacters[0], cellCharacters[1], sizeof cellCharacters - sizeof cellCharacters[0]);
    std::memmove(cellAttributes[0], cellAttributes[1], sizeof cellAttributes - sizeof cellAttributes[0]);
    std::memset(cellCharacters[textRows - 1], ' ', textColumns);
    std::memset(cellAttributes[textRows - 1], attributeNormal, textColumns);
}

int clampTo(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

}  // namespace

void textSetMode3()
{
    std::memset(cellCharacters, ' ', sizeof cellCharacters);
    std::memset(cellAttributes, attributeNormal, sizeof cellAttributes);
    cursorColumn = cursorRow = 0;
}

void textMoveCursor(int column, int row)
{
    cursorColumn = clampTo(column, 1, textColumns) - 1;
    cursorRow = clampTo(row, 1, textRows) - 1;
}

void textWrite(const char* text)
{
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            newLine();
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(*p);
        cellCharacters[cursorRow][cursorColumn] = (c >= 32 && c < 127) ? *p : '?';
        if (++cursorColumn == textColumns) newLine();
    }
}

void textSetAttribute(int column, int row, int count, uint8_t attribute)
{
    int k = (clampTo(row, 1, textRows) - 1) * textColumns + clampTo(column, 1, textColumns) - 1;
    for (; count > 0 && k < textRows * textColumns; --count, ++k)
        cellAttributes[k / textColumns][k % textColumns] = attribute;
}

char textCellCharacter(int column, int row)
{
    return cellCharacters[clampTo(row, 1, textRows) - 1][clampTo(column, 1, textColumns) - 1];
}

uint8_t textCellAttribute(int column, int row)
{
    return cellAttributes[clampTo(row, 1, textRows) - 1][clampTo(column, 1, textColumns) - 1];
}

// The page has no text screen to type on: every read is Enter, which takes the
// first choice of a menu.
TextKey textReadKey()
{
    return {13, 0x1C};
}

int textGetch()
{
    return 13;
}

uint8_t scanCodeOfCharacter(uint8_t)
{
    return 0;
}

// ---- Programs: none in a page -----------------------------------------------------------

bool platformFindProgram(const char*, char* path, size_t size)
{
    if (size) path[0] = 0;
    return false;
}

bool platformProgramOnPath(const char*)
{
    return false;
}

bool platformStartProgram(const char* const*, ProgramPipe& child, char* error, size_t errorSize, int stallMilliseconds)
{
    child = {-1, -1, -1, stallMilliseconds, false};
    if (errorSize) std::snprintf(error, errorSize, "a web page runs no programs");
    return false;
}

bool platformWriteProgram(ProgramPipe&, const void*, size_t)
{
    return false;
}

int platformFinishProgram(ProgramPipe&, char* errorText, size_t errorSize)
{
    if (errorText && errorSize) errorText[0] = 0;
    return 1;
}

// ---- Reads of a mapped file: the page's files are in memory and cannot shrink ----------

bool platformGuardMappedRead(void (*read)(void* context), void* context)
{
    read(context);
    return true;
}
