// Another program run as a child and fed through a pipe on its standard input
// (the offline renderer's video encoder). Its standard output and error are the
// caller's. A write to a child that has gone fails instead of raising SIGPIPE.
#pragma once
#include <cstddef>

struct ProgramPipe {
    int fd;   // the pipe's write end, -1 when closed
    int pid;  // the child, -1 when none
};

// True when `name` is an executable file in one of the PATH directories.
bool platformProgramOnPath(const char* name);
// Starts argv[0] (searched on PATH) with the arguments up to the null entry.
// False, with the reason in `error`, when it cannot be started.
bool platformStartProgram(const char* const* argv, ProgramPipe& child, char* error, size_t errorSize);
// Writes all of `data`; false when the child no longer reads.
bool platformWriteProgram(ProgramPipe& child, const void* data, size_t size);
// Closes the pipe and waits for the child: its exit status, 128 + the signal
// number when a signal ended it, or -1 when there was no child.
int platformFinishProgram(ProgramPipe& child);
