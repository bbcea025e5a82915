#include "search/thread.hpp"

// Placeholder until the game-level driver lands; the real body replaces it.
void MainThread::search() {}
