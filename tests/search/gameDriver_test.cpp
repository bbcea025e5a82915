#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>

#include "board/position.hpp"
#include "search/gameDriver.hpp"
#include "search/searchReset.hpp"
#include "search/skill.hpp"
#include "search/thread.hpp"
#include "support/capture.hpp"
#include "support/usiOption.hpp"

namespace {

TEST(BookPly, UniformOverTheOptionsAndSafeWhenReversed) {
    std::mt19937_64 rng(5489);
    EXPECT_EQ(drawBookPly(256, 256, rng), 256);
    EXPECT_EQ(drawBookPly(0, 0, rng), 0);
    for (auto [lo, hi] : {std::pair{3, 7}, std::pair{7, 3}, std::pair{20, 10}}) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int ply = drawBookPly(lo, hi, rng);
            ASSERT_GE(ply, std::min(lo, hi));
            ASSERT_LE(ply, std::max(lo, hi));
            seen.insert(ply);
        }
        // Bounds 7 and 3 must yield 5 distinct plies; with at most 11 options, 2000 even draws
        // practically cannot miss one.
        EXPECT_EQ(seen.size(), static_cast<size_t>(std::abs(hi - lo) + 1)) << lo << " " << hi;
    }
}

// The score a search leaves for the next one's time plan.
class WeakenedPick : public ::testing::Test {
protected:
    void TearDown() override { restoreOptionDefault("Skill_Level"); }

    // A depth-limited search from fresh tables, its lines swallowed.
    static void searchTo(const Position& pos, Depth depth) {
        Search::clear();
        Skill::randomState = 1;
        Search::LimitsType limits;
        limits.depth = depth;
        captureStdout([&] {
            Threads.startThinking(pos, limits, {});
            Threads.main()->wait_for_search_finished();
        });
    }
};

// Level 0 picks after depth 1.  In this mating race the four lines all score
// 0 at depth 1, so the first is picked; by depth 5 it is no longer among the
// lines searched and has no value there.  The next search must see the score
// it was chosen with, not the no-value fill-in.
TEST_F(WeakenedPick, WithoutAValueAtTheFinalDepthLeavesTheScoreItWasChosenWith) {
    setOptionLine("name Skill_Level value 0");
    Position pos;
    ASSERT_TRUE(pos.set("7kl/6gs1/6ppp/9/9/9/PPP6/1SG6/LK7 b RBGS2NL6Prbgs2nl6p 101", Threads.main()));
    MainThread* main = Threads.main();

    searchTo(pos, 1);  // the pick alone: its line has the depth-1 value
    const Move picked = main->rootMoves[0].pv[0];
    const Score chosenWith = main->rootMoves[0].score;
    ASSERT_NE(chosenWith, -OuterBoundScore);
    EXPECT_EQ(main->lastBestScore, chosenWith);

    searchTo(pos, 5);
    ASSERT_EQ(main->rootMoves[0].pv[0], picked);
    ASSERT_EQ(main->rootMoves[0].score, -OuterBoundScore);  // no value at depth 5
    EXPECT_EQ(main->lastBestScore, chosenWith);
}

}  // namespace
