#pragma once

// Memory of the large tables: huge pages where the system offers them (the
// first write of a table then costs a few hundred page faults instead of
// hundreds of thousands, and the search meets far fewer address-translation
// misses), and backing a table with memory ahead of its first use.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>

constexpr uintptr_t HugePageSize = uintptr_t(2) << 20;

// Asks for huge pages on the whole huge pages inside [begin, begin + bytes);
// the parts before the first and after the last boundary keep small pages, so
// that a neighbouring field written early does not commit a whole huge page.
inline void adviseHugePages(void* begin, size_t bytes) {
    const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + HugePageSize - 1) & ~(HugePageSize - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(begin) + bytes) & ~(HugePageSize - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Backs [begin, begin + bytes) with memory without changing what it holds.
// The system does it without writing from the program, so it costs no more
// than the page faults.  Where the system cannot, a range known to be all
// zero is written with zeros instead; any other range is left to fault in as
// it is used.
inline void commitPages(void* begin, size_t bytes, bool knownZero) {
    constexpr uintptr_t Page = 4096;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + Page - 1) & ~(Page - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(begin) + bytes) & ~(Page - 1);
#ifdef MADV_POPULATE_WRITE
    if (last <= first || madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE) == 0) return;
#else
    (void)first;
    (void)last;
#endif
    if (knownZero) std::memset(begin, 0, bytes);
}
