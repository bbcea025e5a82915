/*
 * Clears what the search has learned and commits memory for its tables, splitting the work over
 * the pool's threads. Flags on the table and on each thread record what is still untouched, so
 * that repeated calls skip finished work. They are read before the parallel part and updated after
 * it, when all threads are done; a search start sets them again through markTablesInUse.
 */
#include <algorithm>
#include <cstring>

#include "board/score.hpp"
#include "evaluation/evaluate.hpp"
#include "platform/memoryPages.hpp"
#include "search/searchReset.hpp"
#include "search/thread.hpp"
#include "search/tt.hpp"

namespace Search {

namespace {

// The evaluation cache lives as long as the program: once is enough.
bool evalCacheCommitted = false;

void zeroHistory(Thread& th) {
    std::memset(th.fromToHistory, 0, sizeof(th.fromToHistory));
    // Filled move by move rather than by bytes, as one flat run over both dimensions.
    std::fill(&th.counterMoveTable[0][0], &th.counterMoveTable[0][0] + PieceCountForHistory * SquareCount, NoMove);
    std::memset(th.movePairHistory, 0, sizeof(th.movePairHistory));
}

}  // namespace

// Every thread zeroes its own history tables and one slice of the table, so
// a clear takes the time of one slice; tables that are zero already are left.
void clear() {
    // Taken once, so all threads agree on whether the table is cleared; a missing slice would
    // leave old entries behind.
    const bool table = TT.mayHoldEntries();
    bool anyHistory = false;
    for (const Thread* th : Threads) anyHistory = anyHistory || th->historyMayHoldValues;
    if (table || anyHistory) {
        const size_t parts = Threads.size();
        Threads.runOnEveryThread([table, parts](Thread& th) {
            if (table) TT.clearSlice(th.index, parts);
            if (th.historyMayHoldValues) zeroHistory(th);
        });
    }
    if (table) TT.markCleared();
    for (Thread* th : Threads) {
        // Zeroing has just written these pages, so a later commit can skip them. This must come
        // before the flag it tests is lowered.
        if (th->historyMayHoldValues) th->historyCommitted = true;
        th->historyMayHoldValues = false;
        th->countdownReset = true;
    }
    Threads.main()->lastBestScore = OuterBoundScore;
}

void commitTables() {
    const bool table = !TT.committed();
    const bool evalCache = !evalCacheCommitted;
    bool anyHistory = false;
    for (const Thread* th : Threads) anyHistory = anyHistory || !th->historyCommitted;
    if (!table && !evalCache && !anyHistory) return;

    const size_t parts = Threads.size();
    Threads.runOnEveryThread([table, evalCache, parts](Thread& th) {
        if (table) TT.commitSlice(th.index, parts);
        if (evalCache) commitEvalCacheSlice(th.index, parts);
        if (!th.historyCommitted) {
            // Tells commitPages whether the contents are still zero or may hold values that must
            // survive.
            const bool knownZero = !th.historyMayHoldValues;
            commitPages(th.fromToHistory, sizeof(th.fromToHistory), knownZero);
            commitPages(th.counterMoveTable, sizeof(th.counterMoveTable), knownZero);
            commitPages(th.movePairHistory, sizeof(th.movePairHistory), knownZero);
        }
    });
    if (table) TT.markCommitted();
    evalCacheCommitted = true;
    // Safe to set for all: a thread was either committed before or has just done it in the job.
    for (Thread* th : Threads) th->historyCommitted = true;
}

void markTablesInUse() {
    TT.markInUse();
    for (Thread* th : Threads) th->historyMayHoldValues = true;
}

}  // namespace Search
