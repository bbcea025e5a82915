#include "search/ponderHandshake.hpp"

#include <atomic>

#include "search/searchRecords.hpp"

namespace Search {

void deferStop() {
    Signals.deferredStop = true;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!Limits.ponder && !Limits.infinite) Signals.stop = true;
}

void requestStop() {
    if (Limits.ponder)
        deferStop();
    else
        Signals.stop = true;
}

}  // namespace Search
