#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "board/generateMoves.hpp"
#include "board/position.hpp"
#include "evaluation/evaluate.hpp"
#include "search/alphaBeta.hpp"
#include "search/searchTables.hpp"
#include "search/thread.hpp"
#include "search/tt.hpp"
#include "support/boardText.hpp"
#include "support/searchProbe.hpp"

namespace {

using Search::ProbeParent;
using Search::ProbeResult;
using Search::SearchProbe;

// The record before a node at that ply (the root is ply 1).
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

ProbeParent atPly(int ply) {
    ProbeParent p;
    p.ply = ply - 1;
    return p;
}

TranspositionEntry* entryOf(Key key, bool& found) { return TT.probe(key, found); }

class AlphaBetaTest : public ::testing::Test {
protected:
    void SetUp() override {
        Search::Limits = Search::LimitsType{};
        Search::Signals.stop = false;
        Search::DrawScore[Black] = Search::DrawScore[White] = 0;
    }
    void TearDown() override {
        Search::Signals.stop = false;
        Search::DrawScore[Black] = Search::DrawScore[White] = 0;
        Threads.main()->rootMoves.clear();
    }

    // Plays USI texts on the probe's position, each checked to be legal there.
    static void play(SearchProbe& probe, const std::vector<std::string>& texts) {
        for (const std::string& t : texts) {
            const Move m = usiMove(probe.position(), t);
            ASSERT_TRUE(probe.position().moveIsPseudoLegal(m, true)) << t;
            const Bitboard pinned = probe.position().pinnedBB();
            ASSERT_TRUE((probe.position().pseudoLegalMoveIsLegal<false, false>(m, pinned))) << t;
            probe.play(m);
        }
    }
};

// ---- Verdicts at node entry: repetition, hands, stop, ply limit, mate distance, entering king ----

const std::string KingsAlone = sfenOf({{"5i", "K"}, {"2h", "R"}, {"5a", "k"}});
// Black's rook checks from file 1 and file 2 in turn; White's king walks between 1a and 2a.
const std::string RookAndKing = sfenOf({{"5i", "K"}, {"2i", "R"}, {"1a", "k"}});
// Black's gold takes a pawn and steps back, White drops the pawn again, both kings walk
// back home: after eight plies the board is the same and Black holds one more pawn.
const std::string PawnTrade = sfenOf({{"5i", "K"}, {"5f", "G"}, {"5e", "p"}, {"1a", "k"}}, "b", "p");
const std::vector<std::string> PawnTradeLine = {"5f5e", "1a1b", "5e5f", "P*5e", "5i4i", "1b2a", "4i5i", "2a1a"};
// Black's king entered the camp with ten pieces worth 18 points there and two bishops in
// hand (10 points): 28 points, enough for Black.
std::string enteredKing(int moveNumber) {
    return sfenOf({{"5b", "K"}, {"1c", "R"}, {"9c", "R"}, {"4a", "G"}, {"6a", "G"}, {"4b", "S"}, {"6b", "S"},
                   {"2a", "+P"}, {"3a", "+P"}, {"7a", "+P"}, {"8a", "+P"}, {"5i", "k"}},
                  "b", "2B", moveNumber);
}

struct EntryCase {
    const char* name;
    std::string sfen;
    std::vector<std::string> line;
    NodeType nodeType;
    int ply;
    Score alpha, beta;
    bool stop;
    Score verdict;  // the score of the verdict
    bool searches;  // the verdict does not apply: the node makes moves instead
};
constexpr Score NoVerdict = 123456;

TEST_F(AlphaBetaTest, NodeEntryVerdictsScoreAsTheirRulesSay) {
    const int p = 3;
    const std::vector<std::string> rookLoss = {"2i1i", "1a2a", "1i2i", "2a1a"};
    std::vector<std::string> rookWin = rookLoss;
    rookWin.push_back("2i1i");
    std::vector<std::string> pawnTradeWhite = PawnTradeLine;
    pawnTradeWhite.push_back("5f5e");
    // Searching nodes get windows that keep futility and razoring off.
    const EntryCase cases[] = {
        {"plain repetition gives the mover's draw score", KingsAlone, {"5i4h", "5a4b", "4h5i", "4b5a"}, ScoutNode, p,
         -100, -99, false, -9, false},
        // The game ended with the move into this ply-3 node, 2 plies from the root.
        {"repetition under our own checks loses", RookAndKing, rookLoss, ScoutNode, p, -100, -99, false, -32598,
         false},
        {"repetition under their checks wins", RookAndKing, rookWin, PrincipalNode, p, -100, 100, false, 32598,
         false},
        {"the same board with more in hand", PawnTrade, PawnTradeLine, ScoutNode, p, -100, -99, false,
         MateThresholdScore, false},
        {"the same board with less in hand", PawnTrade, pawnTradeWhite, ScoutNode, p, -100, -99, false,
         -MateThresholdScore, false},
        {"more in hand at ply 4", PawnTrade, PawnTradeLine, PrincipalNode, 4, -100, 100, false, MateThresholdScore,
         false},
        {"more in hand right after the root", PawnTrade, PawnTradeLine, PrincipalNode, 2, -2000, 2000, false,
         NoVerdict, true},
        {"less in hand right after the root", PawnTrade, pawnTradeWhite, PrincipalNode, 2, -2000, 2000, false,
         NoVerdict, true},
        {"a raised stop gives the draw score", KingsAlone, {}, ScoutNode, p, -100, -99, true, -9, false},
        {"past the ply limit: the draw score", KingsAlone, {}, PrincipalNode, PlyLimit + 1, -100, 100, false, -9,
         false},
        {"at the ply limit the node still searches", KingsAlone, {}, PrincipalNode, PlyLimit, -2000, 2000, false,
         NoVerdict, true},
        // alpha 32596 at ply 5: beta becomes 32595 (a mate with this node's own
        // move, 5 plies from the root) at most, so alpha >= beta.
        {"mate distance: no mate can beat alpha", KingsAlone, {}, ScoutNode, 5, 32596, 32597, false, 32596, false},
        // At ply 5 alpha rises to -32596 (mated by the move before, 4 plies from
        // the root), above beta -32597.
        {"mate distance: no mated score can be below beta", KingsAlone, {}, PrincipalNode, 5, -OuterBoundScore,
         -32597, false, -32596, false},
        {"entering king after move 200", enteredKing(102), {}, ScoutNode, p, -100, -99, false, MateScore - p, false},
        {"entering king at the root", enteredKing(102), {}, PrincipalNode, 1, -OuterBoundScore, OuterBoundScore,
         false, MateScore - 1, false},
        {"entering king at move 200 is not tested", enteredKing(101), {}, PrincipalNode, p, 9000, 9500, false,
         MateScore - p, true},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        SearchProbe probe(c.sfen, 16);
        play(probe, c.line);
        const Color us = probe.position().turn();
        Search::DrawScore[us] = -9;
        Search::DrawScore[oppositeColor(us)] = 9;
        Search::Signals.stop = c.stop;
        const ProbeResult r = probe.alphaBeta(c.nodeType, c.alpha, c.beta, 2, atPly(c.ply));
        Search::Signals.stop = false;
        if (c.searches) {
            EXPECT_GT(r.nodes, 0u);
            if (c.verdict != NoVerdict) {
                EXPECT_NE(r.value, c.verdict);
            }
        } else {
            EXPECT_EQ(r.value, c.verdict);
            EXPECT_EQ(r.nodes, 0u);
        }
    }
}

// ---- Mates ----

// Gold dropped on 1b, guarded by the pawn on 1c, mates the king in the corner.
const std::string GoldDropMate = sfenOf({{"5i", "K"}, {"1c", "P"}, {"1a", "k"}}, "b", "G");

TEST_F(AlphaBetaTest, MateInOneIsFoundAtEveryDepthAndScoredAsMateInOne) {
    for (Depth depth = 1; depth <= 4; ++depth) {
        SCOPED_TRACE(depth);
        SearchProbe probe(GoldDropMate, 16);
        const ProbeResult r = probe.alphaBeta(PrincipalNode, -OuterBoundScore, OuterBoundScore, depth);
        // The reply at ply 2 has no legal move: the mate came 1 ply from the
        // root, 32599 at the root ("mate 1").
        EXPECT_EQ(r.value, 32599);
        ASSERT_FALSE(r.pv.empty());
        EXPECT_EQ(r.pv[0].toUSI(), "G*1b");
    }
}

TEST_F(AlphaBetaTest, MateInOneStoreOverwritesWhateverTheEntryHeld) {
    SearchProbe probe(GoldDropMate, 16);
    const Key key = probe.position().getKey();
    const Move other = usiMove(probe.position(), "5i4h");
    bool found;
    // A deep exact entry that the store rule would never replace at depth 3.
    entryOf(key, found)->save(key, 100, ExactBound, 30, other, 7);
    const int ply = 3;
    const ProbeResult r = probe.alphaBeta(PrincipalNode, -OuterBoundScore, OuterBoundScore, 3, atPly(ply));
    EXPECT_EQ(r.value, MateScore - ply);
    EXPECT_EQ(r.nodes, 0u);
    TranspositionEntry* e = entryOf(key, found);
    ASSERT_TRUE(found);
    EXPECT_EQ(e->move16(), usiMove(probe.position(), "G*1b").value() & 0xffff);
    EXPECT_EQ(e->value(), MateScore - ply + ply);  // the mate converted relative to the node
    EXPECT_EQ(e->eval(), MateScore - ply);
    EXPECT_EQ(e->bound(), ExactBound);
    EXPECT_EQ(e->depth(), 3);
}

// Black's king on 1i is not in check, yet the pawn on 1g covers 1h and the lance on 2a
// covers 2h and 2i: no legal move.
const std::string NoLegalMove = sfenOf({{"1i", "K"}, {"1g", "p"}, {"2a", "l"}, {"5a", "k"}});

TEST_F(AlphaBetaTest, NodeWithOnlyIllegalMovesIsMatedAndStoredAsUpperBound) {
    for (NodeType nt : {ScoutNode, PrincipalNode}) {
        SCOPED_TRACE(nt);
        SearchProbe probe(NoLegalMove, 16);
        const int ply = 3;
        const Score alpha = 0, beta = nt == ScoutNode ? 1 : 500;
        const ProbeResult r = probe.alphaBeta(nt, alpha, beta, 1, atPly(ply));
        // Mated by the move 2 plies from the root.
        EXPECT_EQ(r.value, -32598);
        EXPECT_EQ(r.nodes, 0u);
        bool found;
        TranspositionEntry* e = entryOf(probe.position().getKey(), found);
        ASSERT_TRUE(found);
        EXPECT_EQ(e->value(), -32598 - ply);  // relative to the node
        EXPECT_EQ(e->bound(), UpperBound);
        EXPECT_EQ(e->move16(), 0);
        EXPECT_EQ(e->depth(), 1);
    }
}

// ---- Table cut-off ----

// The gravity update from an empty entry: 32 times the amount.  A bonus at depth d is
// d * d + 2 * d - 2, a penalty d * d + 4 * d + 1.
constexpr int32_t fromEmpty(int32_t amount) { return 32 * amount; }

TEST_F(AlphaBetaTest, TableCutOffReturnsTheStoredBoundAndUpdatesHistory) {
    const int ply = 3;
    const Depth depth = 4;
    {
        SCOPED_TRACE("lower bound at or above beta: the quiet table move becomes the first killer");
        SearchProbe probe(KingsAlone, 16);
        const Key key = probe.position().getKey();
        const Move quiet = usiMove(probe.position(), "2h2d");
        bool found;
        entryOf(key, found)->save(key, 500, LowerBound, depth, quiet, 0);
        const ProbeResult r = probe.alphaBeta(ScoutNode, 400, 401, depth, atPly(ply));
        EXPECT_EQ(r.value, 500);
        EXPECT_EQ(r.nodes, 0u);
        EXPECT_EQ(probe.node().killers[0], quiet);
        EXPECT_EQ(probe.node().currentMove, NoMove);
        EXPECT_EQ(Threads.main()->fromToHistory[Black][quiet.from()][quiet.to()],
                  fromEmpty(depth * depth + 2 * depth - 2));
    }
    {
        SCOPED_TRACE("upper bound below beta: the quiet table move is penalised, no killer");
        SearchProbe probe(KingsAlone, 16);
        const Key key = probe.position().getKey();
        const Move quiet = usiMove(probe.position(), "2h2d");
        bool found;
        entryOf(key, found)->save(key, -500, UpperBound, depth + 3, quiet, 0);
        const ProbeResult r = probe.alphaBeta(ScoutNode, 400, 401, depth, atPly(ply));
        EXPECT_EQ(r.value, -500);
        EXPECT_EQ(r.nodes, 0u);
        EXPECT_EQ(probe.node().killers[0], NoMove);
        EXPECT_EQ(Threads.main()->fromToHistory[Black][quiet.from()][quiet.to()],
                  fromEmpty(-(depth * depth + 4 * depth + 1)));
    }
    {
        SCOPED_TRACE("too shallow, the wrong bound, or a principal node: the node searches");
        // The window keeps futility (990 - 600 < 1001), the null move and razoring off.
        const struct {
            const char* name;
            int storedDepth;
            BoundKind bound;
            NodeType nt;
        } misses[] = {{"too shallow", depth - 1, LowerBound, ScoutNode},
                      {"upper bound above beta", depth, UpperBound, ScoutNode},
                      {"principal node", depth + 5, ExactBound, PrincipalNode}};
        for (const auto& m : misses) {
            SCOPED_TRACE(m.name);
            SearchProbe probe(KingsAlone, 16);
            const Key key = probe.position().getKey();
            bool found;
            entryOf(key, found)->save(key, 1500, m.bound, m.storedDepth, usiMove(probe.position(), "2h2d"), 0);
            const ProbeResult r = probe.alphaBeta(m.nt, 1000, m.nt == ScoutNode ? 1001 : 2000, depth, atPly(ply));
            EXPECT_GT(r.nodes, 0u);
        }
    }
}

// ---- Pre-move pruning ----

TEST_F(AlphaBetaTest, FutilityReturnsTheEvaluationItself) {
    // With the evaluation tables empty the evaluation is the material: Black's rook, 990.
    const Score eval = 990;
    for (NodeType nt : {ScoutNode, PrincipalNode})
        for (Depth depth = 1; depth <= 6; ++depth) {
            SCOPED_TRACE(testing::Message() << "node type " << nt << " depth " << depth);
            const Score beta = eval - 150 * depth;
            const Score alpha = nt == ScoutNode ? beta - 1 : beta - 300;
            SearchProbe probe(KingsAlone, 16);
            const ProbeResult fires = probe.alphaBeta(nt, alpha, beta, depth, atPly(2));
            EXPECT_EQ(fires.value, eval);
            EXPECT_EQ(fires.nodes, 0u);
            // One point more and a principal node has to search (a scout node would
            // try the null move).
            if (nt == PrincipalNode) {
                SearchProbe probe2(KingsAlone, 16);
                EXPECT_GT(probe2.alphaBeta(nt, alpha + 1, beta + 1, depth, atPly(2)).nodes, 0u);
            }
        }
}

TEST_F(AlphaBetaTest, FutilityNeverFiresAtTheRootOrBelowDepthSeven) {
    SearchProbe probe(KingsAlone, 16);
    EXPECT_GT(probe.alphaBeta(PrincipalNode, -1000, -900, 3).nodes, 0u);
    // A principal node, which tries no null move either.
    SearchProbe probe2(KingsAlone, 16);
    EXPECT_GT(probe2.alphaBeta(PrincipalNode, -1000, -900, 7, atPly(3)).nodes, 0u);
}

// White's king on 1a is not in check but has no move: the pawns cover 1b and 2b, the
// knight 2a.  No Black move mates at once.
const std::string WhiteKingBoxedIn = sfenOf({{"5i", "K"}, {"1c", "P"}, {"2c", "P"}, {"3c", "N"}, {"1a", "k"}});

TEST_F(AlphaBetaTest, NullMoveThatMatesTheOpponentOnlyProvesBeta) {
    // Material 90 + 90 + 405 = 585.  At depth 5 with beta 50 below it: razoring and
    // futility (585 - 750 < beta) stay off, the null move is tried (beta + 35 <= 585)
    // with R = (823 + 335) / 256 + 50 / 90 = 4.  The reply at depth 1 has no move: mated,
    // a score from 32344 up that only counts as beta.
    SearchProbe probe(WhiteKingBoxedIn, 16);
    ASSERT_TRUE(probe.position().mateMoveIn1Ply().isNone());
    const Score beta = 585 - 50;
    const ProbeResult r = probe.alphaBeta(ScoutNode, beta - 1, beta, 5, atPly(3));
    EXPECT_EQ(r.value, beta);
    EXPECT_EQ(r.nodes, 0u);
}

// ---- Moves loop ----

// Black's king 2i may step to 1i, after which White's gold drop on 1h mates; no other
// Black move allows a mate in one.
const std::string StepIntoMate = sfenOf({{"2i", "K"}, {"1g", "p"}, {"5a", "k"}}, "b", "-");
const std::string StepIntoMateWhiteHand = sfenOf({{"2i", "K"}, {"1g", "p"}, {"5a", "k"}}, "b", "g");

TEST_F(AlphaBetaTest, SingularTableMoveIsSearchedOnePlyDeeper) {
    // The table move K2i-1i is stored as a lower bound far above anything else: every
    // other move fails low against it, so it is singular and its child is searched at
    // depth 8 instead of 7.  That child finds White's mate in one and stores it with its
    // own depth, whatever the entry held.
    const int ply = 3;
    const Depth depth = 8;
    for (int storedDepth : {depth - 3, depth - 4}) {
        SCOPED_TRACE(storedDepth);
        SearchProbe probe(StepIntoMateWhiteHand, 16);
        Position& pos = probe.position();
        const Key key = pos.getKey();
        const Move singular = usiMove(pos, "2i1i");
        bool found;
        entryOf(key, found)->save(key, 10000, LowerBound, storedDepth, singular, 0);
        probe.alphaBeta(ScoutNode, 1999, 2000, depth, atPly(ply));

        StateInfo st;
        pos.doMove(singular, st);
        TranspositionEntry* child = entryOf(pos.getKey(), found);
        ASSERT_TRUE(found);
        EXPECT_EQ(child->bound(), ExactBound);
        EXPECT_EQ(child->value(), MateScore);
        // Only an entry at most three plies shallower makes the move a singular candidate.
        EXPECT_EQ(child->depth(), storedDepth >= depth - 3 ? depth : depth - 1);
        pos.undoMove(singular);
    }
}

// Black's king in the corner is checked by the knight on 2g; pawn, gold and silver cover
// its three squares, and the silver guards the knight: the only answer is the rook
// taking the knight, which loses the rook for it.
const std::string OnlyLosingCapture =
    sfenOf({{"1i", "K"}, {"2d", "R"}, {"2g", "n"}, {"1g", "p"}, {"3g", "g"}, {"3h", "s"}, {"5a", "k"}});

TEST_F(AlphaBetaTest, FirstMoveIsNeverPruned) {
    for (NodeType nt : {ScoutNode, PrincipalNode})
        for (Depth depth = 1; depth <= 6; ++depth) {
            SCOPED_TRACE(testing::Message() << "node type " << nt << " depth " << depth);
            SearchProbe probe(OnlyLosingCapture, 16);
            // Knight for rook: 810 - 1980.
            ASSERT_EQ(probe.position().see(usiMove(probe.position(), "2d2g")), -1170);
            ASSERT_EQ(probe.rootMoves().size(), 1u);
            const ProbeResult r = nt == ScoutNode
                                      ? probe.alphaBeta(nt, -3000, -2999, depth, atPly(3))
                                      : probe.alphaBeta(nt, -OuterBoundScore, OuterBoundScore, depth, atPly(3));
            EXPECT_GT(r.nodes, 0u);
            // Every searched move scores above -32601, even a mated one.
            EXPECT_GT(r.value, -OuterBoundScore);
            if (nt == PrincipalNode) {
                // Searched with the full window: its child reports a line of its own.
                ASSERT_GE(r.pv.size(), 2u);
                EXPECT_EQ(r.pv[0].toUSI(), "2d2g");
            }
        }
}

// Black's king alone with no reply history: after the first legal move every quiet move
// is pruned before it is made, and the pruned ones stay counted, illegal ones included.
const std::string KingBesideLance = sfenOf({{"5i", "K"}, {"6a", "l"}, {"5a", "k"}});

TEST_F(AlphaBetaTest, AfterTheFirstMoveQuietMovesArePrunedAndStayCounted) {
    SearchProbe probe(KingBesideLance, 16);
    Position& pos = probe.position();
    ExtMove list[MoveListCapacity];
    ExtMove* const end = generateMoves<QuietsWithoutPawnPromotions>(list, pos);
    // Illegal moves before the first legal one are taken back from the count; every later
    // move is pruned before its legality is tested.
    int expectedCount = 0;
    bool legalSeen = false;
    for (ExtMove* m = list; m != end; ++m) {
        const bool legal = pos.pseudoLegalMoveIsLegal<false, false>(m->move, pos.pinnedBB());
        if (legalSeen || legal) ++expectedCount;
        legalSeen = legalSeen || legal;
    }
    ASSERT_EQ(end - list, 5);
    // Material: White's lance, 315.  alpha 0 keeps razoring (-315 + 483 > 0) and
    // futility (-315 - 150 < 1) off.
    const ProbeResult r = probe.alphaBeta(ScoutNode, 0, 1, 1, atPly(3));
    EXPECT_EQ(r.nodes, 1u);
    EXPECT_EQ(r.value, -315);
    EXPECT_EQ(probe.node().moveCount, expectedCount);
}

// Black's rook may take the loose gold on 2c; the table move, the rook stepping aside,
// throws that away.
const std::string LooseGold = sfenOf({{"5i", "K"}, {"2h", "R"}, {"2c", "g"}, {"5a", "k"}});

TEST_F(AlphaBetaTest, FailHighWithoutReSearchGivesTheMoveAloneAsVariation) {
    // Principal node, not the root: the first move stays below alpha, the capture fails
    // high in its null-window search (alpha, alpha + 1) = (alpha, beta), so it is never
    // searched with a window of its own and its child has no variation.
    SearchProbe probe(LooseGold, 16);
    const Key key = probe.position().getKey();
    bool found;
    entryOf(key, found)->save(key, UnknownScore, NoBound, EvalOnlyDepth, usiMove(probe.position(), "2h3h"), 0);
    const ProbeResult r = probe.alphaBeta(PrincipalNode, 1000, 1001, 2, atPly(2));
    EXPECT_GE(r.value, 1001);
    ASSERT_EQ(r.pv.size(), 1u);
    EXPECT_TRUE(r.pv[0].isCapture());
    EXPECT_EQ(r.pv[0].to(), usiSquare("2c"));
}

TEST_F(AlphaBetaTest, RootMovesGetScoresVariationsAndInstability) {
    SearchProbe probe(LooseGold, 16);
    auto& rootMoves = probe.rootMoves();
    // The table move at the root is the first root move: make it the rook stepping aside.
    const Move aside = usiMove(probe.position(), "2h3h");
    const auto it = std::find(rootMoves.begin(), rootMoves.end(), aside);
    ASSERT_NE(it, rootMoves.end());
    std::rotate(rootMoves.begin(), it, it + 1);
    Threads.main()->bestMoveInstability = 0.0;

    const ProbeResult r = probe.alphaBeta(PrincipalNode, -OuterBoundScore, OuterBoundScore, 3);
    const Score asideScore = rootMoves[0].score;
    EXPECT_NE(asideScore, -OuterBoundScore) << "the first move searched always gets its score";
    EXPECT_EQ(rootMoves[0].pv[0], aside);
    int raised = 0;
    Score best = asideScore;
    for (size_t i = 1; i < rootMoves.size(); ++i) {
        const Search::RootMove& rm = rootMoves[i];
        if (rm.score == -OuterBoundScore) continue;
        // Only a move that raised alpha keeps a score, and a variation from the table.
        ++raised;
        EXPECT_GT(rm.score, asideScore);
        EXPECT_TRUE(rm.pv[0].isCapture()) << rm.pv[0].toUSI();
        EXPECT_GE(rm.pv.size(), 2u);
        best = std::max(best, rm.score);
    }
    EXPECT_GE(raised, 1);
    EXPECT_EQ(Threads.main()->bestMoveInstability, double(raised));
    EXPECT_EQ(r.value, best);
    ASSERT_FALSE(r.pv.empty());
    EXPECT_TRUE(r.pv[0].isCapture());
}

// Black's king on 1i, checked along file 1 by the rook on 1a, can only step to 2i.
const std::string SingleReply = sfenOf({{"1i", "K"}, {"1a", "r"}, {"3g", "g"}, {"5a", "k"}});

TEST_F(AlphaBetaTest, SingleLegalMoveGetsItsScore) {
    for (Depth depth = 1; depth <= 5; ++depth) {
        SCOPED_TRACE(depth);
        SearchProbe probe(SingleReply, 16);
        ASSERT_EQ(probe.rootMoves().size(), 1u);
        const ProbeResult r = probe.alphaBeta(PrincipalNode, -OuterBoundScore, OuterBoundScore, depth);
        ASSERT_FALSE(r.pv.empty());
        EXPECT_EQ(r.pv[0].toUSI(), "1i2i");
        EXPECT_EQ(probe.rootMoves()[0].score, r.value);
        EXPECT_GT(r.nodes, 0u);
    }
}

// Kings alone: every Black king move leads to the same material, 0.
const std::string BareKings = sfenOf({{"5i", "K"}, {"5a", "k"}});

TEST_F(AlphaBetaTest, RootRewardsItsBestQuietMoveAndPenalisesTheQuietsSearchedAfterIt) {
    // The first move raises alpha and stays best (the others only tie it); it is
    // rewarded, every later quiet move is penalised, from an empty entry by 32 times
    // d * d + 2 * d - 2.  Nothing precedes the root: it stores no counter move.
    for (Depth depth : {1, 2}) {
        SCOPED_TRACE(depth);
        SearchProbe probe(BareKings, 16);
        ASSERT_EQ(probe.rootMoves().size(), 5u);
        const ProbeResult r = probe.alphaBeta(PrincipalNode, -OuterBoundScore, OuterBoundScore, depth);
        EXPECT_EQ(r.value, 0);
        const Move best = probe.node().killers[0];
        ASSERT_FALSE(best.isNone());
        EXPECT_EQ(probe.node().killers[1], NoMove);
        const int32_t amount = 32 * (depth * depth + 2 * depth - 2);
        int rewarded = 0;
        for (const Search::RootMove& rm : probe.rootMoves()) {
            const Move m = rm.pv[0];
            SCOPED_TRACE(m.toUSI());
            const bool isBest = m == best;
            rewarded += isBest;
            EXPECT_EQ(Threads.main()->fromToHistory[Black][m.from()][m.to()], isBest ? amount : -amount);
            // Only the first searched root move keeps a score.
            EXPECT_EQ(rm.score, isBest ? 0 : -OuterBoundScore);
        }
        EXPECT_EQ(rewarded, 1);
        // At depth 2 White's replies store theirs, after Black's king moves.
        for (const auto& row : Threads.main()->counterMoveTable)
            for (const Move m : row)
                if (!m.isNone()) {
                    EXPECT_EQ(m.from(), usiSquare("5a")) << m.toUSI();
                }
    }
}

TEST_F(AlphaBetaTest, RaisedStopEndsTheRootAfterItsFirstMoveWithoutAStore) {
    // The child sees the stop at its entry and returns the draw score; the root then
    // returns 0 at once: no root move is scored and the table keeps only the
    // evaluation entry of the root.
    SearchProbe probe(BareKings, 16);
    Search::DrawScore[Black] = -9;
    Search::DrawScore[White] = 9;
    Search::Signals.stop = true;
    const ProbeResult r = probe.alphaBeta(PrincipalNode, -OuterBoundScore, OuterBoundScore, 3);
    Search::Signals.stop = false;
    EXPECT_EQ(r.value, 0);
    EXPECT_EQ(r.nodes, 1u);
    for (const Search::RootMove& rm : probe.rootMoves()) EXPECT_EQ(rm.score, -OuterBoundScore);
    bool found;
    TranspositionEntry* e = entryOf(probe.position().getKey(), found);
    ASSERT_TRUE(found);
    EXPECT_EQ(e->bound(), NoBound);
    EXPECT_EQ(e->depth(), EvalOnlyDepth);
    EXPECT_EQ(e->move16(), 0);
    EXPECT_EQ(Threads.main()->fromToHistory[Black][usiSquare("5i")][usiSquare("5h")], 0);
}

// ---- Node counts ----

struct PinnedCount {
    const char* name;
    std::string sfen;
    std::vector<std::string> line;
    Depth depth;
    uint64_t nodes;
};

// Iterations to a fixed depth on a fresh table with empty evaluation tables.  The counts
// must be the same in every build; a change to pruning, ordering or the evaluation's
// road changes them.  Entries that other tests left in the evaluation cache (made with
// other tables) are wiped first.
TEST_F(AlphaBetaTest, NodeCountsAtFixedDepthArePinned) {
    for (EvalCacheEntry& e : g_evalTable)
        for (auto& w : e.words) w.store(0, std::memory_order_relaxed);
    const PinnedCount cases[] = {
        {"start position", DefaultStartPositionSFEN, {}, 6, 2249},
        {"start position", DefaultStartPositionSFEN, {}, 11, 16197},
        {"bishop exchange", DefaultStartPositionSFEN, split("7g7f 8c8d 2g2f 3c3d 6i7h 4a3b 2f2e 8d8e 8h2b+ 3a2b 7i8h 2b3c 3i3h 7a7b 4g4f 6c6d 3g3f 7c7d 3h4g 6a6b 5i6h 5a4b"), 10, 36634},
        {"yagura", DefaultStartPositionSFEN, split("7g7f 8c8d 6i7h 3c3d 6g6f 7a6b 5g5f 5c5d 3i4h 3a4b 4i5h 4a3b 5h6g 5a4a 7i6h 6a5b 2g2f 4b3c 6h7g 2b3a 8h7i 4c4d 3g3f 3a6d 5i6i 6b5c"), 10, 11501},
    };
    for (const PinnedCount& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t first = 0;
        for (int run = 0; run < 2; ++run) {
            SearchProbe probe(c.sfen, 16);
            play(probe, c.line);
            const ProbeResult r = probe.iterate(c.depth);
            if (run == 0) first = r.nodes;
            EXPECT_EQ(r.nodes, first) << "a second run on a fresh table counts the same";
            EXPECT_EQ(r.nodes, c.nodes);
        }
    }
}

}  // namespace
