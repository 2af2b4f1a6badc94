// The timer hook's pace, the window's key events as set-1 scan codes, and the
// restore of the hooks.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

std::atomic<int> ticks;
void countTick()
{
    ticks.fetch_add(1);
}

std::vector<uint8_t> delivered;
void recordScanCode(uint8_t code)
{
    delivered.push_back(code);
}

// 1193182 / 65536 ticks a second: tick 1092 is due before 60 s, tick 1093 after.
TEST(Timer, TickScheduleHasNoDrift)
{
    EXPECT_EQ(timerTickOffsetNs(1), 54925401);
    EXPECT_LE(timerTickOffsetNs(1092), 60'000'000'000);
    EXPECT_GT(timerTickOffsetNs(1093), 60'000'000'000);
    // Ten hours of ticks still land on the exact fraction, to the nanosecond.
    const int64_t tenHours = 654'473;  // ticks
    const __int128 exact = static_cast<__int128>(tenHours) * 65536 * 1'000'000'000 / 1193182;
    EXPECT_EQ(timerTickOffsetNs(tenHours), static_cast<int64_t>(exact));
}

// When each of the first ticks came, in nanoseconds from just before the hook was set.
constexpr int timedTickCount = 8;
std::chrono::steady_clock::time_point timedStart;
std::atomic<int> timedTicks;
int64_t tickTimes[timedTickCount];
void timeTick()
{
    const int n = timedTicks.load();
    if (n >= timedTickCount) return;
    tickTimes[n] =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - timedStart).count();
    timedTicks.store(n + 1);
}

// Tick k comes at its due time on the schedule or later, never before: the schedule
// starts when the hook is set, after timedStart. A loaded machine may make a tick late
// (the schedule's own exactness is the test above), so lateness has only a far limit.
TEST(Timer, DeliversTicksNeverBeforeTheyAreDue)
{
    timedTicks.store(0);
    timedStart = std::chrono::steady_clock::now();
    platformSetTimerVector(timeTick);
    EXPECT_EQ(platformTimerVector(), timeTick);
    const auto giveUp = timedStart + std::chrono::seconds(60);
    while (timedTicks.load() < timedTickCount && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    platformSetTimerVector(nullptr);
    ASSERT_EQ(timedTicks.load(), timedTickCount);
    for (int k = 0; k < timedTickCount; ++k) {
        EXPECT_GE(tickTimes[k], timerTickOffsetNs(k + 1)) << "tick " << k + 1 << " came early";
        EXPECT_LT(tickTimes[k], timerTickOffsetNs(k + 1) + 2'000'000'000) << "tick " << k + 1 << " came far too late";
    }
}

TEST(Timer, NoTickAfterTheHookIsRemoved)
{
    ticks.store(0);
    platformSetTimerVector(countTick);
    while (ticks.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    platformSetTimerVector(nullptr);

    // Stopped: no tick after the hook is removed.
    const int after = ticks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(ticks.load(), after);
    EXPECT_EQ(platformTimerVector(), nullptr);
}

TEST(Timer, RestoreRemovesBothHooks)
{
    ticks.store(0);
    platformSetKeyboardVector(recordScanCode);
    platformSetTimerVector(countTick);
    platformRestore();
    EXPECT_EQ(platformKeyboardVector(), nullptr);
    EXPECT_EQ(platformTimerVector(), nullptr);
    const int after = ticks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(ticks.load(), after);
    platformRestore();  // twice is harmless
}

void pushKey(SDL_Scancode key, bool down, bool repeat = false)
{
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.scancode = key;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// SDL's event queue without a display, the hook recording what it is given.
void startKeyEvents()
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    platformPollKeyboard();  // nothing left from before
    delivered.clear();
    platformSetKeyboardVector(recordScanCode);
}

void stopKeyEvents()
{
    platformRestore();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST(KeyEvents, TranslatedToSetOneCodes)
{
    startKeyEvents();
    struct Case {
        SDL_Scancode key;
        uint8_t code;
    };
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01},    {SDL_SCANCODE_EQUALS, 0x0D},   {SDL_SCANCODE_KP_PLUS, 0x4E},
        {SDL_SCANCODE_MINUS, 0x0C},     {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_7, 0x47},
        {SDL_SCANCODE_HOME, 0x47},      {SDL_SCANCODE_KP_1, 0x4F},     {SDL_SCANCODE_END, 0x4F},
        {SDL_SCANCODE_KP_4, 0x4B},      {SDL_SCANCODE_LEFT, 0x4B},     {SDL_SCANCODE_KP_6, 0x4D},
        {SDL_SCANCODE_RIGHT, 0x4D},     {SDL_SCANCODE_KP_8, 0x48},     {SDL_SCANCODE_UP, 0x48},
        {SDL_SCANCODE_KP_2, 0x50},      {SDL_SCANCODE_DOWN, 0x50},     {SDL_SCANCODE_A, 0x1E},
        {SDL_SCANCODE_Z, 0x2C},         {SDL_SCANCODE_COMMA, 0x33},    {SDL_SCANCODE_PERIOD, 0x34},
        {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_SLASH, 0x35},    {SDL_SCANCODE_KP_DIVIDE, 0x35},
        {SDL_SCANCODE_F1, 0x3B},        {SDL_SCANCODE_F2, 0x3C},       {SDL_SCANCODE_F3, 0x3D},
        {SDL_SCANCODE_F4, 0x3E},        {SDL_SCANCODE_X, 0x2D},        {SDL_SCANCODE_C, 0x2E},
        {SDL_SCANCODE_RETURN, 0x1C},    {SDL_SCANCODE_KP_ENTER, 0x1C}, {SDL_SCANCODE_SPACE, 0x39},
        {SDL_SCANCODE_1, 0x02},         {SDL_SCANCODE_0, 0x0B},        {SDL_SCANCODE_Q, 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.key));
        delivered.clear();
        pushKey(c.key, true);
        pushKey(c.key, true, true);  // a key repeat sends the make code again
        pushKey(c.key, false);
        platformPollKeyboard();
        const std::vector<uint8_t> expected = {c.code, c.code, static_cast<uint8_t>(c.code | 0x80)};
        EXPECT_EQ(delivered, expected);
        EXPECT_EQ(platformLastScanCode(), c.code | 0x80);
    }
    // A key without a set-1 code is no event at all.
    delivered.clear();
    pushKey(SDL_SCANCODE_AUDIOPLAY, true);
    platformPollKeyboard();
    EXPECT_TRUE(delivered.empty());
    stopKeyEvents();
}

TEST(KeyEvents, MostRecentEventDecidesEsc)
{
    startKeyEvents();
    pushKey(SDL_SCANCODE_ESCAPE, true);
    pushKey(SDL_SCANCODE_ESCAPE, false);
    platformPollKeyboard();
    EXPECT_EQ(platformLastScanCode(), 0x81);
    pushKey(SDL_SCANCODE_ESCAPE, true);
    pushKey(SDL_SCANCODE_A, true);
    platformPollKeyboard();
    EXPECT_EQ(platformLastScanCode(), 0x1E);
    pushKey(SDL_SCANCODE_ESCAPE, true);
    platformPollKeyboard();
    EXPECT_EQ(platformLastScanCode(), 0x01);
    EXPECT_FALSE(platformQuitRequested());
    stopKeyEvents();
}

// A quick tap, pressed and released between two polls, leaves only the release as
// the most recent code; the press is kept until it is asked for, once.
TEST(KeyEvents, EscapeTapWithinOnePollIsKept)
{
    startKeyEvents();
    EXPECT_FALSE(platformTakeEscapePress());
    pushKey(SDL_SCANCODE_ESCAPE, true);
    pushKey(SDL_SCANCODE_ESCAPE, false);
    pushKey(SDL_SCANCODE_A, true);
    platformPollKeyboard();
    EXPECT_EQ(platformLastScanCode(), 0x1E);
    EXPECT_TRUE(platformTakeEscapePress());
    EXPECT_FALSE(platformTakeEscapePress());
    // A release alone is no press; a restore forgets a press nobody asked for.
    pushKey(SDL_SCANCODE_ESCAPE, false);
    platformPollKeyboard();
    EXPECT_FALSE(platformTakeEscapePress());
    pushKey(SDL_SCANCODE_ESCAPE, true);
    platformPollKeyboard();
    platformRestore();
    EXPECT_FALSE(platformTakeEscapePress());
    stopKeyEvents();
}

TEST(KeyEvents, ClosingTheWindowAsksToQuit)
{
    startKeyEvents();
    SDL_Event event = {};
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    platformPollKeyboard();
    EXPECT_TRUE(platformQuitRequested());
    platformRestore();
    EXPECT_FALSE(platformQuitRequested());
    EXPECT_EQ(platformLastScanCode(), 0);
    stopKeyEvents();
}

}  // namespace
