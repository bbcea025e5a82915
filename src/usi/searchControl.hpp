#pragma once

// How the command loop deals with the search it started: the stop flag, the
// "ponderhit" handshake, and waiting for a search before touching what it
// uses, without ever waiting for a search that only "stop" or "ponderhit"
// could end.

#include <string>

namespace USI {

// Raises the stop flag and wakes the main thread if it waits for it.
void raiseStop();

// "stop", "ponderhit", "gameover" and "quit" while a search may run.
void stopOrPonderhit(const std::string& command);

// Whether a search started by "go" may still read the shared tables.
bool searchRunning();

// Stops a running infinite or pondering search (its "bestmove" is still
// printed), so that nothing can wait for it for ever.
void stopUnboundedSearch();

// For commands that free, resize or rewrite what a search uses: stops an
// infinite or pondering search, then waits until the search has ended.
void finishSearch();

}  // namespace USI
