// What the web page's form of the platform layer adds to platform.h: the page's
// clock, keys and mouse come in through these (called by the page's entry, app/web/).
#pragma once

// Runs the timer hook once for every tick that has come due since the last call
// (1193182/65536 ticks a second of the page's clock since the hook was installed).
void platformWebAdvanceClock();
// Queues a key event, a PC set-1 scan code (make, or make | 0x80 for a release),
// for the next platformPollKeyboard.
void platformWebKey(int scanCode);
// Queues what the mouse did (a MouseKind of platform.h: a drag of dx, dy canvas pixels,
// or dy wheel notches away from the user) for the next platformPollKeyboard, which
// hands it to the mouse hook; the moves of one kind between two polls are added up.
void platformWebMouse(int kind, int dx, int dy);
