#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "board/position.hpp"
#include "support/boardText.hpp"

namespace {

// Plays USI moves into records that outlive the moves (a deque never moves them).
struct Game {
    Position pos;
    std::deque<StateInfo> states;

    explicit Game(const std::string& sfen) { EXPECT_TRUE(pos.set(sfen, nullptr)) << sfen; }
    void play(const std::string& move) {
        const Move m = usiMove(pos, move);
        ASSERT_TRUE(pos.moveIsPseudoLegal(m, true)) << move;
        ASSERT_TRUE((pos.pseudoLegalMoveIsLegal<false, false>(m, pos.pinnedBB()))) << move;
        states.emplace_back();
        pos.doMove(m, states.back());
    }
};

TEST(Repetition, RepeatedCycleIsADrawEachTime) {
    Game g(DefaultStartPositionSFEN);
    const char* cycle[] = {"2h3h", "8b7b", "3h2h", "7b8b"};
    // Before four plies nothing can repeat.
    for (int ply = 0; ply < 4; ++ply) {
        EXPECT_EQ(g.pos.isDraw(16), NotRepeated) << ply;
        g.play(cycle[ply]);
    }
    // From here on every position occurred four plies before; after twelve
    // plies the start position stands for the fourth time.
    for (int ply = 4; ply < 12; ++ply) {
        EXPECT_EQ(g.pos.isDraw(16), DrawByRepetition) << ply;
        g.play(cycle[ply % 4]);
    }
    EXPECT_EQ(g.pos.isDraw(16), DrawByRepetition);

    // A copy continues the history of its source.
    const Position copy = g.pos;
    EXPECT_EQ(copy.isDraw(16), DrawByRepetition);

    // A null move cuts the look-back.
    StateInfo backup;
    g.pos.doNullMove<true>(backup);
    EXPECT_EQ(g.pos.isDraw(16), NotRepeated);
    g.pos.doNullMove<false>(backup);
    EXPECT_EQ(g.pos.isDraw(16), DrawByRepetition);
}

TEST(Repetition, PerpetualCheck) {
    // Black's rook checks on every move, White's king steps back and forth.
    Game g(sfenOf({{"5a", "k"}, {"9b", "R"}, {"1i", "K"}}));
    const char* cycle[] = {"9b9a", "5a5b", "9a9b", "5b5a"};
    for (const char* m : cycle) g.play(m);
    // Black to move, and every Black move since the repetition gave check.
    EXPECT_EQ(g.pos.isDraw(16), PerpetualCheckLoss);
    g.play(cycle[0]);
    EXPECT_EQ(g.pos.isDraw(16), PerpetualCheckWin);  // White to move: Black has been checking
    g.play(cycle[1]);
    EXPECT_EQ(g.pos.isDraw(16), PerpetualCheckLoss);
}

TEST(Repetition, SameBoardOtherHands) {
    // Black's rook takes the pawn, White drops it back and walks it home:
    // the board repeats, and Black has gained a pawn.
    Game g(sfenOf({{"5a", "k"}, {"5d", "p"}, {"5h", "R"}, {"9i", "K"}}, "b", "p"));
    const char* cycle[] = {"5h5d", "P*5c", "5d5h", "5c5d"};
    for (const char* m : cycle) g.play(m);
    EXPECT_EQ(g.pos.isDraw(16), SuperiorHand);
    g.play(cycle[0]);
    // White to move holds one pawn fewer than four plies ago.
    EXPECT_EQ(g.pos.isDraw(16), InferiorHand);
}

// A made-up history behind a position: record i lies i plies back.  Every
// record has its own board key unless a case copies the current one in.
struct History {
    Position pos;
    std::vector<StateInfo> back;

    explicit History(int plies, const std::string& hands = "2P") : back(static_cast<size_t>(plies)) {
        EXPECT_TRUE(pos.set(sfenOf({{"5a", "k"}, {"5i", "K"}}, "b", hands), nullptr));
        StateInfo& cur = *pos.state();
        for (int i = 0; i < plies; ++i) {
            back[i] = StateInfo{};
            back[i].boardKey = 0x1000 + 2 * i;
            back[i].previous = i + 1 < plies ? &back[i + 1] : nullptr;
        }
        cur.previous = back.empty() ? nullptr : &back[0];
        cur.pliesSinceNull = plies;
    }
    StateInfo& current() { return *pos.state(); }
    StateInfo& at(int distance) { return back[distance - 1]; }
    void repeatAt(int distance) {
        at(distance).boardKey = current().boardKey;
        at(distance).handKey = current().handKey;
        at(distance).hand = current().hand;
    }
    // Same board, same side, another hand.
    void sameBoardAt(int distance, Hand h) {
        at(distance).boardKey = current().boardKey;
        at(distance).handKey = current().handKey + 2;
        at(distance).hand = h;
    }
};

Hand hand(uint32_t pawns, uint32_t golds) {
    Hand h;
    h.set(HandPawn, pawns);
    h.set(HandGold, golds);
    return h;
}

TEST(Repetition, LookBackLimits) {
    struct Case {
        int plies;       // plies since the position was set (or the null move)
        int maxPly;
        int distance;    // where the earlier occurrence lies
        RepetitionResult expected;
    };
    const Case cases[] = {
        {3, 16, 4, NotRepeated},  // fewer than four plies: never a verdict
        {4, 16, 4, DrawByRepetition},
        {30, 16, 16, DrawByRepetition},
        {30, 16, 18, NotRepeated},  // beyond maxPly
        {9, 16, 8, DrawByRepetition},
        {9, 16, 10, NotRepeated},   // beyond the plies since the null move
        {12, 20, 20, NotRepeated},
        {24, 20, 20, DrawByRepetition},
        {30, 16, 5, NotRepeated},   // odd distances are never looked at
    };
    for (const Case& c : cases) {
        History h(std::max(c.plies, c.distance));
        h.current().pliesSinceNull = c.plies;
        h.repeatAt(c.distance);
        EXPECT_EQ(h.pos.isDraw(c.maxPly), c.expected) << c.plies << " " << c.maxPly << " " << c.distance;
    }
}

TEST(Repetition, VerdictRules) {
    {
        // Checks by both sides throughout: the side to move is tested first and loses.
        History h(8);
        h.repeatAt(4);
        h.current().checkStreak[Black] = 4;
        h.current().checkStreak[White] = 4;
        EXPECT_EQ(h.pos.isDraw(16), PerpetualCheckLoss);
        // Our checks cover only the last two plies: not perpetual.
        h.current().checkStreak[Black] = 2;
        EXPECT_EQ(h.pos.isDraw(16), PerpetualCheckWin);
        h.current().checkStreak[White] = 2;
        EXPECT_EQ(h.pos.isDraw(16), DrawByRepetition);
        // A repetition six plies back needs six plies of checks.
        History far(8);
        far.repeatAt(6);
        far.current().checkStreak[White] = 4;
        EXPECT_EQ(far.pos.isDraw(16), DrawByRepetition);
        far.current().checkStreak[White] = 6;
        EXPECT_EQ(far.pos.isDraw(16), PerpetualCheckWin);
    }
    {
        // The current hand holds two pawns.
        History more(8);
        more.sameBoardAt(4, hand(1, 0));
        EXPECT_EQ(more.pos.isDraw(16), SuperiorHand);
        History fewer(8);
        fewer.sameBoardAt(4, hand(3, 0));
        EXPECT_EQ(fewer.pos.isDraw(16), InferiorHand);
        // One pawn more but one gold fewer decides nothing; the look-back goes on.
        History mixed(8);
        mixed.sameBoardAt(4, hand(1, 1));
        EXPECT_EQ(mixed.pos.isDraw(16), NotRepeated);
        mixed.repeatAt(6);
        EXPECT_EQ(mixed.pos.isDraw(16), DrawByRepetition);
        // The nearest earlier board decides.
        History nearest(8);
        nearest.sameBoardAt(4, hand(1, 0));
        nearest.repeatAt(6);
        EXPECT_EQ(nearest.pos.isDraw(16), SuperiorHand);
    }
}

}  // namespace
