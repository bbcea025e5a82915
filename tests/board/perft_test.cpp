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

// The legal moves the evasion list does not write, found by the naive generator.
std::vector<Move> omittedEvasions(const Position& pos, const ExtMove* begin, const ExtMove* end) {
    std::vector<uint32_t> listed;
    for (const ExtMove* m = begin; m != end; ++m) listed.push_back(m->move.value());
    std::sort(listed.begin(), listed.end());
    const std::vector<Move> legal = reference::legalMoves(PlainBoard::of(pos));
    std::vector<Move> omitted;
    for (const Move m : legal) {
        if (std::binary_search(listed.begin(), listed.end(), m.value())) continue;
        EXPECT_TRUE(reference::evasionsOmit(m, pos.turn())) << m.toUSI() << " missing from the evasions";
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

// Depth 5 takes under a second in an optimised build and many times that in a
// debug or sanitizer build, which skip it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool SanitizedBuild = true;
#else
constexpr bool SanitizedBuild = false;
#endif
#else
constexpr bool SanitizedBuild = false;
#endif
#if defined(NDEBUG) && defined(__OPTIMIZE__)
constexpr bool OptimisedBuild = true;
#else
constexpr bool OptimisedBuild = false;
#endif

TEST(Perft, StartPositionDepth5) {
    if (!OptimisedBuild || SanitizedBuild) GTEST_SKIP() << "depth 5 runs in optimised builds without sanitizers";
    // The published figure; no position of this tree is in check with an omitted evasion.
    const Leaves leaves = perftFromStart(5);
    EXPECT_EQ(leaves.listed, 19861490u);
    EXPECT_EQ(leaves.omitted, 0u);
}

}  // namespace
