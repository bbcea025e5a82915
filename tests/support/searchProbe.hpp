#pragma once

// Test and benchmark support: one search run on a position set from SFEN, with
// a fresh table, fresh history tables and a stack laid out as at the start of
// a search (by the driver's own functions), on the main thread's tables.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "board/move.hpp"
#include "board/position.hpp"
#include "board/score.hpp"
#include "search/nodeType.hpp"
#include "search/searchRecords.hpp"

namespace Search {

struct ProbeResult {
    Score value;
    std::vector<Move> pv;  // empty for a scout search
    uint64_t nodes;        // moves made
};

// What the record before the root holds; all zero at the start of a search.
// A test sets it to start at a deep ply or right after a null move.
struct ProbeParent {
    int32_t ply = 0;
    Move currentMove = NoMove;
    Score staticEval = 0;
};

class SearchProbe {
public:
    // Sets the position (owned by the main thread), sizes the table to hashMb
    // MiB and clears it and every thread's history tables.  Throws
    // std::invalid_argument for text the position refuses.
    explicit SearchProbe(const std::string& sfen, size_t hashMb = 1);
    SearchProbe(const SearchProbe&) = delete;
    SearchProbe& operator=(const SearchProbe&) = delete;

    // The quiescence search at the root with the window (alpha, beta): a
    // scout search for a null window, else a principal one.  Starts from a
    // freshly laid stack; the table keeps what earlier runs stored.
    // depth <= 0, and above -5 unless parent.currentMove is a real move.
    ProbeResult quiescence(Score alpha, Score beta, Depth depth = 0, const ProbeParent& parent = {});

    Position& position() { return pos; }

    // Plays a legal move on the position; the records stay in the probe, so the
    // search sees the line behind the position (repetitions).  The root moves
    // become the legal moves of the new position.
    void play(Move m);

    // The alpha-beta search of the given kind at the record after parent: the
    // root when parent.ply is 0 (then always principal, over rootMoves()),
    // else a node at ply parent.ply + 1.  Starts from a freshly laid stack; the
    // table and the history tables keep what earlier runs stored.  Unless the
    // caller set a limit in Limits the run is under "infinite"; the stop flag
    // is the caller's.  The result's
    // pv is the node's variation, at the root that of the best root move.
    ProbeResult alphaBeta(NodeType nodeType, Score alpha, Score beta, Depth depth, const ProbeParent& parent = {},
                          bool cutNode = false);
    // The root searched with the full window at depths 1 to depth, the root
    // moves sorted best first after each; value and pv of the last, nodes of all.
    ProbeResult iterate(Depth depth);

    // The record the last run started at, as the search left it.
    const Stack& node() const { return stack[StackRootIndex]; }
    // The main thread's root moves for this position, in generation order
    // until a search sorts them; a test may reorder them.
    std::vector<RootMove>& rootMoves();

private:
    // Lays the stack out for a new root search and returns the root record.
    Stack* freshStack(const ProbeParent& parent);
    ProbeResult result(Score value, bool principal) const;

    Position pos;
    Stack stack[StackCount];
    Move rootPv[PlyLimit + 1];
    std::deque<StateInfo> states;  // of the moves played; never move once pushed
    bool rootMovesFilled = false;
};

// One quiescence run on a fresh probe.
ProbeResult quiescenceProbe(const std::string& sfen, Score alpha, Score beta, Depth depth = 0, size_t hashMb = 1,
                            const ProbeParent& parent = {});

}  // namespace Search
