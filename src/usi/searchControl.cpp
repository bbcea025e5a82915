#include "usi/searchControl.hpp"

#include <chrono>
#include <cstdint>
#include <thread>

#include "search/gameDriver.hpp"
#include "search/searchRecords.hpp"
#include "search/thread.hpp"
#include "search/timeManagement.hpp"

namespace USI {

using Search::Limits;
using Search::Signals;

void raiseStop() {
    Signals.stop = true;
    Threads.main()->start_searching(true);
}

namespace {

// The time the search has run, as the time check counts it.  A "ponderhit"
// read right after "go" may come before the main thread has set the budget,
// whose clock start is then still the previous search's: the clock is read
// against the start of the "go" itself, which the budget takes over.  The
// clock stops at the arrival of the "ponderhit", not at its handling.
int64_t elapsedSinceGo(int64_t arrivedAt) {
    if (Limits.nodesPerMs != 0) return Time.elapsed();
    return (arrivedAt >= 0 ? arrivedAt : steadyClockMs()) - Limits.startTime;
}

}  // namespace

void stopOrPonderhit(const std::string& command, int64_t arrivedAt) {
    if (command != "ponderhit") {
        raiseStop();
        return;
    }
    // A "ponderhit" to a search that does not ponder, or a second one, would
    // add the time since "go" to the move time once more: on a byoyomi clock,
    // a loss on time.  Only this thread writes the ponder flag, and while it
    // is set only this thread raises the stop: the first "ponderhit" either
    // cleared the flag or, after a deferred stop, raised the stop.
    if (Limits.ponder == 0 || Signals.stop) return;
    // The move time restarts from here.  Extended before the ponder flag
    // falls, so the time check never sees the old move time on a search that
    // has already run longer than it.
    if (Limits.moveTime != 0) Limits.moveTime = saturateToInt32(int64_t(Limits.moveTime) + elapsedSinceGo(arrivedAt));

    if (Signals.deferredStop) {
        raiseStop();
        return;
    }
    Limits.ponder = 0;
    // The main thread may have deferred its stop between the test above and
    // the store: it re-checks the ponder flag after storing, this side
    // re-checks the deferred stop after clearing (all four accesses
    // sequentially consistent), so one of the two sees the other and the
    // stop is never lost.
    if (Signals.deferredStop) raiseStop();
}

bool searchRunning() { return Search::Running; }

void waitUntilParked() {
    for (Thread* th : Threads) th->wait_for_search_finished();
}

namespace {

void stopUnboundedSearch() {
    // A mate limit alone never ends the search either: only a stop does.
    const bool mateOnly = Limits.mate != 0 && Limits.moveTime == 0 && Limits.nodes == 0 && Limits.depth == 0;
    if (searchRunning() && (Limits.infinite || Limits.ponder || mateOnly)) raiseStop();
}

}  // namespace

void finishSearch() {
    // Asked again until the search ends: time management may clear the move
    // time of a mate search after it started (nodes as time), leaving a
    // search that no limit ends.  The loop has nothing else to do meanwhile.
    while (searchRunning()) {
        stopUnboundedSearch();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    waitUntilParked();
}

}  // namespace USI
