// Where vorantix.cfg is found: in the current directory, else in the user's
// configuration folder, $XDG_CONFIG_HOME/vorantix/ (~/.config/vorantix/ when the
// variable is unset, empty or not an absolute path). A confined run reads only the
// user's own: the current directory may be a downloaded folder.
#pragma once
#include <cstddef>
#include <cstdio>

// The path of the user's vorantix.cfg, into `path`; false when there is none to
// name (no usable $XDG_CONFIG_HOME or $HOME, or a path too long).
bool userConfigurationPath(char* path, size_t size);
// The first of the two files that is a regular file, opened for reading; null
// when neither is. `confined` passes over the current directory's file. Never
// waits on a pipe or a device.
FILE* openConfiguration(bool confined);

// The most of the file that is read: far more than the 32 folders of 127
// characters that are used, so a huge (or sparse) file costs no time.
constexpr long maxConfigurationBytes = 64 * 1024;
