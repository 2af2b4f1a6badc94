// What the web page's form of the platform layer adds to platform.h: the page's
// clock and keys come in through these (called by the page's entry, app/web/).
#pragma once

// Runs the timer hook once for every tick that has come due since the last call
// (1193182/65536 ticks a second of the page's clock since the hook was installed).
void platformWebAdvanceClock();
// Queues a key event, a PC set-1 scan code (make, or make | 0x80 for a release),
// for the next platformPollKeyboard.
void platformWebKey(int scanCode);
