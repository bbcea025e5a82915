#pragma once

// The plain records the search shares: the per-ply stack record, the root
// moves, the limits of one "go", the stop flags and the draw scores.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "board/move.hpp"
#include "board/relaxedValue.hpp"
#include "board/score.hpp"
#include "board/square.hpp"
#include "evaluation/evaluate.hpp"

class Position;

using Depth = int32_t;

constexpr int PlyLimit = 128;                // the deepest ply the search reaches

// Reply scores after one earlier move: [moved piece of the reply][its destination].
using ReplyHistory = int32_t[31][81];


namespace Search {

// The record of one search ply.
struct Stack {
    Move* pv;                     // receives the PV found below this ply (PV nodes)
    ReplyHistory* replyHistory;   // reply table chosen by the move made here; null at entry and after a null move
    int32_t ply;                  // the root has ply 1
    Move currentMove;
    Move excludedMove;
    Move killers[2];              // newest first
    Score staticEval;             // UnknownScore when in check
    int32_t historyScore;
    int32_t moveCount;
    EvalComponents evalComponents;
};

// One array per search: PlyLimit plies plus room before the root for the
// look-back of up to four plies and after the deepest ply for the killers.
constexpr int StackCount = PlyLimit + 7;
constexpr int StackZeroedCount = 7;  // leading records zeroed before the first iteration
constexpr int StackRootIndex = 4;

// Zeroes the leading records of a new search's stack; returns the root record.
inline Stack* layOutRootStack(Stack (&stack)[StackCount]) {
    std::fill(stack, stack + StackZeroedCount, Stack{});
    return stack + StackRootIndex;
}
// Before every search from the root: neither the root nor the record before
// it holds an evaluation.
inline void markRootNotEvaluated(Stack* root) {
    root->evalComponents.markNotComputed();
    (root - 1)->evalComponents.markNotComputed();
}

struct RootMove {
    explicit RootMove(Move m) : score(-OuterBoundScore), lastIterationScore(-OuterBoundScore), pv(1, m) {}

    // Sorts best first; sorts of root moves are stable, so ties keep their order.
    bool operator<(const RootMove& other) const { return score > other.score; }
    // The whole move word counts, moved and captured types included.
    bool operator==(Move m) const { return pv[0] == m; }
    bool operator!=(Move m) const { return !(*this == m); }

    // Rebuilds pv from the best moves in the transposition table, starting
    // after the root move; pos (the thread's root position) is unchanged.
    void extractPVFromTT(Position& pos);
    // Appends the table's legal reply to a one-move pv; whether pv now holds
    // at least two moves.
    bool extract_ponder_from_tt(Position& pos);

    Score score;
    Score lastIterationScore;
    std::vector<Move> pv;  // starts with the root move itself
};

// The root moves of a search: the legal moves of pos in generation order,
// only those in searchMoves unless it is empty.
void fillRootMoves(std::vector<RootMove>& rootMoves, const Position& pos, const std::vector<Move>& searchMoves);

// A copyable number whose every access is sequentially consistent, for the
// one limit that takes part in the "ponderhit" handshake: each side stores
// its flag and then re-reads the other's, which only a total order of the
// four accesses makes safe.
template <typename T>
class SeqCstValue {
public:
    constexpr SeqCstValue(T v = T()) noexcept : v_(v) {}
    SeqCstValue(const SeqCstValue& o) noexcept : v_(o.v_.load()) {}
    SeqCstValue& operator=(const SeqCstValue& o) noexcept { v_.store(o.v_.load()); return *this; }
    SeqCstValue& operator=(T v) noexcept { v_.store(v); return *this; }
    operator T() const noexcept { return v_.load(); }

private:
    std::atomic<T> v_;
};

// The limits of one "go".  "ponderhit" changes ponder and moveTime while the
// search threads read them, and the time code edits the rest on the main
// thread while the command loop may read them: every number is race-free.
struct LimitsType {
    // Time is managed by the clocks only when no other limit is given.
    bool useTimeManagement() const {
        return depth == 0 && moveTime == 0 && mate == 0 && infinite == 0 && nodes == 0;
    }

    std::vector<Move> searchMoves;  // "go" never fills it
    RelaxedValue<int32_t> time[ColorCount];
    RelaxedValue<int32_t> inc[ColorCount];
    RelaxedValue<int32_t> nodesPerMs;
    RelaxedValue<int32_t> movesToGo;
    RelaxedValue<int32_t> depth;
    RelaxedValue<int32_t> moveTime;
    RelaxedValue<int32_t> mate;
    RelaxedValue<int32_t> infinite;
    SeqCstValue<int32_t> ponder;
    RelaxedValue<uint64_t> nodes;
    RelaxedValue<int64_t> startTime;  // steady clock, ms
};

// Plain atomic stores are sequentially consistent: each one is followed by a
// full fence, so a raised stop reaches every thread at its next node.
struct SignalFlags {
    std::atomic<bool> stop{false};
    std::atomic<bool> deferredStop{false};  // stop once "ponderhit" arrives
};

extern LimitsType Limits;
extern SignalFlags Signals;
// The moves after "searchmoves"; the same list is passed to the search start.
extern std::vector<Move> SearchMoves;
// Score of a drawn position for each side to move, set at the start of every search.
extern int DrawScore[ColorCount];

}  // namespace Search
