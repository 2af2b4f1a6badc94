// Where vorantix.cfg is found: in the current directory, else in the user's
// configuration folder, $XDG_CONFIG_HOME/vorantix/ (~/.config/vorantix/ when the
// variable is unset, empty or not an absolute path).
#pragma once
#include <cstddef>
#include <cstdio>

// The path of the user's vorantix.cfg, into `path`; false when there is none to
// name (no usable $XDG_CONFIG_HOME or $HOME, or a path too long).
bool userConfigurationPath(char* path, size_t size);
// The first of the two files that is a regular file, opened for reading; null
// when neither is. Never waits on a pipe or a device.
FILE* openConfiguration();
