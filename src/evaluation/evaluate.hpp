#pragma once

// Static evaluation: KK, KKP and KPP table sums over the two king squares and
// the feature list, kept as partial sums that are updated along each move and
// shared between threads through a cache.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "board/pieceScore.hpp"
#include "board/square.hpp"
#include "board/stateInfo.hpp"
#include "evaluation/evaluater.hpp"

class Position;

// Marks a record whose first board value has not been computed.
constexpr int32_t EvalNotComputed = 0x7fffffff;
// The tables count in 1/32 of a piece-score unit.
constexpr int32_t EvalScale = 32;

struct EvalComponents {
    // [0] KPP sum of Black's king over the Black view, [1] the same of White's
    // king over the White view, [2] KK + KKP + material * EvalScale.
    EvalPair parts[3];
    uint64_t key;

    bool computed() const { return parts[0].board != EvalNotComputed; }
    void markNotComputed() { parts[0].board = EvalNotComputed; }
};
static_assert(sizeof(EvalComponents) == 32, "an evaluation record is four words");

// One cache entry: the three parts packed board-low / turn-high, and a check
// word that xors the three with the key.  Each word is loaded and stored on
// its own, so a reader can meet two writers' words mixed; the check rejects that.
struct alignas(32) EvalCacheEntry {
    std::atomic<uint64_t> words[4];
};

constexpr size_t EvalTableSize = size_t(1) << 22;
// Zero until written; shared by all search threads without a lock.
extern EvalCacheEntry g_evalTable[EvalTableSize];

// Backs slice `part` of `parts` equal slices of the cache with memory,
// keeping what it holds, so that the first searches do not stop for page
// faults.  Where the system cannot do that, the pages come as the search
// writes them, as before.
void commitEvalCacheSlice(size_t part, size_t parts);

// The position key without its side-to-move bit: both sides to move of one
// placement share one entry, as no part depends on the side to move.
constexpr Key evalKeyOf(Key positionKey) { return positionKey >> 1; }
Key evalKey(const Position& pos);

// A processor hint for the cache entry of a position about to be evaluated:
// the entry is one random line in a table far larger than the caches.
inline void prefetchEvalCacheEntry(Key positionKey) {
    __builtin_prefetch(&g_evalTable[evalKeyOf(positionKey) & (EvalTableSize - 1)]);
}

// The static evaluation is an ordinary score whatever the tables hold: never a
// mate score, and far enough from the int32 limits for the search's margins.
constexpr Score EvalScoreLimit = MateThresholdScore - 1;

// Score for the side to move: the sum with the board values signed for it,
// divided by EvalScale, truncated toward zero, then bounded by EvalScoreLimit.
Score evalScore(const EvalComponents& ec, Color sideToMove);

// Empties the evaluation cache, so that no entry made from earlier tables is
// used again.  Only while no search runs.
void clearEvalCache();

namespace Search {

struct Stack;

// The score of pos for its side to move.  Leaves pos's components in
// ss->evalComponents, taken from ss itself when already computed, else from the
// cache, else updated from ss - 1 along the last move, else computed in full.
Score evaluate(Position& pos, Stack* ss);

// The components of pos by the cheapest road from ss - 1, without the cache.
void computeEvalComponents(const Position& pos, Stack* ss);

}  // namespace Search
