#pragma once

// What iterative deepening (Thread::search) hands to the game-level driver.

#include <string>

// The main thread's last report of this search that the report interval held
// back (empty when the last one was printed); taking it empties it.  Printed
// before "bestmove", so that the last line a GUI shows is the one played.
std::string takeHeldReport();

