#pragma once

// The one start-up path of the engine, shared by the program, the unit tests
// and the benchmarks, so a new start-up step is added in one place.

// Builds every table, registers the options and sizes the transposition table.
void startEngine();
// Releases what startEngine built that must go before the process ends.
void stopEngine();
