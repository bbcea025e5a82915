// Principal variations and ponder moves read back from the transposition table.

#include <cstddef>

#include "board/generateMoves.hpp"
#include "board/position.hpp"
#include "board/repetition.hpp"
#include "search/searchRecords.hpp"
#include "search/tt.hpp"

namespace Search {

void RootMove::extractPVFromTT(Position& pos) {
    StateInfo states[PlyLimit];
    Move m = pv[0];
    pv.clear();
    for (;;) {
        pv.push_back(m);
        // Each move needs its own record until the undo loop at the end. The index pv.size() - 1
        // peaks at PlyLimit - 1, because the length check below stops the line before one more
        // move is pushed.
        pos.doMove(m, states[pv.size() - 1]);
        bool found;
        const TranspositionEntry* tte = TT.probe(pos.getKey(), found);
        if (!found) break;
        const Move next = restoreMove(pos, tte->move16());
        // An entry found by key may stem from another position, so its move must pass both tests
        // here before it is played. On a break next stays out of pv, which therefore holds exactly
        // the moves made on pos.
        if (!pos.moveIsPseudoLegal(next, true) || !pos.pseudoLegalMoveIsLegal<false, false>(next, pos.pinnedBB()))
            break;
        if (pv.size() >= static_cast<size_t>(PlyLimit)) break;
        // A line that returns to an earlier position would loop for ever.
        if (pv.size() >= 6 && pos.isDraw(20) != NotRepeated) break;
        m = next;
    }
    for (size_t i = pv.size(); i-- > 0;) pos.undoMove(pv[i]);
}

bool RootMove::extract_ponder_from_tt(Position& pos) {
    if (pv[0].isNone()) return false;
    StateInfo st;
    pos.doMove(pv[0], st);
    bool found;
    const TranspositionEntry* tte = TT.probe(pos.getKey(), found);
    if (found) {
        const Move m = restoreMove(pos, tte->move16());
        ExtMove list[MoveListCapacity];
        const ExtMove* const end = generateMoves<AllLegal>(list, pos);
        // Only a move found in the legal list is appended; otherwise pv keeps its length.
        for (const ExtMove* it = list; it != end; ++it)
            if (it->move == m) {
                pv.push_back(m);
                break;
            }
    }
    pos.undoMove(pv[0]);
    return pv.size() >= 2;
}

}  // namespace Search
