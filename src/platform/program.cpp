// A child program behind a pipe, started with posix_spawnp.
#include "platform/program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Runs a child process fed through a one-way pipe: starting fills a ProgramPipe with the write end
// and process id, writing pushes bytes into it, and finishing closes it and collects the exit
// status. A started child must be finished, or its descriptor stays open and the ended process
// remains a zombie. The PATH check stands apart and keeps no state.
extern char** environ;

bool platformProgramOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    if (!path || !*path) path = "/usr/bin:/bin";
    char candidate[4096];
    for (const char* p = path;;) {
        const char* end = std::strchr(p, ':');
        const size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        // An empty entry is the current directory.
        const int n = length ? std::snprintf(candidate, sizeof candidate, "%.*s/%s", static_cast<int>(length), p, name)
                             : std::snprintf(candidate, sizeof candidate, "./%s", name);
        struct stat info;
        // snprintf returns the length it wanted, so n of 4096 or more means a cut-off path, which
        // is skipped.
        if (n > 0 && static_cast<size_t>(n) < sizeof candidate && stat(candidate, &info) == 0 &&
            S_ISREG(info.st_mode) && access(candidate, X_OK) == 0)
            return true;
        if (!end) return false;
        p = end + 1;
    }
}

bool platformStartProgram(const char* const* argv, ProgramPipe& child, char* error, size_t errorSize)
{
    child = {-1, -1};
    // The renderer checks every write; a child that has gone must not kill it.
    signal(SIGPIPE, SIG_IGN);
    int ends[2];
    // Close-on-exec keeps the write end out of the child, which would otherwise never see end of
    // input; the dup2 copy on standard input lacks the flag and survives.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        std::snprintf(error, errorSize, "cannot make a pipe: %s", std::strerror(errno));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    pid_t pid;
    const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (result != 0) {
        close(ends[1]);
        std::snprintf(error, errorSize, "cannot start %s: %s", argv[0], std::strerror(result));
        return false;
    }
    child = {ends[1], static_cast<int>(pid)};
    return true;
}

bool platformWriteProgram(ProgramPipe& child, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        if (child.fd < 0) return false;
        const ssize_t n = write(child.fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // An interrupted write may take only part: 60 of 100 bytes leaves 40 for the next pass.
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int platformFinishProgram(ProgramPipe& child)
{
    // Closing precedes waiting: a child reading to end of input would otherwise never exit, and
    // waitpid would block.
    if (child.fd >= 0) close(child.fd);
    child.fd = -1;
    if (child.pid < 0) return -1;
    int status = 0;
    pid_t done;
    do {
        done = waitpid(child.pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    child.pid = -1;
    if (done < 0) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}
