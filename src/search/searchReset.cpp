#include <algorithm>
#include <cstring>

#include "board/score.hpp"
#include "search/search.hpp"
#include "search/thread.hpp"
#include "search/tt.hpp"

namespace Search {

void clear() {
    TT.clear();
    for (Thread* th : Threads) {
        std::memset(th->fromToHistory, 0, sizeof(th->fromToHistory));
        std::fill(&th->counterMoveTable[0][0], &th->counterMoveTable[0][0] + PieceCountForHistory * SquareCount, NoMove);
        std::memset(th->movePairHistory, 0, sizeof(th->movePairHistory));
        th->countdownReset = true;
    }
    Threads.main()->lastBestScore = OuterBoundScore;
}

}  // namespace Search
