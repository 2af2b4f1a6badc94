#include "math/vecmath.h"
