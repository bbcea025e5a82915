#include "search/history.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "board/position.hpp"
#include "search/thread.hpp"
#include "support/boardText.hpp"

namespace {

TEST(HistoryBonus, BonusAndPenaltyByDepth) {
    struct Case {
        Depth d;
        Score bonus, penalty;
    };
    // d*d + 2d - 2 and, for the penalty, the bonus one ply deeper.
    for (const Case& c : {Case{1, 1, 6}, Case{2, 6, 13}, Case{3, 13, 22}, Case{6, 46, 61}, Case{13, 193, 222},
                          Case{17, 321, 358}}) {
        EXPECT_EQ(historyBonus(c.d), c.bonus) << "depth " << c.d;
        EXPECT_EQ(historyBonus(c.d + 1), c.penalty) << "depth " << c.d;
    }
}

TEST(GravityUpdate, TableOfCases) {
    struct Case {
        int32_t before, b, divisor, after;
    };
    const Case cases[] = {
        {0, 13, 324, 416},
        {100, -13, 936, -317},       // 100 - 1300/936 - 416
        {-100, 13, 324, 320},        // -1300/324 truncates toward zero to -4
        {416, 13, 324, 816},         // 416 - 5408/324 + 416
        {5000, 323, 324, 5000 - 4984 + 10336},
        {1234, 324, 324, 1234},      // a bonus at depth 18 and deeper changes nothing
        {1234, -324, 936, 1234},
        {-77, -358, 324, -77},       // a penalty at depth 17
        {-77, 1000, 936, -77},
    };
    for (const Case& c : cases) {
        int32_t t = c.before;
        gravityUpdate(t, c.b, c.divisor);
        EXPECT_EQ(t, c.after) << c.before << " with " << c.b << " / " << c.divisor;
    }
}

TEST(GravityUpdate, RepeatedMaximalAmountsStayBounded) {
    for (const int32_t divisor : {FromToHistoryDivisor, ReplyHistoryDivisor}) {
        int32_t up = 0, down = 0;
        for (int i = 0; i < 100000; ++i) {
            gravityUpdate(up, 323, divisor);
            gravityUpdate(down, -323, divisor);
            ASSERT_LE(up, 32 * divisor + 323);
            ASSERT_GE(down, -32 * divisor - 323);
        }
        // Close to the pull's target, not stuck far below it.
        EXPECT_GT(up, 31 * divisor);
        EXPECT_LT(down, -31 * divisor);
    }
}

// A search thread of its own, a position owned by it and a search stack in
// which ss has four plies before it.
class UpdateStats : public ::testing::Test {
protected:
    // After 7g7f 3c3d: Black to move, White's pawn on 3d.
    const std::string sfen = "lnsgkgsnl/1r5b1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL b - 3";

    void SetUp() override {
        ASSERT_TRUE(pos.set(sfen, thread.get()));
        ss = stack + 5;
        (ss - 1)->currentMove = makeBoardMove(Pawn, usiSquare("3c"), usiSquare("3d"), NoType, false);
        (ss - 2)->currentMove = makeBoardMove(Pawn, usiSquare("7g"), usiSquare("7f"), NoType, false);
    }
    ReplyHistory& replyTable(Piece pc, const char* to) { return thread->movePairHistory[pc][usiSquare(to)]; }
    int32_t fromTo(Move m) const { return thread->fromToHistory[pos.turn()][m.from()][m.to()]; }
    int32_t reply(const ReplyHistory& t, Move m) const { return t[pos.movedPiece(m)][m.to()]; }

    std::unique_ptr<Thread> thread{new Thread(0)};
    Position pos;
    Search::Stack stack[8] = {};
    Search::Stack* ss = nullptr;
};

TEST_F(UpdateStats, KillersShiftOnlyForANewMove) {
    const Move a = usiMove(pos, "2g2f"), b = usiMove(pos, "6i7h"), c = usiMove(pos, "1g1f");
    struct Case {
        Move before[2], move, after[2];
    };
    const Case cases[] = {
        {{NoMove, NoMove}, a, {a, NoMove}},
        {{a, b}, c, {c, a}},
        {{a, b}, a, {a, b}},  // already first: the second stays
        {{a, b}, b, {b, a}},
    };
    for (const Case& k : cases) {
        ss->killers[0] = k.before[0];
        ss->killers[1] = k.before[1];
        Search::update_stats(pos, ss, k.move, nullptr, 0, historyBonus(2));
        EXPECT_EQ(ss->killers[0], k.after[0]);
        EXPECT_EQ(ss->killers[1], k.after[1]);
    }
}

TEST_F(UpdateStats, CounterMoveOnlyAfterARealMove) {
    const Move m = usiMove(pos, "2g2f");
    const Square prevSq = usiSquare("3d");

    // At the root or after a null move the previous ply has no reply table.
    Search::update_stats(pos, ss, m, nullptr, 0, historyBonus(4));
    EXPECT_EQ(thread->counterMoveTable[WhitePawn][prevSq], NoMove);

    (ss - 1)->replyHistory = &replyTable(WhitePawn, "3d");
    Search::update_stats(pos, ss, m, nullptr, 0, historyBonus(4));
    EXPECT_EQ(thread->counterMoveTable[WhitePawn][prevSq], m);
}

TEST_F(UpdateStats, RewardsTheMoveAndPenalisesTheOtherQuiets) {
    ReplyHistory& one = replyTable(WhitePawn, "3d");
    ReplyHistory& four = replyTable(BlackPawn, "7f");
    (ss - 1)->replyHistory = &one;
    (ss - 2)->replyHistory = nullptr;  // skipped
    (ss - 4)->replyHistory = &four;

    const Move best = usiMove(pos, "2g2f");
    const std::vector<Move> quiets = {usiMove(pos, "6i7h"), usiMove(pos, "1g1f"), usiMove(pos, "5i6h")};
    const Score b = historyBonus(3);  // 13: one update from zero moves an entry by 32 * 13
    Search::update_stats(pos, ss, best, quiets.data(), static_cast<int>(quiets.size()), b);

    EXPECT_EQ(fromTo(best), 416);
    EXPECT_EQ(reply(one, best), 416);
    EXPECT_EQ(reply(four, best), 416);
    for (const Move q : quiets) {
        EXPECT_EQ(fromTo(q), -416);
        EXPECT_EQ(reply(one, q), -416);
        EXPECT_EQ(reply(four, q), -416);
    }
    // White's side of the from-to table is untouched.
    EXPECT_EQ(thread->fromToHistory[White][best.from()][best.to()], 0);

    // A second reward goes through the gravity rule: 416 - 5408/324 + 416.
    Search::update_stats(pos, ss, best, nullptr, 0, b);
    EXPECT_EQ(fromTo(best), 816);
    EXPECT_EQ(reply(one, best), 416 - 5408 / 936 + 416);
}

TEST(UpdateCmStats, SkipsNullTablesAndLeavesOthersAlone) {
    std::unique_ptr<Thread> thread(new Thread(0));
    Search::Stack stack[8] = {};
    Search::Stack* ss = stack + 5;
    ReplyHistory& two = thread->movePairHistory[BlackGold][10];
    (ss - 2)->replyHistory = &two;
    (ss - 3)->replyHistory = &thread->movePairHistory[BlackGold][11];  // three plies back is never used
    Search::update_cm_stats(ss, WhiteSilver, 40, -historyBonus(5));
    EXPECT_EQ(two[WhiteSilver][40], -32 * 33);
    EXPECT_EQ(thread->movePairHistory[BlackGold][11][WhiteSilver][40], 0);
}

TEST(UpdateStatsDrops, DropOriginsAreEightyOneToEightySeven) {
    std::unique_ptr<Thread> thread(new Thread(0));
    Position pos;
    ASSERT_TRUE(pos.set(sfenOf({{"5i", "K"}, {"5a", "k"}}, "b", "RBGSNLP"), thread.get()));
    Search::Stack stack[8] = {};
    const struct {
        const char* text;
        int origin;
    } drops[] = {{"P*5e", 81}, {"L*5e", 82}, {"N*5e", 83}, {"S*5e", 84}, {"B*5e", 85}, {"R*5e", 86}, {"G*5e", 87}};
    const Square to = usiSquare("5e");
    for (const auto& d : drops) {
        Search::update_stats(pos, stack + 5, usiMove(pos, d.text), nullptr, 0, historyBonus(3));
        EXPECT_EQ(thread->fromToHistory[Black][d.origin][to], 416) << d.text;
    }
    // The same drop again shares the entry.
    Search::update_stats(pos, stack + 5, usiMove(pos, "P*5e"), nullptr, 0, historyBonus(3));
    EXPECT_EQ(thread->fromToHistory[Black][81][to], 816);
}

}  // namespace
