/*
 * Holds the one display mode record, all zero until written.
 */
#include "render/screen.h"

ScreenMode screenMode;
