#pragma once

// Huge pages for the large tables, where the system offers them: the first
// write of a table then costs a few hundred page faults instead of hundreds
// of thousands, and the search meets far fewer address-translation misses.

#include <cstddef>
#include <cstdint>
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
