#pragma once

// The main thread's side of the "ponderhit" handshake.  While pondering, the
// main thread does not stop but defers its stop to "ponderhit"; "ponderhit"
// either stops a search whose stop was deferred or clears the ponder flag.
// Each side re-checks the other's flag after its own store (all four
// accesses sequentially consistent), so a "ponderhit" racing with the deferral never
// leaves the search waiting for a stop that nobody raises.

namespace Search {

// Defers the stop to "ponderhit"; when a "ponderhit" has meanwhile cleared
// the ponder flag of a search that is not infinite, stops at once.
void deferStop();

// The main thread's own decision to end the search: stops it, or while
// pondering defers the stop.
void requestStop();

}  // namespace Search
