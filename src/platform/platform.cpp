#include "platform/platform.h"

void platformRestore() {}
