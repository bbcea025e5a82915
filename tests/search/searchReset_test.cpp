#include <gtest/gtest.h>

#include "board/score.hpp"
#include "search/search.hpp"
#include "search/thread.hpp"
#include "search/tt.hpp"
#include "support/usiOption.hpp"

namespace {

class SearchClear : public ::testing::Test {
protected:
    void TearDown() override { restoreOptionDefault("Threads"); }
};

TEST_F(SearchClear, ForgetsEverythingButTheGeneration) {
    setOptionLine("name Threads value 3");
    ASSERT_EQ(Threads.size(), 3u);

    TT.newSearch();
    TT.newSearch();
    const uint8_t generation = TT.generation();
    const Key key = 0x123456789abcdef0ULL;
    bool found;
    TT.probe(key, found)->save(key, 100, ExactBound, 10, NoMove, 50);
    ASSERT_TRUE((TT.probe(key, found), found));

    for (Thread* th : Threads) {
        th->fromToHistory[White][87][80] = 7;
        th->fromToHistory[Black][0][0] = -7;
        th->counterMoveTable[30][80] = Move(1234);
        th->movePairHistory[30][80][30][80] = 9;
        th->movePairHistory[1][0][1][0] = -9;
        th->countdownReset = false;
    }
    Threads.main()->lastBestScore = 5;

    Search::clear();

    EXPECT_EQ(TT.generation(), generation);
    TT.probe(key, found);
    EXPECT_FALSE(found);
    for (Thread* th : Threads) {
        EXPECT_EQ(th->fromToHistory[White][87][80], 0);
        EXPECT_EQ(th->fromToHistory[Black][0][0], 0);
        EXPECT_EQ(th->counterMoveTable[30][80], NoMove);
        EXPECT_EQ(th->movePairHistory[30][80][30][80], 0);
        EXPECT_EQ(th->movePairHistory[1][0][1][0], 0);
        EXPECT_TRUE(th->countdownReset);
    }
    EXPECT_EQ(Threads.main()->lastBestScore, OuterBoundScore);
}

TEST_F(SearchClear, ClearHashButtonClears) {
    Threads.main()->lastBestScore = 5;
    Threads.main()->fromToHistory[Black][81][40] = 11;
    setOptionLine("name Clear_Hash");
    EXPECT_EQ(Threads.main()->lastBestScore, OuterBoundScore);
    EXPECT_EQ(Threads.main()->fromToHistory[Black][81][40], 0);
}

}  // namespace
