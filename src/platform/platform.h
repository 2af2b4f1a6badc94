// The platform layer: the only code that knows SDL, the terminal, signals and
// threads. It stands in for the PC's display BIOS, keyboard controller, timer tick
// and colour text screen; everything above it calls these plain functions, so the
// engine also runs headless (tests, benchmarks, the offline renderer).
#pragma once
#include <cstddef>
#include <cstdint>

// Undoes whatever the layer has set up so far: closes the window, removes the
// keyboard and timer hooks (the timer thread is stopped), stops the worker
// threads and returns the terminal to the state it had at start. Safe to call
// at any time, any number of times (not from a worker's job).
void platformRestore();

// ---- The program itself ---------------------------------------------------------

// The folder holding the running program's file (the link /proc/self/exe leads
// to), without a trailing slash. False when it cannot be told or does not fit.
bool platformProgramFolder(char* folder, int size);

// ---- Display modes: what a VESA BIOS reports about its modes -----------------

constexpr int modeListLength = 256;
constexpr uint16_t modeListEnd = 0xFFFF;

// The fields of one mode's information block that the mode menu reads.
struct DisplayModeInfo {
    uint16_t bytesPerLine;
    uint16_t width;
    uint16_t height;
    uint8_t bitsPerPixel;
    uint8_t greenMaskSize;
    uint8_t reservedMaskSize;
};

// Copies the display's mode numbers into `numbers`, ended by modeListEnd and padded
// with it. The display is a table of classic sizes (320x200 to 1280x1024) in each of
// the 15-, 16-, 24- and 32-bit layouts. When no display can be opened (no X server)
// the list is empty and platformDisplayError says why.
void platformModeList(uint16_t numbers[modeListLength]);
// The information block of `modeNumber`; all zero for a number the display lacks.
DisplayModeInfo platformModeInfo(uint16_t modeNumber);
// True when the display's table has a mode of width x height (in any layout);
// answered from the table alone, without opening the display.
bool platformOffersSize(int width, int height);
// Why the display is unusable, or "" while it is fine.
const char* platformDisplayError();

// ---- The window: the graphics mode -------------------------------------------

// Opens a resizable window of width x height showing a streaming texture in the
// layout of `pixelBits` (15 XRGB1555, 16 RGB565, 24 bytes B G R with bytesPerLine
// per row, 32 XRGB8888). With `fourByThree` the picture fills a 4:3 area of
// width x width*3/4, as a mode made for 4:3 screens showed on them (a 320x200
// picture is stretched to 320x240); otherwise its pixels stay square. Returns
// false, with platformDisplayError set, on failure.
bool platformOpenWindow(int width, int height, int pixelBits, int bytesPerLine, bool fourByThree);
// The texture's memory for this frame, laid out as the mode's display memory:
// 15, 16 and 32 bits width x height pixels without padding, 24 bits bytesPerLine
// per row. 4-byte aligned. Null while no window is open.
uint8_t* platformBeginFrame();
// Shows the frame written since platformBeginFrame on its area (see
// platformOpenWindow), scaled by a whole factor with the area's aspect kept. Never waits for the vertical retrace.
void platformShowFrame();
// Closes the window (back to the text screen). Nothing happens without one.
void platformCloseWindow();

// ---- Keyboard and timer hooks: the two interrupt vectors ---------------------

using KeyboardVector = void (*)(uint8_t scanCode);
using TimerVector = void (*)();

// The installed hooks; null means none (the state before start-up installs its own).
KeyboardVector platformKeyboardVector();
void platformSetKeyboardVector(KeyboardVector vector);
TimerVector platformTimerVector();
// A non-null hook runs on the timer thread 1193182/65536 times a second (about
// 18.2065 Hz), scheduled against absolute times so that no drift builds up; null
// stops the thread.
void platformSetTimerVector(TimerVector vector);
// Offset of timer tick k (k >= 1) from the moment the hook was installed, in ns.
int64_t timerTickOffsetNs(int64_t tick);

// Delivers the window's pending events: each key event is translated into a PC
// set-1 scan code (the make code on a press and on every repeat, make | 0x80 on a
// release; the grey cursor and editing keys give the keypad codes), recorded as the
// most recent scan code and passed to the keyboard hook. F11 and Alt+Enter toggle
// desktop fullscreen instead; the mouse goes to the mouse hook; a file dropped on
// the window is kept for platformTakeDroppedFile. Closing the window asks the
// program to quit. Runs on the frame loop's thread, and so do both hooks.
void platformPollKeyboard();
// The scan code of the most recent key event, as the keyboard controller's data
// port holds it (0 before any).
uint8_t platformLastScanCode();
// True when an Esc press (make code 0x01) was delivered since the previous call;
// the call forgets it. A press and release within one poll is still seen here.
bool platformTakeEscapePress();
// True once the window was closed or Ctrl-C arrived while the keyboard hook was
// installed (without the hook Ctrl-C ends the program at once).
bool platformQuitRequested();

// ---- Reads of a mapped file ------------------------------------------------------

// Runs `read(context)` on this thread with a guard against the file mapped under it
// shrinking: touching a page that the file no longer holds (a bus error) ends `read`
// there, and the call returns false; true when `read` returned. What `read` was
// doing is abandoned where it was, so it must hold no lock and leave nothing that the
// caller needs except through `context`; the caller ends the program or drops what
// `read` built. Not nested.
bool platformGuardMappedRead(void (*read)(void* context), void* context);

// ---- The mouse and dropped files ------------------------------------------------

// What the mouse did since the previous event: a drag with the left button
// (mouseOrbit) or with the right or middle one (mousePan) by dx, dy pixels of the
// frame (x to the right, y down), or dy notches of the wheel (mouseWheel,
// positive away from the user).
enum MouseKind : int32_t { mouseOrbit, mousePan, mouseWheel };
struct MouseEvent {
    MouseKind kind;
    int32_t dx, dy;
};
using MouseVector = void (*)(const MouseEvent& event);
// The installed mouse hook; null (the start value) drops the mouse's events.
MouseVector platformMouseVector();
void platformSetMouseVector(MouseVector vector);
// The path of the file last dropped on the window since the previous call, into
// `path` (true), or false when none was dropped. A path longer than `size` - 1 is
// dropped whole rather than cut.
bool platformTakeDroppedFile(char* path, size_t size);

// ---- The window's extras -------------------------------------------------------

// The desktop's size in pixels, false when it is unknown (no display).
bool platformDesktopSize(int& width, int& height);
// Desktop fullscreen on or off for the open window.
void platformSetFullscreen(bool on);
// One line of text drawn over the top left of every shown frame, in the window's
// own pixels (not part of the frame, so never in a screenshot); null or "" shows
// none. Printable ASCII, others as '?'; at most overlayTextCapacity characters.
constexpr int overlayTextCapacity = 160;
void platformSetOverlayText(const char* text);

// ---- Clock and input buffer ----------------------------------------------------

// Milliseconds of a monotonic clock (wraps after 49 days, like the DOS clock).
uint32_t platformMilliseconds();
// Nanoseconds of the same clock, for timing the frames.
int64_t platformNanoseconds();
// Discards keys waiting on standard input, without waiting for more.
void platformDrainInput();
// While standard input is not a terminal (keys piped in): true when an Esc or `q`
// byte has arrived since the previous call; every other byte waiting is read and
// dropped. Never waits; once the input has ended, or on a terminal, always false.
bool platformPipedQuitKey();

// ---- Worker threads ------------------------------------------------------------

// The processor cores this process may run on (at least 1).
int32_t platformCoreCount();

// A job is a number of items, each run once by whichever worker takes it
// first; items of one job may run at the same time, in any order.
using WorkerJob = void (*)(int32_t item);
constexpr int32_t maxWorkers = 64;
constexpr int32_t maxJobItems = 65535;

// Starts the pool with `count` workers (clamped to 1 .. maxWorkers): count - 1
// threads besides the caller, each ready for work when this returns, and all
// of them in use. Meant for start-up: a pool of another size is stopped first;
// 1 means no threads at all. Returns the worker count.
int32_t platformStartWorkers(int32_t count);
// The threads started, the caller among them (1 while none were).
int32_t platformStartedWorkers();
// Takes `count` of the started threads (clamped to 1 .. started, the caller
// among them) for the items handed out from now on; the others sleep until
// they are taken on again. With 1 the items run in order on the caller.
// Returns the threads in use. Cheap when the count stays the same.
int32_t platformUseWorkers(int32_t count);
// The threads in use: the workers the items of the next hand-out go to.
int32_t platformWorkerCount();
// Runs items 0 .. count - 1 (at most maxJobItems) of `job` on the workers, the
// calling thread among them, and returns when all are done. Starts no thread
// and allocates nothing; with one worker the items run in order on the caller.
void platformRunItems(WorkerJob job, int32_t count);

// One stage of a hand-out: the items 0 .. *items - 1 of `run` (none when
// `items` is null). The count is read when the stage begins, after every item
// of the stages before it has finished, so an earlier stage may set it; so may
// `begin`, when there is one: it runs first, on the one thread that begins the
// stage, and sees everything the stages before it wrote (a stage without items
// still has its `begin` run).
struct WorkerStage {
    WorkerJob run;
    const int32_t* items;
    void (*begin)() = nullptr;
    const char* name = nullptr;  // what the timeline calls it
};
constexpr int32_t maxStages = 255;  // stages of one hand-out
// Runs `count` stages (at most maxStages) in order on the workers, the calling thread among them:
// every item of a stage finishes before any item of the next begins, and the
// next is begun by the thread that finished the last, without waking the
// caller. A stage of one item is a step for one thread, whichever takes it.
// Returns when the last stage is done; starts no thread and allocates nothing;
// with one worker every item runs in order on the caller.
void platformRunStages(const WorkerStage* stages, int32_t count);
// The hand-outs to other threads so far (platformRunItems and platformRunStages
// calls with more than one worker in use): what starting the workers costs is
// paid once each.
uint64_t platformHandOuts();

// The workers' timeline, for measuring where a frame's time goes: while it is
// on, every item run (on the workers or, with one in use, on the caller),
// every stage's begin and every hand-out as the caller sees it is recorded with
// its begin and end (platformNanoseconds) into the caller's fixed array, until
// it is full; nothing is allocated. Off, the pool reads no clock. Native pool
// only: the web page's form has no timeline.
struct TimelineEntry {
    int64_t begin, end;
    uint64_t handOut;  // platformHandOuts() while it ran (unchanged on one thread)
    int32_t stage;     // in its hand-out; -1 the whole hand-out, on the caller
    int32_t item;      // -1 the stage's begin
    int32_t worker;    // 0 the caller, then the pool's threads
    const char* name;  // the stage's name, when it has one
};
// Starts recording into entries[0 .. capacity - 1] (null stops), from the
// next hand-out on; between hand-outs only.
void platformRecordTimeline(TimelineEntry* entries, int32_t capacity);
// The entries recorded since the last start, at most its capacity.
int32_t platformTimelineLength();

// ---- The 80 x 25 colour text screen (the terminal) ----------------------------

constexpr int textColumns = 80;
constexpr int textRows = 25;
constexpr uint8_t attributeNormal = 0x07;     // light grey on black
constexpr uint8_t attributeHighlight = 0x30;  // black on cyan

// Text mode 3: clears the screen, cursor to column 1, row 1, every cell attribute 7.
void textSetMode3();
// Columns and rows count from 1; positions off the screen are clamped onto it.
void textMoveCursor(int column, int row);
// Writes at the cursor and moves it on: "\n" goes to column 1 of the next row,
// scrolling on the last row, and a full row wraps. Written cells keep their
// attribute. Bytes that are not printable ASCII show as '?'.
void textWrite(const char* text);
// Sets the attribute of `count` cells from (column, row) on, running on into the
// following rows, without changing their characters; cells past the screen's
// end are left alone. The cursor does not move.
void textSetAttribute(int column, int row, int count, uint8_t attribute);
// The shadow of the screen, as the program last drew it.
char textCellCharacter(int column, int row);
uint8_t textCellAttribute(int column, int row);

// One key as the BIOS keyboard service gives it: the character code, 0 for a key
// without one (cursor and function keys), and the set-1 scan code.
struct TextKey {
    uint8_t charCode;
    uint8_t scanCode;
};
// Waits for a key on standard input, without echo. A terminal is read in raw mode
// and its escape sequences become the cursor, editing and function keys; any other
// input is read as bytes. The end of input counts as Enter.
TextKey textReadKey();
// The same key as a console read without echo gives it: an extended key comes as
// 0, and the next call returns its scan code.
int textGetch();
