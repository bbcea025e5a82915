#pragma once

// What each search thread learns about quiet moves while it searches: the
// from-to history per colour, the counter-move table and the reply tables,
// all updated by the saturating gravity rule.

#include <cstdint>
#include <cstdlib>

#include "board/move.hpp"
#include "board/score.hpp"
#include "board/square.hpp"
#include "search/searchRecords.hpp"

class Position;

// Origins 0..80 are squares, 81..87 drops (80 + dropped type); 88..95 unused.
constexpr int HistoryOriginCount = 96;
constexpr int PieceCountForHistory = 31;  // moved pieces lie in 1..30

using FromToHistory = int32_t[ColorCount][HistoryOriginCount][SquareCount];
using CounterMoveTable = Move[PieceCountForHistory][SquareCount];
using MovePairHistory = ReplyHistory[PieceCountForHistory][SquareCount];

// The amount of a bonus at depth d; a penalty at depth d is historyBonus(d + 1).
constexpr Score historyBonus(Depth d) { return d * d + 2 * d - 2; }

// Divisors of the gravity update.
constexpr int32_t FromToHistoryDivisor = 324;
constexpr int32_t ReplyHistoryDivisor = 936;
// Amounts of this magnitude or more change nothing.
constexpr int32_t HistoryUpdateLimit = 324;

// Pulls t toward +32 * divisor for a bonus and -32 * divisor for a penalty,
// in proportion to how far it already went, so entries stay bounded.
inline void gravityUpdate(int32_t& t, int32_t b, int32_t divisor) {
    const int32_t magnitude = std::abs(b);
    if (magnitude >= HistoryUpdateLimit) return;
    t = t - (magnitude * t) / divisor + 32 * b;
}

namespace Search {

// Reply tables 1, 2 and 4 plies back of ss, each skipped when null: entry [pc][to].
void update_cm_stats(Stack* ss, Piece pc, Square to, Score b);

// For a quiet move that was best or cut off at ss, with the other quiet moves
// searched there (quiets may be null when count is 0).
void update_stats(const Position& pos, Stack* ss, Move move, const Move* quiets, int count, Score b);

}  // namespace Search
