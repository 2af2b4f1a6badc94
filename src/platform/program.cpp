// A child program behind a pipe, started with posix_spawn.
#include "platform/program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// Runs one child program whose standard input is fed by the caller and whose standard error is
// collected in an unnamed file. A ProgramPipe carries the state from call to call: starting fills
// it, writing uses its pipe end, and finishing closes the pipe, reaps the child and copies out the
// errors. A stalled child is killed and reaped at once, with the fact left in the struct for the
// finishing call to report. A started child needs that finishing call even after a failed write,
// or its descriptors stay open.
extern char** environ;

bool platformFindProgram(const char* name, char* path, size_t size)
{
    const char* directories = std::getenv("PATH");
    if (!directories) directories = "/usr/bin:/bin";
    if (size == 0 || !*directories || !*name) return false;
    for (const char* p = directories;;) {
        const char* end = std::strchr(p, ':');
        const size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (length > 0) {
            const int n = std::snprintf(path, size, "%.*s/%s", static_cast<int>(length), p, name);
            struct stat info;
            // A path cut short by the buffer is refused, as it could name another file. The
            // regular file test is needed because directories can pass X_OK too.
            if (n > 0 && static_cast<size_t>(n) < size && stat(path, &info) == 0 && S_ISREG(info.st_mode) &&
                access(path, X_OK) == 0)
                return true;
        }
        if (!end) break;
        p = end + 1;
    }
    path[0] = 0;
    return false;
}

bool platformProgramOnPath(const char* name)
{
    char path[4096];
    return platformFindProgram(name, path, sizeof path);
}

namespace {

// A file nobody else can name, for the child's standard error.
int makeErrorFile()
{
    const char* folder = std::getenv("TMPDIR");
    if (!folder || folder[0] != '/') folder = "/tmp";
    int fd = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    char name[4096];
    // Some filesystems lack O_TMPFILE; a named file unlinked while open serves the same way, its
    // data lasting until the last descriptor closes.
    std::snprintf(name, sizeof name, "%s/.vorantix-errors-XXXXXX", folder);
    fd = mkostemp(name, O_CLOEXEC);
    if (fd >= 0) unlink(name);
    return fd;
}

int64_t millisecondsNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Stops a child that makes no progress and reaps it.
void stopChild(ProgramPipe& child)
{
    kill(child.pid, SIGKILL);
    int status;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // With pid at -1 later writes fail at once and finishing does not wait for a child already
    // reaped.
    child.pid = -1;
    child.stalled = true;
}

// Passes the child's standard error on and copies its head into `text`.
void passOnErrors(ProgramPipe& child, char* text, size_t size)
{
    if (text && size) text[0] = 0;
    if (child.errors < 0) return;
    size_t kept = 0;
    char block[4096];
    for (off_t at = 0;;) {
        // The child's descriptor shares this file's offset, which its writes have moved, so
        // reading names its own offset from 0.
        const ssize_t n = pread(child.errors, block, sizeof block, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += n;
        if (write(STDERR_FILENO, block, static_cast<size_t>(n)) < 0) {
            // The caller's standard error is gone; the text is still looked at.
        }
        // With size 8 and 20 bytes written, 7 are kept and text[7] ends them, while the outer loop
        // still passes on all 20.
        for (ssize_t i = 0; text && i < n && kept + 1 < size; ++i) text[kept++] = block[i];
    }
    if (text && size) text[kept] = 0;
    close(child.errors);
    child.errors = -1;
}

}  // namespace

bool platformStartProgram(const char* const* argv, ProgramPipe& child, char* error, size_t errorSize,
                          int stallMilliseconds)
{
    child = {-1, -1, -1, stallMilliseconds, false};
    // The renderer checks every write; a child that has gone must not kill it.
    signal(SIGPIPE, SIG_IGN);
    char program[4096];
    if (!platformFindProgram(argv[0], program, sizeof program)) {
        std::snprintf(error, errorSize, "cannot start %s: not found on PATH", argv[0]);
        return false;
    }
    int ends[2];
    // Close-on-exec keeps the write end out of the child, which would otherwise hold its own input
    // open and never see it end. The copies dup2 makes lack the flag, so they survive.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        std::snprintf(error, errorSize, "cannot make a pipe: %s", std::strerror(errno));
        return false;
    }
    // Failure here is not fatal: at -1 the child inherits the caller's standard error and
    // finishing has no text to give.
    const int errors = makeErrorFile();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    if (errors >= 0) posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
    pid_t pid;
    const int result = posix_spawn(&pid, program, &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Kept open here, the read end would stop writes from failing with EPIPE once the child has
    // gone.
    close(ends[0]);
    if (result != 0) {
        close(ends[1]);
        if (errors >= 0) close(errors);
        std::snprintf(error, errorSize, "cannot start %s: %s", argv[0], std::strerror(result));
        return false;
    }
    // Writes never block: a child that stops reading is waited on through poll, for at
    // most the stall limit.
    fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    child = {ends[1], static_cast<int>(pid), errors, stallMilliseconds, false};
    return true;
}

bool platformWriteProgram(ProgramPipe& child, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        if (child.fd < 0 || child.pid < 0) return false;
        const ssize_t n = write(child.fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd ready = {child.fd, POLLOUT, 0};
            // The limit starts afresh at each wait, so it bounds a pause and not the whole write.
            const int got = poll(&ready, 1, child.stallMilliseconds);
            if (got < 0 && errno == EINTR) continue;
            if (got == 0) {
                stopChild(child);
                return false;
            }
            // poll also returns when the reader has gone; the repeated write then fails and ends
            // the loop.
            continue;
        }
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int platformFinishProgram(ProgramPipe& child, char* errorText, size_t errorSize)
{
    // A child that reads to the end of its input exits only after this close, so it must precede
    // the wait.
    if (child.fd >= 0) close(child.fd);
    child.fd = -1;
    if (child.pid < 0) {
        passOnErrors(child, errorText, errorSize);
        if (child.stalled) {
            // Reported once: a further call finds no child and returns -1.
            child.stalled = false;
            return programStalled;
        }
        return -1;
    }
    int status = 0;
    // Fixed once for the whole wait, on a steady clock that changes of the system time do not
    // move.
    const int64_t deadline = millisecondsNow() + child.stallMilliseconds;
    pid_t done;
    for (;;) {
        done = waitpid(child.pid, &status, WNOHANG);
        if (done < 0 && errno == EINTR) continue;
        if (done != 0) break;
        if (millisecondsNow() >= deadline) {
            stopChild(child);
            passOnErrors(child, errorText, errorSize);
            child.stalled = false;
            return programStalled;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Once reaped, the number may be given to another process, so it must not be kept for a later
    // kill.
    child.pid = -1;
    passOnErrors(child, errorText, errorSize);
    if (done < 0) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by SIGKILL, number 9, gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}
