#pragma once

// The text of the search's "info" report lines.

#include <string>

#include "board/score.hpp"
#include "search/searchRecords.hpp"

class Position;

// "cp <n>" with n = v * 100 / 90, or "mate <plies>" (negative when the side
// to move is mated) for a mate score.
std::string scoreToUSI(Score v);

// One report of the thread that owns pos: its lines from the highest multipv
// down to 1, joined by line breaks, without a final one.  The line being
// searched carries "lowerbound"/"upperbound" against alpha and beta.
std::string pvInfoToUSI(Position& pos, Depth depth, Score alpha, Score beta);
