#pragma once

// Forgetting what the search learned, and backing its tables with memory.

namespace Search {

// Forgets everything learned: the table (its generation kept) and every
// thread's history tables.  Never during a search.
void clear();
// Backs the table, the history tables and the evaluation cache with memory
// where they have none yet, spread over the threads, so that the first search
// of a game does not pay for it ("isready").  Contents stay as they are.
// Never during a search.
void commitTables();
// Every search start calls this: the table and every thread's history
// tables may hold values from then on, so the next clear must not skip them.
void markTablesInUse();

}  // namespace Search
