// The terminal as the PC's 80 x 25 colour text screen. Output is ANSI/VT100 on
// standard output when that is a terminal; when only standard input is one
// (`vorantix scene.3ds | tee log`) the screen is drawn on /dev/tty instead, and
// otherwise nowhere, so that a redirected standard output carries only the
// program's messages. A shadow of the
// 80 x 25 cells (character and attribute) lets an attribute run be redrawn
// without knowing who wrote the characters. Keys come from standard input: a
// terminal in non-canonical, no-echo mode, anything else read as plain bytes.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/local.h"
#include "platform/platform.h"

namespace {

struct TextCell {
    char character;
    uint8_t attribute;
};

TextCell cells[textRows][textColumns];
int cursorColumn;  // 0-based internally
int cursorRow;
uint8_t drawnAttribute = attributeNormal;  // the terminal's current colours

bool started;
bool ansiOutput;
int screenFd = -1;  // where the screen is drawn: standard output or /dev/tty
bool outputIsPipe;  // standard output is a pipe while the screen is on /dev/tty

// The messages sent into the pipe reach the terminal through its reader (tee):
// before the screen is drawn over them they are given up to a quarter of a
// second to be taken out of the pipe.
void letPipeDrain()
{
    int pending = 0;
    for (int i = 0; i < 125 && ioctl(STDOUT_FILENO, FIONREAD, &pending) == 0 && pending > 0; ++i) usleep(2000);
}
bool rawInput;
termios savedTermios;

// Writes the whole of `text` to standard output, after whatever stdio holds, so
// the screen and the program's printf messages keep their order.
void emit(const char* text, size_t length)
{
    std::fflush(stdout);
    if (outputIsPipe) letPipeDrain();
    while (length > 0) {
        const ssize_t n = write(screenFd, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

void emit(const char* text)
{
    emit(text, std::strlen(text));
}

void blankCells()
{
    for (auto& row : cells)
        for (TextCell& cell : row) cell = {' ', attributeNormal};
}

// The first use takes over the terminal: rows 1 to 25 become the scrolling
// region, so that a taller terminal scrolls exactly like the 25-row screen.
void startText()
{
    if (!started) {
        started = true;
        armExitHooks();
        blankCells();
        screenFd = -1;
        if (isatty(STDOUT_FILENO))
            screenFd = STDOUT_FILENO;
        else if (isatty(STDIN_FILENO))
            screenFd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
        struct stat info;
        outputIsPipe = screenFd > STDERR_FILENO && fstat(STDOUT_FILENO, &info) == 0 && S_ISFIFO(info.st_mode);
        ansiOutput = screenFd >= 0;
        if (ansiOutput) emit("\x1b[1;25r");
    }
    if (!rawInput && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &savedTermios) == 0) {
        termios raw = savedTermios;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // ISIG stays: Ctrl-C still signals
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) rawInput = true;
    }
}

}  // namespace

// Only write() and tcsetattr(): safe from a signal handler too.
void restoreTerminalFromSignal()
{
    if (ansiOutput) {
        static const char reset[] = "\x1b[0m\x1b"
                                    "7\x1b[r\x1b"
                                    "8";  // colours, region, cursor kept
        ssize_t ignored = write(screenFd, reset, sizeof reset - 1);
        (void)ignored;
    }
    if (rawInput) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
}

void restoreTerminal()
{
    if (!started) return;
    std::fflush(stdout);
    restoreTerminalFromSignal();
    if (screenFd > STDERR_FILENO) close(screenFd);
    screenFd = -1;
    outputIsPipe = false;
    ansiOutput = false;
    rawInput = false;
    drawnAttribute = attributeNormal;
    started = false;
}

// ---- Output -------------------------------------------------------------------------

namespace {

// The CGA colour numbers (blue = 1, red = 4) in ANSI order (red = 1, blue = 4).
const char ansiColour[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

// Appends the colour change to `attribute` to `out` (room for 16 bytes).
size_t colourSequence(uint8_t attribute, char* out)
{
    if (attribute == attributeNormal) {
        std::memcpy(out, "\x1b[0m", 4);
        return 4;
    }
    size_t n = 0;
    for (char c : {'\x1b', '[', '0', ';', '3'}) out[n++] = c;
    out[n++] = ansiColour[attribute & 7];
    out[n++] = ';';
    out[n++] = '4';
    out[n++] = ansiColour[(attribute >> 4) & 7];
    if (attribute & 8) {
        out[n++] = ';';
        out[n++] = '1';
    }
    out[n++] = 'm';
    return n;
}

void emitCursor(int column, int row)
{
    char sequence[16];
    const int n = std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", row + 1, column + 1);
    emit(sequence, static_cast<size_t>(n));
}

// Moves the shadow cursor to the start of the next row, scrolling on the last.
void shadowNewLine()
{
    cursorColumn = 0;
    if (cursorRow < textRows - 1) {
        ++cursorRow;
        return;
    }
    std::memmove(cells[0], cells[1], sizeof(TextCell) * textColumns * (textRows - 1));
    for (TextCell& cell : cells[textRows - 1]) cell = {' ', attributeNormal};
}

}  // namespace

void textSetMode3()
{
    startText();
    blankCells();
    cursorColumn = cursorRow = 0;
    drawnAttribute = attributeNormal;
    if (ansiOutput) emit("\x1b[0m\x1b[2J\x1b[H");
}

namespace {

int clampTo(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

}  // namespace

void textMoveCursor(int column, int row)
{
    startText();
    cursorColumn = clampTo(column, 1, textColumns) - 1;
    cursorRow = clampTo(row, 1, textRows) - 1;
    if (ansiOutput) emitCursor(cursorColumn, cursorRow);
}

void textWrite(const char* text)
{
    startText();
    char out[1024];
    size_t n = 0;
    for (const char* p = text; *p; ++p) {
        if (n > sizeof out - 24) {
            if (ansiOutput) emit(out, n);
            n = 0;
        }
        if (*p == '\n') {
            out[n++] = '\r';
            out[n++] = '\n';
            shadowNewLine();
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(*p);
        TextCell& cell = cells[cursorRow][cursorColumn];
        cell.character = (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
        if (cell.attribute != drawnAttribute) {
            n += colourSequence(cell.attribute, out + n);
            drawnAttribute = cell.attribute;
        }
        out[n++] = cell.character;
        if (++cursorColumn == textColumns) {
            // A full row wraps: said explicitly, so a wider terminal wraps here too.
            out[n++] = '\r';
            out[n++] = '\n';
            shadowNewLine();
        }
    }
    if (ansiOutput && n) emit(out, n);
}

void textSetAttribute(int column, int row, int count, uint8_t attribute)
{
    startText();
    if (row < 1 || row > textRows || column < 1 || column > textColumns) return;
    int index = (row - 1) * textColumns + (column - 1);
    const int end = count > textRows * textColumns - index ? textRows * textColumns : index + count;
    char out[textColumns * 2 + 64];
    while (index < end) {
        // One screen row at a time: position, colour, the row's cells of the run.
        const int r = index / textColumns;
        const int rowEnd = end < (r + 1) * textColumns ? end : (r + 1) * textColumns;
        if (ansiOutput) emitCursor(index % textColumns, r);
        size_t n = colourSequence(attribute, out);
        for (; index < rowEnd; ++index) {
            TextCell& cell = cells[r][index % textColumns];
            cell.attribute = attribute;
            out[n++] = cell.character;
        }
        if (ansiOutput) emit(out, n);
    }
    if (ansiOutput) {
        emit("\x1b[0m");
        emitCursor(cursorColumn, cursorRow);
    }
    drawnAttribute = attributeNormal;
}

char textCellCharacter(int column, int row)
{
    if (column < 1 || column > textColumns || row < 1 || row > textRows) return 0;
    if (!started) return ' ';
    return cells[row - 1][column - 1].character;
}

uint8_t textCellAttribute(int column, int row)
{
    if (column < 1 || column > textColumns || row < 1 || row > textRows) return 0;
    if (!started) return attributeNormal;
    return cells[row - 1][column - 1].attribute;
}

// ---- Input -----------------------------------------------------------------------------

namespace {

constexpr int endOfInput = -1;
constexpr int noByteYet = -2;
// How long the rest of an escape sequence may take before a lone Esc is assumed.
constexpr int escapeWaitMs = 50;

int pushedBack = -1;

// One byte of standard input, waiting at most `timeoutMs` (-1: for ever).
int readByte(int timeoutMs)
{
    if (pushedBack >= 0) {
        const int b = pushedBack;
        pushedBack = -1;
        return b;
    }
    for (;;) {
        pollfd input = {STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return noByteYet;
        unsigned char b;
        const ssize_t n = read(STDIN_FILENO, &b, 1);
        if (n < 0 && errno == EINTR) continue;
        return n == 1 ? b : endOfInput;
    }
}

// The key of an escape sequence's final byte, with its first number for "~" keys.
TextKey escapeFinalKey(int final, int number)
{
    switch (final) {
    case 'A': return {0, 0x48};  // Up
    case 'B': return {0, 0x50};  // Down
    case 'C': return {0, 0x4D};  // Right
    case 'D': return {0, 0x4B};  // Left
    case 'E': return {0, 0x4C};  // keypad 5
    case 'H': return {0, 0x47};  // Home
    case 'F': return {0, 0x4F};  // End
    case 'P': return {0, 0x3B};  // F1 to F4
    case 'Q': return {0, 0x3C};
    case 'R': return {0, 0x3D};
    case 'S': return {0, 0x3E};
    case '~': break;
    default: return {0, 0};
    }
    switch (number) {
    case 1:
    case 7: return {0, 0x47};
    case 2: return {0, 0x52};
    case 3: return {0, 0x53};
    case 4:
    case 8: return {0, 0x4F};
    case 5: return {0, 0x49};
    case 6: return {0, 0x51};
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return {0, static_cast<uint8_t>(0x3B + number - 11)};  // F1 to F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return {0, static_cast<uint8_t>(0x40 + number - 17)};  // F6 to F10
    case 23: return {0, 0x57};
    case 24: return {0, 0x58};
    default: return {0, 0};
    }
}

// The rest of "ESC [ parameters final" or "ESC O final". Only the first number
// counts; modifiers after ';' are passed over. An unknown or cut-off sequence is
// a key with neither character nor scan code.
TextKey escapeSequenceKey()
{
    int number = 0;
    bool firstNumber = true;
    for (int length = 0; length < 16; ++length) {
        const int b = readByte(escapeWaitMs);
        if (b < 0) return {0, 0};
        if (b >= 0x40 && b <= 0x7E) return escapeFinalKey(b, number);
        if (b == ';') firstNumber = false;
        if (firstNumber && b >= '0' && b <= '9' && number < 1000) number = number * 10 + (b - '0');
    }
    return {0, 0};
}

constexpr TextKey keyEnter = {13, 0x1C};
constexpr TextKey keyEscape = {27, 0x01};

}  // namespace

TextKey textReadKey()
{
    startText();
    std::fflush(stdout);
    const int b = readByte(-1);
    switch (b) {
    case endOfInput:
    case '\r':
    case '\n': return keyEnter;
    case 0x7F:
    case 0x08: return {8, 0x0E};
    case '\t': return {9, 0x0F};
    case 0x1B: break;
    default: return {static_cast<uint8_t>(b), scanCodeOfCharacter(static_cast<uint8_t>(b))};
    }
    const int next = readByte(escapeWaitMs);
    if (next == '[' || next == 'O') return escapeSequenceKey();
    if (next >= 0) pushedBack = next;  // Esc, then a key of its own
    return keyEscape;
}

namespace {

int pendingScanCode = -1;

}  // namespace

int textGetch()
{
    if (pendingScanCode >= 0) {
        const int code = pendingScanCode;
        pendingScanCode = -1;
        return code;
    }
    const TextKey key = textReadKey();
    if (key.charCode == 0) pendingScanCode = key.scanCode;
    return key.charCode;
}

// ---- Set-1 codes of the typewriter keys ---------------------------------------------

uint8_t scanCodeOfCharacter(uint8_t character)
{
    static const uint8_t letters[26] = {
        0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // a to m
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // n to z
    };
    if (character >= 'a' && character <= 'z') return letters[character - 'a'];
    if (character >= 'A' && character <= 'Z') return letters[character - 'A'];
    if (character >= '1' && character <= '9') return static_cast<uint8_t>(0x02 + character - '1');
    switch (character) {
    case '0': return 0x0B;
    case '-': return 0x0C;
    case '=': return 0x0D;
    case '[': return 0x1A;
    case ']': return 0x1B;
    case ';': return 0x27;
    case '\'': return 0x28;
    case '`': return 0x29;
    case '\\': return 0x2B;
    case ',': return 0x33;
    case '.': return 0x34;
    case '/': return 0x35;
    case ' ': return 0x39;
    default: return 0;
    }
}
