/*
 * Defines the globals shared by the search and builds the root move list.
 */
#include "search/searchRecords.hpp"

#include <algorithm>

#include "board/generateMoves.hpp"
#include "board/position.hpp"

namespace Search {

LimitsType Limits;
SignalFlags Signals;
std::vector<Move> SearchMoves;
int DrawScore[ColorCount];

// The old list is dropped first. A wanted move that is not legal here is left out, so the result
// can be empty.
void fillRootMoves(std::vector<RootMove>& rootMoves, const Position& pos, const std::vector<Move>& searchMoves) {
    rootMoves.clear();
    ExtMove moves[MoveListCapacity];
    const ExtMove* end = generateMoves<AllLegal>(moves, pos);
    for (const ExtMove* m = moves; m != end; ++m)
        if (searchMoves.empty() || std::find(searchMoves.begin(), searchMoves.end(), m->move) != searchMoves.end())
            rootMoves.emplace_back(m->move);
}

}  // namespace Search
