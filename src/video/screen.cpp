/*
 * Holds the one definition of screenMode, which presentation reads for size and format.
 */
#include "video/screen.h"

ScreenMode screenMode;
