#pragma once

// How the command loop deals with the search it started: the stop flag, the
// "ponderhit" handshake, and waiting for a search before touching what it
// uses, without ever waiting for a search that only "stop" or "ponderhit"
// could end.

#include <cstdint>
#include <string>

namespace USI {

// Raises the stop flag and wakes the main thread if it waits for it.
void raiseStop();

// "stop", "ponderhit", "gameover" and "quit" while a search may run.  A
// "ponderhit" restarts a move time from the moment its line arrived on the
// steady clock (ms), or from now when that is not given; it changes nothing
// but for a pondering search that nothing has stopped or hit yet.
void stopOrPonderhit(const std::string& command, int64_t arrivedAt = -1);

// Whether a search started by "go" may still read the shared tables.
bool searchRunning();

// Waits until every search thread is parked.  A search that no longer reads
// the tables may still be writing its "bestmove" (to a GUI slow to read);
// what rewrites or backs the tables waits for that write to end.
void waitUntilParked();

// For "go" and the commands that free, resize or rewrite what a search uses:
// stops a search that only "stop" would end (infinite, pondering, or with a
// mate limit alone; its "bestmove" is still printed), so that nothing waits
// for it for ever, and waits until the search has ended.
void finishSearch();

}  // namespace USI
