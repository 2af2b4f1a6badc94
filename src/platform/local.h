// What the platform layer's own files share and nobody above it sees: the exit
// and signal hooks, the quit request, each part's restore step, the spin-wait
// hint and the set-1 scan codes of the typewriter keys.
#pragma once
#include <atomic>
#include <cstdint>

// Registers the exit handler and the signal handlers once; every part of the layer
// calls it before it changes anything that must be undone.
void armExitHooks();

// Set by a window close, or by Ctrl-C while the keyboard hook is installed.
extern std::atomic<bool> quitRequested;

// Each part's share of platformRestore.
void closeDisplay();     // window and SDL
void stopTimer();        // timer hook and thread
void stopWorkers();      // the worker pool's threads
void restoreTerminal();  // colours, cursor and termios of the text screen
// The terminal's part again, restricted to what a signal handler may call.
void restoreTerminalFromSignal();

// One round of a spin-wait: the processor's hint that the thread is waiting
// (x86-64 `pause`, aarch64 `yield`), or, in the portable build and on other
// processors, only a compiler barrier, so that the loop reloads what it polls.
inline void spinPause()
{
#if defined(__x86_64__) && !defined(VORANTIX_SCALAR)
    __builtin_ia32_pause();
#elif defined(__aarch64__) && !defined(VORANTIX_SCALAR)
    asm volatile("yield" ::: "memory");
#else
    asm volatile("" ::: "memory");
#endif
}

// Set-1 make code of a typewriter key given by its unshifted ASCII character
// (letters in either case, digits and punctuation), or 0 when there is none.
uint8_t scanCodeOfCharacter(uint8_t character);

// The table of display modes every form of the window offers (modetable.cpp):
// fills `numbers` from the start (the caller pads the rest), and one mode's block.
struct DisplayModeInfo;
void listClassicModes(uint16_t numbers[]);
DisplayModeInfo classicModeInfo(uint16_t modeNumber);

// The overlay font (font.cpp): the 5 columns of a 5 x 7 glyph, bit 0 the top
// row; a character outside printable ASCII gives the glyph of '?'.
constexpr int glyphColumns = 5;
constexpr int glyphRows = 7;
const uint8_t* glyphOf(char character);

// The keyboard controller (common.cpp): a key event's scan code recorded as the
// last one (an Esc press latched) and passed to the keyboard hook; forgotten when the
// window closes.
void deliverScanCode(uint8_t code);
void forgetScanCodes();
