#include "video/present.h"

void presentToMemory(uint8_t*) {}
void setDisplayMode() {}
void presentFrame() {}
