#pragma once

// The "position" command and the readers of USI and CSA move text.

#include <sstream>
#include <string>

#include "board/move.hpp"

class Position;

// Reads the rest of a "position" line: sets the position from "startpos" or
// "sfen ...", then plays the listed moves up to the first one that is not
// legal.  Refused SFEN text leaves the position and its move records as they were.
void setPosition(Position& pos, std::istringstream& ssCmd);

// The legal move that one word of USI text denotes in the position, or NoMove.
Move usiToMoveBody(const Position& pos, const std::string& moveStr);
Move usiToMove(const Position& pos, const std::string& moveStr);

// The legal move that six characters of CSA text denote in the position, or NoMove.
Move csaToMoveBody(const Position& pos, const std::string& moveStr);
Move csaToMove(const Position& pos, const std::string& moveStr);
