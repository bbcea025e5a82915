// Leaf counts of the legal-move tree from the start position against the
// published figures.  The evasion list leaves out some legal non-promotions
// (a pawn into the zone, a bishop or rook that may promote, a lance to the
// second-last rank); wherever the side to move is in check the naive generator
// supplies those moves, they are checked to be exactly such non-promotions,
// and the tree through them is counted apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

#include "board/generateMoves.hpp"
#include "board/position.hpp"
#include "support/referenceMoves.hpp"

namespace {

struct Leaves {
    uint64_t listed = 0;   // reached through the generated lists only
    uint64_t omitted = 0;  // reached through at least one omitted evasion
};

bool isOmittedEvasion(Move m, Color us) {
    if (m.isDrop() || m.isPromotion()) return false;
    const PieceType pt = m.movedType();
    const int toRank = reference::relRank(us, m.to());
    return (pt == Pawn && toRank <= 2) || (pt == Lance && toRank == 1) ||
           ((pt == Bishop || pt == Rook) && (reference::inZone(us, m.from()) || toRank <= 2));
}

// The legal moves the evasion list does not write, found by the naive generator.
std::vector<Move> omittedEvasions(const Position& pos, const ExtMove* begin, const ExtMove* end) {
    std::vector<uint32_t> listed;
    for (const ExtMove* m = begin; m != end; ++m) listed.push_back(m->move.value());
    std::sort(listed.begin(), listed.end());
    const std::vector<Move> legal = reference::legalMoves(PlainBoard::of(pos));
    std::vector<Move> omitted;
    for (const Move m : legal) {
        if (std::binary_search(listed.begin(), listed.end(), m.value())) continue;
        EXPECT_TRUE(isOmittedEvasion(m, pos.turn())) << m.toUSI() << " missing from the evasions";
        omitted.push_back(m);
    }
    EXPECT_EQ(listed.size() + omitted.size(), legal.size()) << "moves listed that are not legal";
    return omitted;
}

void perft(Position& pos, int depth, bool throughOmitted, Leaves& leaves) {
    ExtMove list[MoveListCapacity];
    ExtMove* const end = generateMoves<AllLegal>(list, pos);
    assert(end - list <= MoveListCapacity);
    const std::vector<Move> omitted = pos.inCheck() ? omittedEvasions(pos, list, end) : std::vector<Move>();
    if (depth == 1) {
        (throughOmitted ? leaves.omitted : leaves.listed) += static_cast<uint64_t>(end - list);
        leaves.omitted += omitted.size();
        return;
    }
    const CheckInfo ci(pos);
    for (const ExtMove* m = list; m != end; ++m) {
        StateInfo st;
        pos.doMove(m->move, st, ci, pos.moveGivesCheck(m->move, ci));
        perft(pos, depth - 1, throughOmitted, leaves);
        pos.undoMove(m->move);
    }
    for (const Move m : omitted) {
        StateInfo st;
        pos.doMove(m, st);
        perft(pos, depth - 1, true, leaves);
        pos.undoMove(m);
    }
}

Leaves perftFromStart(int depth) {
    Position pos;
    pos.set(DefaultStartPositionSFEN, nullptr);
    Leaves leaves;
    perft(pos, depth, false, leaves);
    return leaves;
}

TEST(Perft, StartPositionToDepth4) {
    const uint64_t published[] = {30, 900, 25470, 719731};
    for (int depth = 1; depth <= 4; ++depth) {
        const Leaves leaves = perftFromStart(depth);
        EXPECT_EQ(leaves.listed, published[depth - 1]) << "depth " << depth;
        EXPECT_EQ(leaves.omitted, 0u) << "depth " << depth;
    }
}

// Slow (a few seconds in an optimised build): run it with
//   unit_tests_baseline --gtest_also_run_disabled_tests --gtest_filter='Perft.*'
TEST(Perft, DISABLED_StartPositionDepth5) {
    const Leaves leaves = perftFromStart(5);
    EXPECT_EQ(leaves.listed + leaves.omitted, 19861490u);
    RecordProperty("listed", static_cast<int>(leaves.listed));
    RecordProperty("omitted", static_cast<int>(leaves.omitted));
}

}  // namespace
