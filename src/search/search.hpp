#pragma once

// Start-up and reset of the search.

namespace Search {

// Fills the reduction and move-count tables; once, at start-up.
void init();
// Forgets everything learned: the table (its generation kept) and every
// thread's history tables.  Never during a search.
void clear();

}  // namespace Search
