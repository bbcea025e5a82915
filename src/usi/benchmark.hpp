#pragma once

// The "bench" command: a fixed-time search of every position listed in
// "benchmark.sfen", with one thread, one line and no book.

#include <sstream>

class Position;

// Sets the three options (they keep those values afterwards), clears the
// search's tables, then for every line of the file echoes it, sets pos from
// it as "position" would and searches it as "go byoyomi 10000" would, one
// search after the other.  The rest of the command line is not read.
void benchmark(Position& pos, std::istringstream& ssCmd);
