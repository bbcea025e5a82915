#include "search/syncCout.hpp"

#include "search/sectionLock.hpp"

std::ostream& operator<<(std::ostream& os, SyncCout sc) {
    // Function-local: created on first use, thread-safely, whatever the order of static set-up.
    static SectionLock m;
    if (sc == LockOutput)
        m.lock();
    else if (sc == UnlockOutput)
        m.unlock();
    return os;
}
