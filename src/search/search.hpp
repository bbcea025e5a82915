#pragma once

// Start-up and reset of the search.

namespace Search {

// Fills the reduction and move-count tables; once, at start-up.
void init();
// Forgets everything learned: the table (its generation kept) and every
// thread's history tables.  Never during a search.
void clear();
// Writes the pages of the table and of the history tables that were never
// written, spread over the threads, so that the first search of a game does
// not pay for them ("isready").  Contents stay as they are.  Never during a
// search.
void commitTables();
// Every search start calls this: the table and every thread's history
// tables may hold values from then on, so the next clear must not skip them.
void markTablesInUse();

}  // namespace Search
