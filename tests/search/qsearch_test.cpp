#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/generateMoves.hpp"
#include "board/position.hpp"
#include "search/searchRecords.hpp"
#include "search/tt.hpp"
#include "support/boardText.hpp"
#include "support/searchProbe.hpp"

// With the evaluation tables all zero (as in the unit tests) the static
// evaluation is the material balance from the side to move's view.

namespace {

using Search::ProbeParent;
using Search::ProbeResult;
using Search::SearchProbe;

struct Stored {
    bool found;
    Score value;
    Score eval;
    BoundKind bound;
    int depth;
    uint16_t move;
};

Stored storedFor(const Position& pos) {
    bool found;
    const TranspositionEntry* e = TT.probe(pos.getKey(), found);
    return {found, e->value(), e->eval(), e->bound(), e->depth(), e->move16()};
}

bool tableIsEmpty() {
    for (uint64_t c = 0; c < TT.clusterCount(); ++c)
        for (const TranspositionEntry& e : TT.firstEntry(c)->entry)
            if (e.keyTag() != 0) return false;
    return true;
}

std::vector<std::string> texts(const std::vector<Move>& moves) {
    std::vector<std::string> out;
    for (Move m : moves) out.push_back(m.toUSI());
    return out;
}

class QsearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedDraw[0] = Search::DrawScore[0];
        savedDraw[1] = Search::DrawScore[1];
    }
    void TearDown() override {
        Search::DrawScore[0] = savedDraw[0];
        Search::DrawScore[1] = savedDraw[1];
    }
    int savedDraw[2];
};

// Black 540 up (a gold far from everything), nothing to capture, no mate.
const std::string QuietGoldUp = sfenOf({{"5a", "k"}, {"5i", "K"}, {"9i", "G"}});

TEST_F(QsearchTest, PlyLimitGivesTheDrawScoreOfTheSideToMove) {
    Search::DrawScore[Black] = -7;
    Search::DrawScore[White] = 11;
    for (const char* side : {"b", "w"}) {
        SearchProbe probe(sfenOf({{"5a", "k"}, {"5e", "r"}, {"5f", "P"}, {"5i", "K"}}, side));
        const ProbeResult r = probe.quiescence(-OuterBoundScore, OuterBoundScore, 0, ProbeParent{127});
        EXPECT_EQ(r.value, side[0] == 'b' ? -7 : 11) << side;
        EXPECT_EQ(r.nodes, 0u);
        EXPECT_TRUE(r.pv.empty());
        EXPECT_TRUE(tableIsEmpty());
    }
    // One ply earlier the node is searched.
    const ProbeResult r = Search::quiescenceProbe(QuietGoldUp, -1000, 1000, 0, 1, ProbeParent{126});
    EXPECT_EQ(r.value, 540);
    EXPECT_FALSE(tableIsEmpty());
}

TEST_F(QsearchTest, MateInOneScoresMateMinusPly) {
    // G*5b, the pawn on 5c guarding it.
    const std::string sfen = sfenOf({{"5a", "k"}, {"5c", "P"}, {"5i", "K"}}, "b", "G");
    struct Case {
        int parentPly;
        Score alpha, beta;
        Score expected;
    };
    for (const Case& c : {Case{0, -OuterBoundScore, OuterBoundScore, 32599}, Case{9, -100, 100, 32590},
                          Case{0, 0, 1, 32599}}) {
        SearchProbe probe(sfen);
        const ProbeResult r = probe.quiescence(c.alpha, c.beta, 0, ProbeParent{c.parentPly});
        EXPECT_EQ(r.value, c.expected) << c.parentPly << " " << c.alpha;
        EXPECT_EQ(r.nodes, 0u);
        EXPECT_TRUE(r.pv.empty());
        EXPECT_FALSE(storedFor(probe.position()).found) << "a mate in one is not stored";
    }
}

TEST_F(QsearchTest, ScoutMateInOneTakesAUsableTableCutFirst) {
    const std::string sfen = sfenOf({{"5a", "k"}, {"5c", "P"}, {"5i", "K"}}, "b", "G");
    struct Case {
        int depth;
        BoundKind bound;
        Score expected;
    };
    // At depth 0 an entry of depth -1 is too shallow; a value >= beta needs a lower bound.
    for (const Case& c : {Case{0, LowerBound, 123}, Case{-1, LowerBound, 32599}, Case{0, UpperBound, 32599}}) {
        SearchProbe probe(sfen);
        const Key key = probe.position().getKey();
        bool found;
        TT.probe(key, found)->save(key, 123, c.bound, c.depth, NoMove, 0);
        EXPECT_EQ(probe.quiescence(0, 1).value, c.expected) << c.depth << " " << c.bound;
    }
}

TEST_F(QsearchTest, NoCapturesStandsPatAndStoresItsBound) {
    struct Case {
        const char* side;
        Score alpha, beta;
        Depth depth;
        Score expected;
        BoundKind bound;
        int storedDepth;
    };
    const Case cases[] = {
        {"b", -1000, 1000, 0, 540, ExactBound, 0},   // raised alpha
        {"b", 600, 700, 0, 540, UpperBound, 0},      // below alpha
        {"b", 599, 600, -1, 540, UpperBound, -1},    // scout, deeper quiescence depth
        {"b", -1000, 1000, -1, 540, ExactBound, -1},
        {"b", 100, 200, 0, 540, LowerBound, EvalOnlyDepth},  // stand-pat cut
        {"w", -1000, 1000, 0, -540, ExactBound, 0},
        {"w", -1000, -541, -3, -540, LowerBound, EvalOnlyDepth},
    };
    for (const Case& c : cases) {
        SearchProbe probe(sfenOf({{"5a", "k"}, {"5i", "K"}, {"9i", "G"}}, c.side));
        const ProbeResult r = probe.quiescence(c.alpha, c.beta, c.depth);
        EXPECT_EQ(r.value, c.expected) << c.side << " " << c.alpha << " " << c.beta;
        EXPECT_EQ(r.nodes, 0u);
        const Stored s = storedFor(probe.position());
        ASSERT_TRUE(s.found);
        EXPECT_EQ(s.value, c.expected);
        EXPECT_EQ(s.eval, c.expected);
        EXPECT_EQ(s.bound, c.bound) << c.side << " " << c.alpha << " " << c.beta;
        EXPECT_EQ(s.depth, c.storedDepth) << c.side << " " << c.alpha << " " << c.beta;
        EXPECT_EQ(s.move, 0);
    }
}

// Black 450 up with 6f6e taking an undefended pawn, or 360 up with the pawn
// on 6e defended from 6d.  futilityBase is the stand pat + 128, a pawn's
// capture value 180.
TEST_F(QsearchTest, FutilitySkipsRaiseTheBestValue) {
    const std::string undefended = sfenOf({{"5a", "k"}, {"6e", "p"}, {"6f", "G"}, {"5i", "K"}});
    const std::string defended = sfenOf({{"5a", "k"}, {"6d", "p"}, {"6e", "p"}, {"6f", "G"}, {"5i", "K"}});
    struct Case {
        const std::string* sfen;
        Score alpha;
        Score expected;
        uint64_t nodes;
    };
    // 5d5c+ gives no check: a promotion adds its gain (tokin less pawn, 450).
    const std::string promotion = sfenOf({{"9a", "k"}, {"5d", "P"}, {"5i", "K"}});
    const Case cases[] = {
        {&promotion, 90 + 128 + 450, 90 + 128 + 450, 0},
        {&promotion, 90 + 128 + 449, 90 + 450, 1},  // searched: the white king stands pat
        {&undefended, 800, 450 + 128 + 180, 0},  // futility value 758 <= alpha
        {&undefended, 700, 450 + 180, 1},        // searched: the pawn is won
        {&defended, 700, 360 + 128 + 180, 0},    // futility value 668 <= alpha
        {&defended, 600, 360 + 128, 0},          // base 488 <= alpha and a losing exchange
    };
    for (const Case& c : cases) {
        const ProbeResult r = Search::quiescenceProbe(*c.sfen, c.alpha, 900);
        EXPECT_EQ(r.value, c.expected) << c.alpha;
        EXPECT_EQ(r.nodes, c.nodes) << c.alpha;
    }
}

// 5d5c+ walks into the gold on 5b: a losing exchange, searched all the same;
// the gold takes the new tokin and the stand pat (-450) stays best.
TEST_F(QsearchTest, LosingPawnPromotionIsSearched) {
    const std::string sfen = sfenOf({{"9a", "k"}, {"5b", "g"}, {"5d", "P"}, {"5i", "K"}});
    const ProbeResult r = Search::quiescenceProbe(sfen, -500, 1000);
    EXPECT_EQ(r.value, -450);
    EXPECT_EQ(r.nodes, 2u);
    // A losing capture is not: a gold taking a defended pawn.
    const ProbeResult capture =
        Search::quiescenceProbe(sfenOf({{"5a", "k"}, {"6d", "p"}, {"6e", "p"}, {"6f", "G"}, {"5i", "K"}}), 300, 1000);
    EXPECT_EQ(capture.value, 360);
    EXPECT_EQ(capture.nodes, 0u);
}

TEST_F(QsearchTest, InCheckWithoutEvasionIsMated) {
    // The gold on 5h, guarded by the pawn on 5g, covers every escape.
    const std::string sfen = sfenOf({{"5a", "k"}, {"5g", "p"}, {"5h", "g"}, {"5i", "K"}});
    struct Case {
        int parentPly;
        Score alpha, beta;
        Score expected;
    };
    // Mated by the move before the node: at the root (ply 1) "mate 0", at
    // ply 10 by the move 9 plies from the root.
    for (const Case& c : {Case{0, -OuterBoundScore, OuterBoundScore, -32600}, Case{9, -100, 100, -32591},
                          Case{0, -1, 0, -32600}}) {
        SearchProbe probe(sfen);
        ASSERT_TRUE(probe.position().inCheck());
        const ProbeResult r = probe.quiescence(c.alpha, c.beta, 0, ProbeParent{c.parentPly});
        EXPECT_EQ(r.value, c.expected);
        EXPECT_EQ(r.nodes, 0u);
        EXPECT_TRUE(tableIsEmpty());
    }
}

TEST_F(QsearchTest, InCheckSearchesEvasionsAndStoresWithoutEvaluation) {
    // The king takes the checking silver, or steps aside.
    SearchProbe probe(sfenOf({{"5a", "k"}, {"4h", "s"}, {"5i", "K"}}));
    const ProbeResult r = probe.quiescence(-OuterBoundScore, OuterBoundScore);
    EXPECT_EQ(r.value, -495 + 990);
    EXPECT_EQ(texts(r.pv), (std::vector<std::string>{"5i4h"}));
    const Stored s = storedFor(probe.position());
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.eval, UnknownScore);
    EXPECT_EQ(s.bound, ExactBound);
    EXPECT_EQ(s.depth, 0);
}

// On a hit the stored evaluation replaces the evaluation (540 here), and the
// stored value replaces it in turn when its bound points the right way.
TEST_F(QsearchTest, AHitStandsPatOnTheStoredEvaluationAndBound) {
    struct Case {
        Score storedValue;
        BoundKind bound;
        Score beta;
        Score expected;
    };
    const Case cases[] = {
        {800, LowerBound, 1000, 800}, {600, UpperBound, 1000, 600}, {600, LowerBound, 1000, 700},
        {800, UpperBound, 1000, 700}, {600, LowerBound, 650, 700},  // a stand-pat cut on a hit
    };
    for (const Case& c : cases) {
        SearchProbe probe(QuietGoldUp);
        const Key key = probe.position().getKey();
        bool found;
        TT.probe(key, found)->save(key, c.storedValue, c.bound, EvalOnlyDepth, NoMove, 700);
        const ProbeResult r = probe.quiescence(-1000, c.beta);
        EXPECT_EQ(r.value, c.expected) << c.storedValue << " " << c.bound;
        EXPECT_EQ(probe.node().staticEval, 700);
        const Stored s = storedFor(probe.position());
        ASSERT_TRUE(s.found);
        EXPECT_EQ(s.eval, 700);
        if (c.expected >= c.beta) {
            // The cut stores nothing over the entry it hit.
            EXPECT_EQ(s.value, c.storedValue);
            EXPECT_EQ(s.bound, c.bound);
            EXPECT_EQ(s.depth, EvalOnlyDepth);
        } else {
            EXPECT_EQ(s.value, c.expected);
            EXPECT_EQ(s.bound, ExactBound);
            EXPECT_EQ(s.depth, 0);
        }
    }
}

// In check the table value cuts a scout node only from depth 0, a principal
// node uses none of it, and the node stores depth 0 at any quiescence depth.
TEST_F(QsearchTest, InCheckTableRules) {
    const std::string sfen = sfenOf({{"5a", "k"}, {"4h", "s"}, {"5i", "K"}});  // 5i4h wins the silver: 495
    struct Case {
        Score alpha, beta;
        int storedDepth;
        BoundKind bound;
        Score expected;
    };
    for (const Case& c : {Case{0, 1, 0, LowerBound, 123}, Case{0, 1, -1, LowerBound, 495},
                          Case{-1000, 1000, 0, ExactBound, 495}}) {
        SearchProbe probe(sfen);
        const Key key = probe.position().getKey();
        bool found;
        TT.probe(key, found)->save(key, 123, c.bound, c.storedDepth, NoMove, 0);
        EXPECT_EQ(probe.quiescence(c.alpha, c.beta).value, c.expected) << c.alpha << " " << c.storedDepth;
    }
    SearchProbe probe(sfen);
    EXPECT_EQ(probe.quiescence(-1000, 1000, -3).value, 495);
    const Stored s = storedFor(probe.position());
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.depth, 0);
    EXPECT_EQ(s.eval, UnknownScore);
    EXPECT_EQ(probe.node().staticEval, UnknownScore);
}

// Once an evasion has been searched without being mated, a non-capture with
// a losing exchange is left out: the gold drops on 5b..5g hang to the rook,
// the one on 5h next to the king does not.  Searched: the four king steps and
// G*5h, each leaving Black 450 down.
TEST_F(QsearchTest, InCheckLosingEvasionsAreSkippedOnceOneWasSearched) {
    SearchProbe probe(sfenOf({{"9c", "k"}, {"5a", "r"}, {"5i", "K"}}, "b", "G"));
    ASSERT_TRUE(probe.position().inCheck());
    const ProbeResult r = probe.quiescence(-1000, 1000);
    EXPECT_EQ(r.value, -450);
    EXPECT_EQ(r.nodes, 5u);
}

TEST_F(QsearchTest, AfterANullMoveTheEvaluationIsTempoMinusThePreviousOne) {
    struct Case {
        Move parentMove;
        Score parentEval;
        Score expected;
    };
    for (const Case& c : {Case{NoMove, 100, 540}, Case{NullMove, 100, 40 - 100}, Case{NullMove, -700, 740}}) {
        SearchProbe probe(QuietGoldUp);
        const ProbeResult r = probe.quiescence(-1000, 1000, 0, ProbeParent{0, c.parentMove, c.parentEval});
        EXPECT_EQ(r.value, c.expected);
        const Stored s = storedFor(probe.position());
        ASSERT_TRUE(s.found);
        EXPECT_EQ(s.eval, c.expected);
    }
}

TEST_F(QsearchTest, CapturesResolveIntoAPrincipalVariation) {
    // Pawn or gold takes the silver on 5e; the gold on 5d can take back, and
    // loses itself to the other.  Black ends a silver up, White stands pat.
    const std::string sfen = sfenOf({{"5a", "k"}, {"5d", "g"}, {"5e", "s"}, {"4f", "G"}, {"5f", "P"}, {"5i", "K"}});
    const ProbeResult r = Search::quiescenceProbe(sfen, -OuterBoundScore, OuterBoundScore);
    EXPECT_EQ(r.value, -405 + 990);
    EXPECT_EQ(texts(r.pv), (std::vector<std::string>{"5f5e"}));
    // The same from White's side, every piece turned around.
    const ProbeResult w = Search::quiescenceProbe(
        sfenOf(mirrored({{"5a", "k"}, {"5d", "g"}, {"5e", "s"}, {"4f", "G"}, {"5f", "P"}, {"5i", "K"}}), "w"),
        -OuterBoundScore, OuterBoundScore);
    EXPECT_EQ(w.value, r.value);
    EXPECT_EQ(texts(w.pv), (std::vector<std::string>{"5d5e"}));
}

}  // namespace

namespace {

// Every build (both instruction sets, the sanitizer builds) must search the
// same tree: the figures below were recorded once and must never drift
// without a change to the search itself.
TEST_F(QsearchTest, MiddleGameTreesAreTheSameInEveryBuild) {
    struct Case {
        const char* sfen;
        uint64_t nodes;
        int64_t valueSum;
    };
    const Case cases[] = {
        {"ln1g3nl/1r1s1kg2/p1pp1p1pp/4p1s2/1p5P1/2P1P1P2/PPSP1PN1P/2G2S1R1/LN1K1G2L b BPb 41", 98, 24930},
        {"ln3g1nl/1+R2g1k2/p1pp1pspp/4p1p2/5N3/2P3P2/PP1P1P1PP/1S1G5/LNK3G1L b RBSPbsp 71", 656, -420615},
        {"l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1", 1342, 231615},
        {"l6nl/2+P1K4/p2G1S2p/9/1p2p2p1/1P2P2P1/P2g2s1P/4k4/L2+p3NL b RBGSN3Prbgsn3p 150", 4974, 104940},
    };
    for (const Case& c : cases) {
        SearchProbe probe(c.sfen);
        Position& pos = probe.position();
        ExtMove legal[MoveListCapacity];
        const ExtMove* const end = generateMoves<AllLegal>(legal, pos);
        uint64_t nodes = 0;
        int64_t valueSum = 0;
        StateInfo st;
        for (const ExtMove* m = legal; m < end; ++m) {
            pos.doMove(m->move, st);
            const ProbeResult r = probe.quiescence(-OuterBoundScore, OuterBoundScore, 0, ProbeParent{0, m->move, 0});
            pos.undoMove(m->move);
            nodes += r.nodes;
            valueSum += r.value;
        }
        EXPECT_EQ(nodes, c.nodes) << c.sfen;
        EXPECT_EQ(valueSum, c.valueSum) << c.sfen;
    }
}

}  // namespace
