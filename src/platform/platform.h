// The platform layer: the only code that knows SDL, the terminal, signals and
// threads. Everything above it calls these plain functions, so the engine also
// runs headless (tests, benchmarks, the offline renderer).
#pragma once

// Undoes whatever the layer has set up so far (window, terminal raw mode, input
// and timer hooks). Safe to call at any time, any number of times.
void platformRestore();
