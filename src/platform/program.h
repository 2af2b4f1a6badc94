// Another program run as a child and fed through a pipe on its standard input
// (the offline renderer's video encoder). Its standard output is the caller's; what
// it writes on its standard error is kept, so the caller can tell a failure that the
// exit status hides, and passed on to the caller's standard error when it ends. A
// write to a child that has gone fails instead of raising SIGPIPE, and neither a
// write nor the wait for the end waits longer than the child's stall limit.
#pragma once
#include <cstddef>

struct ProgramPipe {
    int fd;                 // the pipe's write end, -1 when closed
    int pid;                // the child, -1 when none
    int errors;             // a file holding the child's standard error, -1 when none
    int stallMilliseconds;  // the longest wait on the child without progress
    bool stalled;           // the child was stopped for making no progress
};

// What platformFinishProgram returns for a child stopped for making no progress.
constexpr int programStalled = -2;

// The one lookup of a program by name, used both to check for it and to start it:
// `name` in the PATH directories, in order (an empty entry names no directory: the
// current directory is never searched unless PATH says "."; PATH unset means
// /usr/bin:/bin, as for the shell; PATH set but empty means none). Writes the path of
// the first executable regular file into `path` and returns true.
bool platformFindProgram(const char* name, char* path, size_t size);
// True when platformFindProgram finds `name`.
bool platformProgramOnPath(const char* name);
// Starts argv[0] (found by platformFindProgram) with the arguments up to the null
// entry. A write or the end that makes no progress for `stallMilliseconds` stops the
// child. False, with the reason in `error`, when it cannot be started.
bool platformStartProgram(const char* const* argv, ProgramPipe& child, char* error, size_t errorSize,
                          int stallMilliseconds = 30000);
// Writes all of `data`; false when the child no longer reads, or reads nothing for
// the stall limit (then it is stopped, and `stalled` set).
bool platformWriteProgram(ProgramPipe& child, const void* data, size_t size);
// Closes the pipe and waits for the child, at most the stall limit (then it is
// stopped): its exit status, 128 + the signal number when a signal ended it,
// programStalled when it was stopped for making no progress, or -1 when there was no
// child. Up to `errorSize` - 1 bytes of what it wrote on its standard error are put
// into `errorText` (NUL-terminated; empty when it wrote nothing) when that is given,
// and all of it is passed on to the caller's standard error.
int platformFinishProgram(ProgramPipe& child, char* errorText = nullptr, size_t errorSize = 0);
