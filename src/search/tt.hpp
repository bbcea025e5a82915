#pragma once

// The transposition table: one process-wide cache of search results, shared
// by every search thread without a lock.  A reader may see the fields of two
// different writes, or a 16-bit tag of another position; every move taken from
// it is re-tested on the board and every score is used only as a bound.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "board/move.hpp"
#include "board/score.hpp"
#include "board/square.hpp"
#include "board/stateInfo.hpp"

class Position;

enum BoundKind : uint8_t {
    NoBound = 0,
    UpperBound = 1,  // the true score is at most the value
    LowerBound = 2,  // the true score is at least the value
    ExactBound = UpperBound | LowerBound,
};

// Whether a stored bound holds the wanted side; an exact bound holds both.
constexpr bool hasBound(BoundKind stored, BoundKind wanted) { return (stored & wanted) != 0; }

// Depth of entries made from a static evaluation alone.
constexpr int EvalOnlyDepth = -6;

// One 10-byte slot.  Each field is its own relaxed atomic, so concurrent
// probes and stores are free of data races while a torn record stays possible
// (and harmless).  The fields are never default-initialised: the table's block
// arrives zero-filled.
class TranspositionEntry {
public:
    uint16_t keyTag() const { return keyTag_.load(std::memory_order_relaxed); }
    // The stored low 16 bits of the move, not yet completed from the board.
    uint16_t move16() const { return move_.load(std::memory_order_relaxed); }
    Score value() const { return value_.load(std::memory_order_relaxed); }
    Score eval() const { return eval_.load(std::memory_order_relaxed); }
    uint8_t generationBound() const { return generationBound_.load(std::memory_order_relaxed); }
    BoundKind bound() const { return static_cast<BoundKind>(generationBound() & 3); }
    int depth() const { return depth_.load(std::memory_order_relaxed); }

    // The store rule: a move replaces the old one (a store without a move keeps
    // the move of the same position); the score fields are written for a new
    // position, a deep enough search or an exact bound.  `value` is already
    // converted by scoreToTT.
    void save(Key key, Score value, BoundKind bound, int depth, Move move, Score eval);
    // Writes every field whatever the entry holds (the mate-in-one store).
    void overwrite(Key key, Score value, BoundKind bound, int depth, Move move, Score eval);

private:
    friend class TranspositionTable;
    void writeScore(Key key, Score value, BoundKind bound, int depth, Score eval);

    std::atomic<uint16_t> keyTag_;          // key >> 48; 0 marks an empty slot
    std::atomic<uint16_t> move_;
    std::atomic<int16_t> value_;
    std::atomic<int16_t> eval_;
    std::atomic<uint8_t> generationBound_;  // generation in bits 2-7, bound in bits 0-1
    std::atomic<int8_t> depth_;
};

constexpr int ClusterEntryCount = 3;

// Three entries in 32 bytes: one probe touches one cache line.
struct TranspositionCluster {
    TranspositionEntry entry[ClusterEntryCount];
    uint8_t padding[2];
};

static_assert(sizeof(std::atomic<uint16_t>) == 2 && sizeof(std::atomic<uint8_t>) == 1, "atomics must not widen the entry");
static_assert(std::atomic<uint16_t>::is_always_lock_free && std::atomic<uint8_t>::is_always_lock_free,
              "entry fields must be lock-free");
static_assert(sizeof(TranspositionEntry) == 10, "an entry is 10 bytes");
static_assert(sizeof(TranspositionCluster) == 32, "a cluster is 32 bytes");

class TranspositionTable {
public:
    ~TranspositionTable();

    // Sets the size in MiB: the largest power of two of 32-byte clusters that
    // fits.  The same size keeps the contents; another size empties the table.
    // A refused allocation ends the process with status 1.
    void resize(uint64_t mbSize);
    // Zero-fills every cluster; the generation stays.
    void clear();
    // Zero-fills slice `part` of `parts` equal slices, so that several
    // threads can clear the table together; then call markCleared.
    void clearSlice(size_t part, size_t parts);
    void markCleared() {
        committed_ = true;
        mayHoldEntries_ = false;
    }
    // Backs slice `part` of `parts` with memory, keeping what it holds; then
    // call markCommitted.
    void commitSlice(size_t part, size_t parts);
    void markCommitted() { committed_ = true; }
    // A search is about to write to the table.
    void markInUse() { mayHoldEntries_ = true; }
    // False until every page of the table has been written once (a fresh
    // block is reserved, not yet backed by memory).
    bool committed() const { return committed_; }
    // False while the table is known to be all zero.
    bool mayHoldEntries() const { return mayHoldEntries_; }
    // The entry holding the key (found = true), or the entry to overwrite.
    TranspositionEntry* probe(Key key, bool& found) const;
    // Entries of the current generation among the first 999, per mille.
    int hashfull() const;

    uint8_t generation() const { return generation_.load(std::memory_order_relaxed); }
    // Called by the main thread at the start of every search.
    void newSearch() { generation_.store(static_cast<uint8_t>(generation() + 4), std::memory_order_relaxed); }

    uint64_t clusterCount() const { return clusterCount_; }
    TranspositionCluster* firstEntry(Key key) const { return table_ + (key & (clusterCount_ - 1)); }

private:
    uint64_t clusterCount_ = 0;
    TranspositionCluster* table_ = nullptr;
    void* rawMemory_ = nullptr;
    size_t rawBytes_ = 0;
    bool committed_ = false;
    bool mayHoldEntries_ = false;
    std::atomic<uint8_t> generation_{0};
};

extern TranspositionTable TT;

// A processor hint for the cluster that a probe of the key would read.
inline void prefetchCluster(Key key) {
    if (TT.clusterCount() != 0) __builtin_prefetch(TT.firstEntry(key));
}

// Mate scores are kept relative to the node, everything else as it is.
constexpr Score scoreToTT(Score v, int ply) {
    return v >= MateThresholdScore ? v + ply : v <= -MateThresholdScore ? v - ply : v;
}
constexpr Score scoreFromTT(Score v, int ply) {
    return v == UnknownScore        ? UnknownScore
           : v >= MateThresholdScore  ? v - ply
           : v <= -MateThresholdScore ? v + ply
                                      : v;
}

// A stored 16-bit move completed with the moved and captured types from the
// board.  Only a candidate, perhaps from another position's entry: its users
// test it with moveIsPseudoLegal (pawn rules included) and
// pseudoLegalMoveIsLegal before playing it.
Move restoreMove(const Position& pos, uint16_t move16);

inline void TranspositionEntry::save(Key key, Score value, BoundKind bound, int depth, Move move, Score eval) {
    const uint16_t tag = static_cast<uint16_t>(key >> 48);
    const bool newPosition = keyTag() != tag;
    if (!move.isNone() || newPosition) move_.store(static_cast<uint16_t>(move.value()), std::memory_order_relaxed);
    if (newPosition || depth > this->depth() - 4 || bound == ExactBound) writeScore(key, value, bound, depth, eval);
}

inline void TranspositionEntry::overwrite(Key key, Score value, BoundKind bound, int depth, Move move, Score eval) {
    move_.store(static_cast<uint16_t>(move.value()), std::memory_order_relaxed);
    writeScore(key, value, bound, depth, eval);
}

inline void TranspositionEntry::writeScore(Key key, Score value, BoundKind bound, int depth, Score eval) {
    keyTag_.store(static_cast<uint16_t>(key >> 48), std::memory_order_relaxed);
    value_.store(static_cast<int16_t>(value), std::memory_order_relaxed);
    eval_.store(static_cast<int16_t>(eval), std::memory_order_relaxed);
    generationBound_.store(static_cast<uint8_t>(TT.generation() | bound), std::memory_order_relaxed);
    depth_.store(static_cast<int8_t>(depth), std::memory_order_relaxed);
}
