/*
 * Pins down the records a search starts from: root moves, which pair a score with a line beginning
 * with the move itself, and limits, which decide whether the clock governs the search. Root moves
 * are sorted by score and looked up by move, so their ordering and equality are tested through
 * std::stable_sort and std::find. The limits are tried both on a local record and on its copy in
 * the global Search::Limits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "board/move.hpp"
#include "search/searchRecords.hpp"

namespace {

using Search::LimitsType;
using Search::RootMove;

TEST(RootMove, StartsUnsearchedWithItselfAsPv) {
    const Move m = makeBoardMove(Pawn, 60, 59, NoType, false);
    const RootMove rm(m);
    // One below -32600, the score of being mated at the root, so an unsearched move sorts behind
    // even a move that loses at once.
    EXPECT_EQ(rm.score, -32601);
    EXPECT_EQ(rm.lastIterationScore, -32601);
    ASSERT_EQ(rm.pv.size(), 1u);
    EXPECT_EQ(rm.pv[0], m);
}

// Best first; equal scores keep their relative order through every sort.
TEST(RootMove, StableSortKeepsTiesInOrder) {
    const int scores[] = {10, 30, 10, -32601, 30, 10, 30, -32601, 0};
    std::vector<RootMove> moves;
    for (int i = 0; i < static_cast<int>(std::size(scores)); ++i) {
        // The drop square doubles as the insertion index, so pv[0].to() tells after a sort where
        // an entry came from.
        moves.emplace_back(makeDropMove(Pawn, i));
        moves.back().score = scores[i];
    }
    std::stable_sort(moves.begin(), moves.end());
    // The 30s (1, 4, 6) lead in insertion order, then the 10s (0, 2, 5), the 0 on square 8 and the
    // two unsearched moves 3 and 7.
    const int wantSquares[] = {1, 4, 6, 0, 2, 5, 8, 3, 7};
    for (size_t i = 0; i < moves.size(); ++i) EXPECT_EQ(moves[i].pv[0].to(), wantSquares[i]) << i;

    // A second sort after a score change moves only the changed entry.
    moves[5].score = 30;  // the drop to square 5
    std::stable_sort(moves.begin(), moves.end());
    // Square 5 ends up last among the 30s because it stood behind 1, 4 and 6 before this sort.
    const int again[] = {1, 4, 6, 5, 0, 2, 8, 3, 7};
    for (size_t i = 0; i < moves.size(); ++i) EXPECT_EQ(moves[i].pv[0].to(), again[i]) << i;
}

// A root move is found by its whole move word, moved and captured types included.
TEST(RootMove, EqualsOnlyTheWholeMoveWord) {
    const Move drop = makeDropMove(Silver, 40);
    const Move capture = makeBoardMove(Bishop, 70, 10, Pawn, true);
    const Move sameSquaresNoCapture = makeBoardMove(Bishop, 70, 10, NoType, true);
    const Move sameSquaresOtherMover = makeBoardMove(Horse, 70, 10, Pawn, false);
    // These two agree in squares and promotion, so only the captured type can tell them apart in
    // the comparisons below.
    ASSERT_EQ(capture.proFromAndTo(), sameSquaresNoCapture.proFromAndTo());

    std::vector<RootMove> moves{RootMove(drop), RootMove(capture)};
    EXPECT_TRUE(moves[0] == drop);
    EXPECT_TRUE(moves[1] == capture);
    EXPECT_TRUE(moves[1] != sameSquaresNoCapture);
    EXPECT_TRUE(moves[1] != sameSquaresOtherMover);
    EXPECT_TRUE(moves[0] != makeDropMove(Gold, 40));
    EXPECT_EQ(std::find(moves.begin(), moves.end(), capture) - moves.begin(), 1);
    EXPECT_EQ(std::find(moves.begin(), moves.end(), sameSquaresNoCapture), moves.end());
}

TEST(Limits, DefaultIsAllZero) {
    const LimitsType l;
    EXPECT_TRUE(l.searchMoves.empty());
    for (Color c : {Black, White}) {
        EXPECT_EQ(l.time[c], 0);
        EXPECT_EQ(l.inc[c], 0);
    }
    EXPECT_EQ(l.nodesPerMs + l.movesToGo + l.depth + l.moveTime + l.mate + l.infinite + l.ponder, 0);
    EXPECT_EQ(l.nodes, 0u);
    EXPECT_EQ(l.startTime, 0);
}

// Only clock limits leave time management on; any one other limit turns it off.
TEST(Limits, TimeManagementOnlyWithoutOtherLimits) {
    struct Case {
        const char* name;
        // A lambda without captures converts to a plain function pointer, which lets each row
        // carry its own setter.
        void (*set)(LimitsType&);
        bool managed;
    };
    const Case cases[] = {
        {"nothing", [](LimitsType&) {}, true},
        {"clocks", [](LimitsType& l) { l.time[Black] = 60000; l.time[White] = 50000; l.inc[Black] = 1000; }, true},
        {"clocks and ponder", [](LimitsType& l) { l.time[Black] = 60000; l.ponder = 1; }, true},
        {"nodestime", [](LimitsType& l) { l.time[Black] = 60000; l.nodesPerMs = 600; }, true},
        {"infinite", [](LimitsType& l) { l.infinite = 1; }, false},
        {"mate", [](LimitsType& l) { l.mate = 5000; }, false},
        {"depth", [](LimitsType& l) { l.depth = 3; }, false},
        {"movetime", [](LimitsType& l) { l.moveTime = 1000; }, false},
        {"nodes", [](LimitsType& l) { l.nodes = 1ull << 40; }, false},
        {"clocks and byoyomi", [](LimitsType& l) { l.time[White] = 60000; l.moveTime = 9000; }, false},
    };
    for (const Case& c : cases) {
        // A fresh record for each row keeps a limit set by one row from switching off time
        // management in the next.
        LimitsType l;
        c.set(l);
        EXPECT_EQ(l.useTimeManagement(), c.managed) << c.name;
        // The global copy carries every field.
        Search::Limits = l;
        EXPECT_EQ(Search::Limits.useTimeManagement(), c.managed) << c.name;
        EXPECT_EQ(Search::Limits.time[Black], l.time[Black]) << c.name;
        EXPECT_EQ(Search::Limits.nodes, l.nodes) << c.name;
    }
    // The global outlives the test; without this reset the last row's White clock and moveTime of
    // 9000 would stay in force.
    Search::Limits = LimitsType();
}

}  // namespace
