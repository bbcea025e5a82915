#include <algorithm>
#include <cstring>

#include "board/score.hpp"
#include "evaluation/evaluate.hpp"
#include "search/search.hpp"
#include "search/thread.hpp"
#include "search/tt.hpp"

namespace Search {

namespace {

void zeroHistory(Thread& th) {
    std::memset(th.fromToHistory, 0, sizeof(th.fromToHistory));
    std::fill(&th.counterMoveTable[0][0], &th.counterMoveTable[0][0] + PieceCountForHistory * SquareCount, NoMove);
    std::memset(th.movePairHistory, 0, sizeof(th.movePairHistory));
}

// Every thread zeroes its own history tables and one slice of the table, so
// a clear takes the time of one slice; tables that are zero already are left.
void zeroTables(bool table, bool (*historyNeedsIt)(const Thread&)) {
    bool anyHistory = false;
    for (const Thread* th : Threads) anyHistory = anyHistory || historyNeedsIt(*th);
    if (!table && !anyHistory) return;

    const size_t parts = Threads.size();
    Threads.runOnEveryThread([table, historyNeedsIt, parts](Thread& th) {
        if (table) TT.clearSlice(th.index, parts);
        if (historyNeedsIt(th)) zeroHistory(th);
    });
    if (table) TT.markCleared();
    for (Thread* th : Threads)
        if (historyNeedsIt(*th)) {
            th->historyCommitted = true;
            th->historyMayHoldValues = false;
        }
}

}  // namespace

void clear() {
    zeroTables(TT.mayHoldEntries(), [](const Thread& th) { return th.historyMayHoldValues; });
    for (Thread* th : Threads) th->countdownReset = true;
    Threads.main()->lastBestScore = OuterBoundScore;
}

void commitTables() {
    // Only tables known to be zero: writing zeros then changes nothing.
    zeroTables(!TT.committed() && !TT.mayHoldEntries(),
               [](const Thread& th) { return !th.historyCommitted && !th.historyMayHoldValues; });
    // The evaluation cache lives as long as the program: once is enough.
    static bool evalCacheCommitted = false;
    if (!evalCacheCommitted) {
        const size_t parts = Threads.size();
        Threads.runOnEveryThread([parts](Thread& th) { commitEvalCacheSlice(th.index, parts); });
        evalCacheCommitted = true;
    }
}

void markTablesInUse() {
    TT.markInUse();
    for (Thread* th : Threads) th->historyMayHoldValues = true;
}

}  // namespace Search
