#pragma once

// The text of the search's "info" report lines.

#include <string>

#include "board/score.hpp"
#include "search/searchRecords.hpp"

class Position;

// "mate <plies>" for a mate within PlyLimit plies of the root (negative when
// the side to move is mated), otherwise "cp <n>" with n = v * 100 / 90.
std::string scoreToUSI(Score v);

// One report of the thread that owns pos: its lines from the highest multipv
// down to 1, joined by line breaks, without a final one; empty when no line
// has a value yet.  The line being searched carries "lowerbound"/"upperbound"
// against alpha and beta; a line without a value of this iteration shows the
// previous depth and its value there, or is left out.
std::string pvInfoToUSI(Position& pos, Depth depth, Score alpha, Score beta);

// The report after a weakened pick has put the move played first: as
// pvInfoToUSI over the whole window, but line 1 always shows, at the given
// depth, with the value the move was chosen with when it has had none since.
std::string playedLineToUSI(Position& pos, Depth depth, Score chosenWith);
