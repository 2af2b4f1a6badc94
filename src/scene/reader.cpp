#include "scene/reader.h"

void loadScene(const char*) {}
