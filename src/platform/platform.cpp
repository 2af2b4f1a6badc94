// The platform layer's life cycle: the exit and signal hooks, the keyboard and
// timer hooks with the timer thread, the millisecond clock and the input drain.
#include "platform/platform.h"

#include <poll.h>
#include <setjmp.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/local.h"

std::atomic<bool> quitRequested;

namespace {

std::atomic<KeyboardVector> keyboardVector;
std::atomic<TimerVector> timerVector;

// ---- Exit and signal hooks ----------------------------------------------------

// Ctrl-C while the frame loop runs (its keyboard hook is installed) ends the loop
// like Esc, so the statistics still appear; a second Ctrl-C, or any of these
// signals at another time, restores the terminal and ends the program.
void onSignal(int sig)
{
    if (sig == SIGINT && keyboardVector.load() && !quitRequested.load()) {
        quitRequested.store(true);
        return;
    }
    restoreTerminalFromSignal();
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

void armExitHooks()
{
    static bool armed = false;
    if (armed) return;
    armed = true;
    std::atexit(platformRestore);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &action, nullptr);
}

// ---- Reads of a mapped file -----------------------------------------------------

namespace {

// Where a bus error during a guarded read returns to, on the thread that reads.
thread_local sigjmp_buf* busErrorReturn;

void onBusError(int)
{
    if (busErrorReturn) siglongjmp(*busErrorReturn, 1);
    // Not inside a guarded read: the fault is the program's own.
    signal(SIGBUS, SIG_DFL);
    raise(SIGBUS);
}

}  // namespace

bool platformGuardMappedRead(void (*read)(void* context), void* context)
{
    struct sigaction action = {}, previous = {};
    action.sa_handler = onBusError;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER;
    sigaction(SIGBUS, &action, &previous);
    sigjmp_buf target;
    bool completed = false;
    if (sigsetjmp(target, 1) == 0) {
        busErrorReturn = &target;
        read(context);
        completed = true;
    }
    busErrorReturn = nullptr;
    sigaction(SIGBUS, &previous, nullptr);
    return completed;
}

void platformRestore()
{
    closeDisplay();
    platformSetKeyboardVector(nullptr);
    stopTimer();
    stopWorkers();
    restoreTerminal();
    quitRequested.store(false);
}

// ---- Keyboard hook --------------------------------------------------------------

KeyboardVector platformKeyboardVector()
{
    return keyboardVector.load();
}

void platformSetKeyboardVector(KeyboardVector vector)
{
    keyboardVector.store(vector);
}

// ---- Timer hook and thread --------------------------------------------------------

namespace {

std::thread timerThread;
std::mutex timerMutex;
std::condition_variable timerWake;
bool timerStopping;

// Waits for each tick's absolute due time, never for a period after the last
// one: a late tick does not delay the next, and missed ticks are delivered at once.
void runTimer(std::chrono::steady_clock::time_point start)
{
    std::unique_lock<std::mutex> lock(timerMutex);
    for (int64_t tick = 1;; ++tick) {
        const auto due = start + std::chrono::nanoseconds(timerTickOffsetNs(tick));
        if (timerWake.wait_until(lock, due, [] { return timerStopping; })) return;
        const TimerVector vector = timerVector.load();
        if (vector) vector();
    }
}

}  // namespace

TimerVector platformTimerVector()
{
    return timerVector.load();
}

void platformSetTimerVector(TimerVector vector)
{
    if (!vector) {
        stopTimer();
        return;
    }
    timerVector.store(vector);
    if (timerThread.joinable()) return;
    armExitHooks();
    timerStopping = false;
    timerThread = std::thread(runTimer, std::chrono::steady_clock::now());
}

void stopTimer()
{
    timerVector.store(nullptr);
    if (!timerThread.joinable() || timerThread.get_id() == std::this_thread::get_id()) return;
    {
        std::lock_guard<std::mutex> lock(timerMutex);
        timerStopping = true;
    }
    timerWake.notify_all();
    timerThread.join();
}

// ---- Clock and input drain ----------------------------------------------------------

uint32_t platformMilliseconds()
{
    using namespace std::chrono;
    const auto now = steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(duration_cast<milliseconds>(now).count());
}

int64_t platformNanoseconds()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

void platformDrainInput()
{
    if (isatty(STDIN_FILENO)) {
        tcflush(STDIN_FILENO, TCIFLUSH);
        return;
    }
    // A pipe or a file: read what is there now, stop at its end or when nothing is
    // waiting (a writer that keeps the pipe open must not hold the program up).
    char discard[256];
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    while (poll(&input, 1, 0) > 0 && (input.revents & POLLIN)) {
        if (read(STDIN_FILENO, discard, sizeof discard) <= 0) break;
    }
}

namespace {

// Whether standard input still has keys to give during play: asked once, and
// given up at the input's end.
enum class PipedInput { unknown, open, none };
PipedInput pipedInput = PipedInput::unknown;

}  // namespace

bool platformPipedQuitKey()
{
    if (pipedInput == PipedInput::unknown) pipedInput = isatty(STDIN_FILENO) ? PipedInput::none : PipedInput::open;
    bool quit = false;
    char bytes[64];
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    while (pipedInput == PipedInput::open && poll(&input, 1, 0) > 0 && (input.revents & (POLLIN | POLLHUP))) {
        const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            pipedInput = PipedInput::none;
            break;
        }
        for (ssize_t i = 0; i < n; ++i) quit = quit || bytes[i] == 0x1B || bytes[i] == 'q';
    }
    return quit;
}

bool platformProgramFolder(char* folder, int size)
{
    if (size < 2) return false;
    const ssize_t length = readlink("/proc/self/exe", folder, static_cast<size_t>(size));
    if (length <= 0 || length >= size) return false;
    folder[length] = 0;
    char* slash = std::strrchr(folder, '/');
    if (!slash) return false;
    if (slash == folder) slash++;  // a program in "/"
    *slash = 0;
    return true;
}
