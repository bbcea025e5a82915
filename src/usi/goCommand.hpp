#pragma once

// The "go" command: reads the search limits, applies the two time margins of
// the options and hands the search to the thread pool.

#include <cstdint>
#include <sstream>
#include <vector>

#include "board/move.hpp"
#include "search/searchRecords.hpp"

class Position;

// Reads the rest of a "go" line into limits (zero-filled first, its start
// time taken before anything is read) and the words after "searchmoves" into
// searchMoves (illegal ones as NoMove).  No margin is applied.
void readGoLimits(const Position& pos, std::istringstream& ssCmd, Search::LimitsType& limits,
                  std::vector<Move>& searchMoves);

// The byoyomi margin on a nonzero move time, else the increment margin on the
// mover's remaining time when the mover has an increment.
void applyTimeMargins(Search::LimitsType& limits, Color us, int byoyomiMargin, int incMargin);

// "go": reads the limits, applies the margins, waits for a search still
// running (it must be one that ends by itself) and starts the new one.
void go(const Position& pos, std::istringstream& ssCmd);
// The same for a line that arrived at the given time on the steady clock (ms):
// the search is timed from then.
void go(const Position& pos, std::istringstream& ssCmd, int64_t arrivedAt);
