#pragma once

// State the "position" command leaves behind for the search.

#include <deque>
#include <memory>

#include "board/stateInfo.hpp"

namespace Search {

// The records of the moves of the last "position" command.  Each points to the
// one before, and the loop's position and every copy of it point into the
// chain, so records must keep their addresses while the list grows (a deque
// never moves its elements on push_back) and live until the next "position".
using StateStack = std::deque<StateInfo>;
extern std::unique_ptr<StateStack> SetUpStates;

}  // namespace Search
