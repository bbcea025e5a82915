#pragma once

// The weakened move choice of iterative deepening.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/move.hpp"
#include "search/searchRecords.hpp"

// The weakened play of "Skill_Level" below 20: after a search of at least
// four lines, a move is picked among them with a random push that grows with
// the weakness and with the line's distance from the best score.
class Skill {
public:
    static constexpr int MaxLevel = 20;

    explicit Skill(int l) : level(l) {}
    bool enabled() const { return level < MaxLevel; }
    bool timeToPick(Depth depth) const { return depth == level + 1; }

    // rootMoves sorted best first, multiPV lines searched; stores and returns
    // the chosen move, and stores its score.
    Move pick_best(const std::vector<Search::RootMove>& rootMoves, size_t multiPV);

    int level;
    Move best = NoMove;
    Score bestScore = -OuterBoundScore;  // best's score when it was chosen

    // Xorshift state kept for the whole run; 0 until the first pick seeds it
    // from the steady clock.
    static uint64_t randomState;
};
