#include "search/thread.hpp"

// Placeholder until iterative deepening lands; the real body replaces it.
void Thread::search() {}
