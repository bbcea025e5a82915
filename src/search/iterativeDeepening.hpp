#pragma once

// Pieces of iterative deepening (Thread::search) that stand on their own: the
// depth-skipping pattern of the helper threads and the weakened move choice.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/move.hpp"
#include "search/searchRecords.hpp"

// Helper threads skip depths in fixed patterns so that they spread over
// different depths: a 1 skips the depth.
struct HalfDensityRow {
    size_t length;
    uint8_t values[8];
};
constexpr size_t HalfDensityRowCount = 20;
extern const HalfDensityRow HalfDensity[HalfDensityRowCount];

// Whether the helper thread of this index (1 and up) skips this depth of a
// search from a root position at this game ply.
bool helperSkipsDepth(size_t threadIndex, int32_t rootPly, Depth depth);

// The main thread's last report of this search that the report interval held
// back (empty when the last one was printed); taking it empties it.  Printed
// before "bestmove", so that the last line a GUI shows is the one played.
std::string takeHeldReport();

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
    // the chosen move.
    Move pick_best(const std::vector<Search::RootMove>& rootMoves, size_t multiPV);

    int level;
    Move best = NoMove;

    // Xorshift state kept for the whole run; 0 until the first pick seeds it
    // from the steady clock.
    static uint64_t randomState;
};
