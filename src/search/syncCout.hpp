#pragma once

// The process-wide output lock.  Every protocol line of the search and of the
// command loop is written as  out << LockOutput << text << std::endl << UnlockOutput
// so lines from different threads never interleave.

#include <ostream>

enum SyncCout { LockOutput, UnlockOutput };

std::ostream& operator<<(std::ostream& os, SyncCout sc);

#define SYNCCOUT std::cout << LockOutput
#define SYNCENDL std::endl << UnlockOutput
