#pragma once

// The game-level search of the main thread (MainThread::search, declared with
// the threads): what one "go" does, from the time budget to "bestmove".

#include <atomic>
#include <random>

namespace Search {

// True from the moment "go" hands a search to the main thread until that
// search has written its reply and no thread reads the tables, the options or
// the position records any more.  The command loop asks it before it touches
// any of them.
extern std::atomic<bool> Running;

}  // namespace Search

// The ply up to which the book is consulted: uniform over the two book-ply
// options.  A reversed pair is read as the range between its two values.
int drawBookPly(int minPly, int maxPly, std::mt19937_64& rng);
