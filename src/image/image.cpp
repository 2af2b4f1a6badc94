#include "image/image.h"

char searchDirectories[maxSearchDirectories][searchDirectorySize];
int searchDirectoryCount;

int loadMapImage(const char*, MapImage&) { return 0; }
