/*
 * Switches rounding between toward zero and nearest, by a flag under Emscripten and by the
 * floating-point environment elsewhere; nested enter and leave pairs must unwind innermost first.
 */
#include "math/rounding.h"

#include <cfenv>

#include "platform/towardzero.h"

#ifdef __EMSCRIPTEN__
// WebAssembly always rounds to nearest: the emulated operations carry the mode.
void useFrameRounding()
{
    towardZeroActive = 1;
}

int enterNearestRounding()
{
    const int saved = towardZeroActive;
    towardZeroActive = 0;
    return saved;
}

void leaveNearestRounding(int saved)
{
    towardZeroActive = saved;
}
#else
void useFrameRounding()
{
    std::fesetround(FE_TOWARDZERO);
}

int enterNearestRounding()
{
    const int saved = std::fegetround();
    if (saved != FE_TONEAREST) std::fesetround(FE_TONEAREST);
    return saved;
}

void leaveNearestRounding(int saved)
{
    // Nearest is still set from the matching enter, so only a different saved mode needs a call.
    if (saved != FE_TONEAREST) std::fesetround(saved);
}
#endif
