/*
 * Sets rounding through the C floating-point environment, where it lasts until changed again.
 */
#include "math/rounding.h"

#include <cfenv>

void useFrameRounding()
{
    std::fesetround(FE_TOWARDZERO);
}
