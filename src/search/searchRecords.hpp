#pragma once

// The plain records the search shares: the per-ply stack record, the root
// moves, the limits of one "go", the stop flags and the draw scores.

#include <atomic>
#include <cstdint>
#include <vector>

#include "board/move.hpp"
#include "board/pieceScore.hpp"
#include "board/square.hpp"
#include "evaluation/evaluate.hpp"

using Depth = int32_t;

constexpr Score MateScore = 32600;           // minus the ply count: a mate
constexpr Score MateThresholdScore = 32344;  // at least this in magnitude: a mate score
constexpr Score OuterBoundScore = 32601;     // bounds every search window
constexpr Score UnknownScore = 32602;        // no value
constexpr Score ClearWinScore = 15000;
constexpr int PlyLimit = 128;                // the deepest ply the search reaches

// Reply scores after one earlier move: [moved piece of the reply][its destination].
using ReplyHistory = int32_t[31][81];

// A value read by other threads while its owner writes it.  Every reader
// tolerates a stale value, so relaxed accesses suffice; the wrapper keeps the
// record copyable and lets the fields be used like plain numbers.
template <typename T>
class RelaxedValue {
public:
    constexpr RelaxedValue(T v = T()) noexcept : v_(v) {}
    RelaxedValue(const RelaxedValue& o) noexcept : v_(o.load()) {}
    RelaxedValue& operator=(const RelaxedValue& o) noexcept { store(o.load()); return *this; }
    RelaxedValue& operator=(T v) noexcept { store(v); return *this; }
    operator T() const noexcept { return load(); }
    T load() const noexcept { return v_.load(std::memory_order_relaxed); }
    void store(T v) noexcept { v_.store(v, std::memory_order_relaxed); }

private:
    std::atomic<T> v_;
};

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

struct RootMove {
    explicit RootMove(Move m) : score(-OuterBoundScore), lastIterationScore(-OuterBoundScore), pv(1, m) {}

    // Sorts best first; sorts of root moves are stable, so ties keep their order.
    bool operator<(const RootMove& other) const { return score > other.score; }
    // The whole move word counts, moved and captured types included.
    bool operator==(Move m) const { return pv[0] == m; }
    bool operator!=(Move m) const { return !(*this == m); }

    Score score;
    Score lastIterationScore;
    std::vector<Move> pv;  // starts with the root move itself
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
    RelaxedValue<int32_t> ponder;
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
