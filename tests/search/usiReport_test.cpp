#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "board/generateMoves.hpp"
#include "board/position.hpp"
#include "search/thread.hpp"
#include "search/timeManagement.hpp"
#include "search/tt.hpp"
#include "search/usiReport.hpp"
#include "usi/options.hpp"

namespace {

TEST(ScoreToUSI, CentipawnsAndMates) {
    const struct {
        Score v;
        const char* text;
    } cases[] = {
        {0, "cp 0"},          {1, "cp 1"},           {45, "cp 50"},        {-45, "cp -50"},
        {32343, "cp 35936"},  {-32343, "cp -35936"}, {32597, "mate 3"},    {-32598, "mate -2"},
        {-32600, "mate 0"},   {32599, "mate 1"},
        // A mate lies within the ply limit of the root; the repetition verdict
        // of a better or worse hand (32344) and the window bound are no mates.
        {32472, "mate 128"},  {-32472, "mate -128"}, {32471, "cp 36078"},  {-32471, "cp -36078"},
        {32344, "cp 35937"},  {-32344, "cp -35937"}, {-32601, "cp -36223"}, {32601, "cp 36223"},
    };
    for (const auto& c : cases) EXPECT_EQ(scoreToUSI(c.v), c.text) << c.v;
}

// Reports of the main thread with time counted in nodes, so the elapsed
// count is exactly the node count that the test sets.
class PvInfo : public ::testing::Test {
protected:
    void SetUp() override {
        savedLimits_ = Search::Limits;
        savedNodesPerMs_ = Time.nodesPerMs;
        Search::Limits.nodesPerMs = 1;
        Time.nodesPerMs = 1;
        th_ = Threads.main();
        ASSERT_TRUE(th_->rootPosition.set(DefaultStartPositionSFEN, th_));
        savedRootMoves_ = th_->rootMoves;
        th_->rootMoves.clear();
        for (const char* m : {"7g7f", "2g2f", "5g5f"}) th_->rootMoves.emplace_back(moveFromText(m));
        th_->deepestPly = 9;
        setNodes(0);
    }
    void TearDown() override {
        Search::Limits = savedLimits_;
        Time.nodesPerMs = savedNodesPerMs_;
        th_->rootMoves = savedRootMoves_;
        th_->pvLineIndex = 0;
        th_->deepestPly = 0;
        setNodes(0);
        setMultiPV("1");
    }

    static Move moveFromText(const std::string& text) {
        for (Move m : legalMoves())
            if (m.toUSI() == text) return m;
        ADD_FAILURE() << text;
        return NoMove;
    }
    static std::vector<Move> legalMoves() {
        Position pos;
        pos.set(DefaultStartPositionSFEN, nullptr);
        ExtMove list[MoveListCapacity];
        const ExtMove* end = generateMoves<AllLegal>(list, pos);
        std::vector<Move> moves;
        for (const ExtMove* m = list; m != end; ++m) moves.push_back(m->move);
        return moves;
    }
    static void setNodes(uint64_t n) {
        for (Thread* th : Threads) th->rootPosition.setNodesSearched(0);
        Threads.main()->rootPosition.setNodesSearched(n);
    }
    static void setMultiPV(const std::string& v) {
        std::istringstream ss("name MultiPV value " + v);
        setOption(ss);
    }

    MainThread* th_ = nullptr;

private:
    Search::LimitsType savedLimits_;
    int32_t savedNodesPerMs_ = 0;
    std::vector<Search::RootMove> savedRootMoves_;
};

// Lines from the highest multipv down; a line not yet searched in this
// iteration shows the previous depth and score; only the line being searched
// carries a bound; no hashfull before a second has passed.
TEST_F(PvInfo, LinesNotYetUpdatedAndBounds) {
    setMultiPV("3");
    th_->pvLineIndex = 1;
    th_->rootMoves[0].score = 120;
    th_->rootMoves[1].score = 100;  // at beta: a lower bound
    th_->rootMoves[2].score = -OuterBoundScore;
    th_->rootMoves[2].lastIterationScore = 30;
    EXPECT_EQ(pvInfoToUSI(th_->rootPosition, 7, -100, 100),
              "info depth 6 seldepth 9 multipv 3 score cp 33 nodes 0 nps 0 time 1 pv 5g5f\n"
              "info depth 7 seldepth 9 multipv 2 score cp 111 lowerbound nodes 0 nps 0 time 1 pv 2g2f\n"
              "info depth 7 seldepth 9 multipv 1 score cp 133 nodes 0 nps 0 time 1 pv 7g7f");

    th_->pvLineIndex = 0;
    th_->rootMoves[0].score = -100;  // at alpha: an upper bound
    const std::string text = pvInfoToUSI(th_->rootPosition, 7, -100, 100);
    EXPECT_NE(text.find("multipv 1 score cp -111 upperbound nodes"), std::string::npos) << text;
    EXPECT_EQ(text.find("multipv 2 score cp 111 lowerbound"), std::string::npos) << text;
}

// A stop can cut a line off before its move has a value of this iteration:
// that line shows the value of the last finished iteration, or is left out
// when there is none, never the start value (which would read as a mate).
TEST_F(PvInfo, LinesWithoutValue) {
    setMultiPV("3");
    th_->pvLineIndex = 1;
    th_->rootMoves[0].score = 90;
    th_->rootMoves[1].score = -OuterBoundScore;
    th_->rootMoves[1].lastIterationScore = -9;
    th_->rootMoves[2].score = -OuterBoundScore;
    EXPECT_EQ(pvInfoToUSI(th_->rootPosition, 5, -100, 100),
              "info depth 4 seldepth 9 multipv 2 score cp -10 nodes 0 nps 0 time 1 pv 2g2f\n"
              "info depth 5 seldepth 9 multipv 1 score cp 100 nodes 0 nps 0 time 1 pv 7g7f");

    // Stopped at depth 1 before the first move had a value: nothing to show.
    th_->pvLineIndex = 0;
    for (Search::RootMove& rm : th_->rootMoves) rm.score = rm.lastIterationScore = -OuterBoundScore;
    EXPECT_EQ(pvInfoToUSI(th_->rootPosition, 1, -OuterBoundScore, OuterBoundScore), "");
    // And at a later depth a move without any value is left out, too.
    th_->rootMoves[0].lastIterationScore = 0;
    EXPECT_EQ(pvInfoToUSI(th_->rootPosition, 2, -OuterBoundScore, OuterBoundScore),
              "info depth 1 seldepth 9 multipv 1 score cp 0 nodes 0 nps 0 time 1 pv 7g7f");
}

TEST_F(PvInfo, DepthOneShowsOnlySearchedLines) {
    setMultiPV("3");
    th_->pvLineIndex = 0;
    th_->rootMoves[0].score = 45;
    th_->rootMoves[0].pv.push_back(makeBoardMove(Pawn, makeSquare(File3, Rank3), makeSquare(File3, Rank4), NoType, false));
    th_->rootMoves[0].pv.push_back(makeDropMove(Bishop, makeSquare(File5, Rank5)));
    EXPECT_EQ(pvInfoToUSI(th_->rootPosition, 1, -OuterBoundScore, OuterBoundScore),
              "info depth 1 seldepth 9 multipv 1 score cp 50 nodes 0 nps 0 time 1 pv 7g7f 3c3d B*5e");
}

// More lines asked than root moves: only the root moves are reported.
TEST_F(PvInfo, LinesCappedByRootMoves) {
    setMultiPV("5");
    th_->pvLineIndex = 2;
    for (Search::RootMove& rm : th_->rootMoves) rm.score = 10;
    const std::string text = pvInfoToUSI(th_->rootPosition, 3, -OuterBoundScore, OuterBoundScore);
    EXPECT_EQ(text.rfind("info depth 3 seldepth 9 multipv 3 ", 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

// The time is the elapsed count plus one; hashfull appears once it is above
// 1000; nps is nodes * 1000 / time.
TEST_F(PvInfo, TimeHashfullAndNps) {
    th_->rootMoves[0].score = 0;
    setNodes(999);
    EXPECT_EQ(pvInfoToUSI(th_->rootPosition, 2, -OuterBoundScore, OuterBoundScore),
              "info depth 2 seldepth 9 multipv 1 score cp 0 nodes 999 nps 999 time 1000 pv 7g7f");
    setNodes(1000);
    EXPECT_EQ(pvInfoToUSI(th_->rootPosition, 2, -OuterBoundScore, OuterBoundScore),
              "info depth 2 seldepth 9 multipv 1 score cp 0 nodes 1000 nps 999 hashfull " +
                  std::to_string(TT.hashfull()) + " time 1001 pv 7g7f");
}

}  // namespace
