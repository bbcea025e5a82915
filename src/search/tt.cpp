#include "search/tt.hpp"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <new>
#include <sys/mman.h>

#include "board/position.hpp"
#include "platform/memoryPages.hpp"

TranspositionTable TT;

namespace {

void* reserveZeroedBlock(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

}  // namespace

TranspositionTable::~TranspositionTable() {
    if (rawMemory_ != nullptr) munmap(rawMemory_, rawBytes_);
}

void TranspositionTable::resize(uint64_t mbSize) {
    uint64_t newCount = 1;
    while ((newCount << 1) <= ((mbSize << 20) >> 5)) newCount <<= 1;
    if (newCount == clusterCount_) return;

    clusterCount_ = newCount;
    if (rawMemory_ != nullptr) munmap(rawMemory_, rawBytes_);
    rawMemory_ = nullptr;
    rawBytes_ = 0;
    table_ = nullptr;
    committed_ = false;
    mayHoldEntries_ = false;
    const uint64_t tableBytes = newCount * sizeof(TranspositionCluster);
    const uint64_t bytes = tableBytes + HugePageSize;
    void* mem = tableBytes / sizeof(TranspositionCluster) == newCount && bytes > tableBytes &&
                        bytes <= std::numeric_limits<size_t>::max()
                    ? reserveZeroedBlock(static_cast<size_t>(bytes))
                    : nullptr;
    if (mem == nullptr) {
        std::cerr << "Failed to allocate " << mbSize << "MB for transposition table." << std::endl;
        std::exit(1);
    }
    rawMemory_ = mem;
    rawBytes_ = static_cast<size_t>(bytes);
    // Aligned to a huge page, so that the whole table can have them.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(mem) + HugePageSize - 1) & ~(HugePageSize - 1);
    table_ = reinterpret_cast<TranspositionCluster*>(start);
    adviseHugePages(table_, static_cast<size_t>(tableBytes));
    // The clusters' lifetime begins here; default-initialising them writes
    // nothing, so the block stays zero-filled and unbacked.
    for (uint64_t i = 0; i < newCount; ++i) ::new (static_cast<void*>(table_ + i)) TranspositionCluster;
}

void TranspositionTable::clear() {
    clearSlice(0, 1);
    markCleared();
}

void TranspositionTable::clearSlice(size_t part, size_t parts) {
    if (table_ == nullptr) return;
    const uint64_t begin = clusterCount_ * part / parts;
    const uint64_t end = clusterCount_ * (part + 1) / parts;
    std::memset(static_cast<void*>(table_ + begin), 0, (end - begin) * sizeof(TranspositionCluster));
}

void TranspositionTable::commitSlice(size_t part, size_t parts) {
    if (table_ == nullptr) return;
    const uint64_t begin = clusterCount_ * part / parts;
    const uint64_t end = clusterCount_ * (part + 1) / parts;
    commitPages(table_ + begin, (end - begin) * sizeof(TranspositionCluster), !mayHoldEntries_);
}

TranspositionEntry* TranspositionTable::probe(Key key, bool& found) const {
    const uint16_t tag = static_cast<uint16_t>(key >> 48);
    TranspositionEntry* const tte = firstEntry(key)->entry;
    const uint8_t gen = generation();
    for (int i = 0; i < ClusterEntryCount; ++i) {
        const uint16_t t = tte[i].keyTag();
        if (t == 0) {
            found = false;
            return &tte[i];
        }
        if (t == tag) {
            const uint8_t gb = tte[i].generationBound();
            if ((gb & 0xfc) != gen)
                tte[i].generationBound_.store(static_cast<uint8_t>(gen | (gb & 3)), std::memory_order_relaxed);
            found = true;
            return &tte[i];
        }
    }
    // Full cluster without the key: the shallowest entry, eight plies less
    // per generation of age; the earlier entry wins a tie.
    TranspositionEntry* victim = tte;
    auto worth = [gen](const TranspositionEntry& e) {
        return e.depth() - 2 * ((259 + int(gen) - int(e.generationBound())) & 0xfc);
    };
    for (int i = 1; i < ClusterEntryCount; ++i)
        if (worth(tte[i]) < worth(*victim)) victim = &tte[i];
    found = false;
    return victim;
}

int TranspositionTable::hashfull() const {
    const uint8_t gen = generation();
    int count = 0;
    for (int i = 0; i < 333; ++i)
        for (const TranspositionEntry& e : table_[i].entry)
            if ((e.generationBound() & 0xfc) == gen) ++count;
    return count;
}

Move restoreMove(const Position& pos, uint16_t move16) {
    const Move m(move16);
    if (m.isNone()) return m;
    // A torn entry, or one of another position with the same tag, may hold a
    // word no writer makes: bit 15 set, a destination off the board, a drop of
    // a promoted type or a king, a drop with the promotion bit.  The board
    // tests do not all refuse those (a promoted-pawn drop would draw on the
    // pawns in hand), so they come back as NoMove, which every user refuses.
    if ((move16 & 0x8000) != 0 || m.to() >= SquareCount) return NoMove;
    if (m.isDrop() && (m.droppedType() > Gold || m.isPromotion())) return NoMove;
    return pos.moveFromStoredBits(move16);
}
