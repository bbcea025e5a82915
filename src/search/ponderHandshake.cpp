/*
 * Chooses between raising Signals.stop at once and recording deferredStop first, depending on the
 * flags in Limits.
 */
#include "search/ponderHandshake.hpp"

#include "search/searchRecords.hpp"

namespace Search {

void deferStop() {
    Signals.deferredStop = true;
    if (!Limits.ponder && !Limits.infinite) Signals.stop = true;
}

void requestStop() {
    if (Limits.ponder)
        deferStop();
    else
        Signals.stop = true;
}

}  // namespace Search
