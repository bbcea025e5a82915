/*
 * Checks what a clear of the search state wipes and what it leaves, and that committing memory
 * loses nothing. The tests dirty the shared transposition table and the histories owned by each
 * thread, clear them through Search::clear or the Clear_Hash option, and read the same places
 * back. Thread count and hash size are set through option lines, so the same checks run on pools
 * and tables of different sizes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/score.hpp"
#include "search/searchReset.hpp"
#include "search/thread.hpp"
#include "search/tt.hpp"
#include "support/usiOption.hpp"

namespace {

class SearchClear : public ::testing::Test {
protected:
    // The thread pool is global, so the count a test sets would otherwise carry over into the next
    // one.
    void TearDown() override { restoreOptionDefault("Threads"); }
};

TEST_F(SearchClear, ForgetsEverythingButTheGeneration) {
    setOptionLine("name Threads value 3");
    ASSERT_EQ(Threads.size(), 3u);

    Search::markTablesInUse();  // as a search start does
    TT.newSearch();
    TT.newSearch();
    const uint8_t generation = TT.generation();
    const Key key = 0x123456789abcdef0ULL;
    bool found;
    TT.probe(key, found)->save(key, 100, ExactBound, 10, NoMove, 50);
    // The probe reports a hit through found, so the comma expression probes first and then reads
    // the flag. Without this check a save that failed would let the miss after the clear pass for
    // nothing.
    ASSERT_TRUE((TT.probe(key, found), found));

    // Every thread is dirtied, at low and high indices, so that a clear which skips a thread or
    // stops partway shows up.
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

// Keys whose clusters lie in the first, a middle and the last slice of the
// table, so that every thread's share of a clear is seen.
std::vector<Key> keysAcrossTheTable() {
    const uint64_t last = TT.clusterCount() - 1;
    std::vector<Key> keys;
    // The cluster number fills the low bits and 0xbeef the top 16, so the keys share their upper
    // part and differ in where they land.
    for (const uint64_t cluster : {uint64_t(0), last / 3, last / 2, last})
        keys.push_back((Key(0xbeef) << 48) | cluster);
    return keys;
}

TEST_F(SearchClear, EveryThreadClearsItsShareOfTheTable) {
    for (const int threads : {1, 3, 8}) {
        setOptionLine("name Threads value " + std::to_string(threads));
        Search::markTablesInUse();
        bool found;
        // Refilled in each round, since the clear of the round before emptied these entries.
        for (const Key key : keysAcrossTheTable()) TT.probe(key, found)->save(key, 1, ExactBound, 3, NoMove, 0);
        Search::clear();
        for (const Key key : keysAcrossTheTable()) {
            TT.probe(key, found);
            EXPECT_FALSE(found) << threads << " threads, key " << key;
        }
    }
}

// "isready" commits the memory of tables that were never written and keeps
// whatever a search stored.
TEST_F(SearchClear, CommittingKeepsTheContents) {
    // Passing through 2 makes the step to 1 a real change of size whatever was set before, so the
    // table starts out uncommitted.
    setOptionLine("name USI_Hash value 2");
    setOptionLine("name USI_Hash value 1");
    setOptionLine("name Threads value 2");
    EXPECT_FALSE(TT.committed());
    Search::commitTables();
    EXPECT_TRUE(TT.committed());
    for (const Thread* th : Threads) EXPECT_TRUE(th->historyCommitted);

    Search::markTablesInUse();
    bool found;
    const Key key = keysAcrossTheTable().back();
    TT.probe(key, found)->save(key, 1, ExactBound, 3, NoMove, 0);
    Threads.main()->fromToHistory[Black][1][2] = 5;
    setOptionLine("name Threads value 3");  // a fresh thread, never written
    Search::commitTables();
    EXPECT_TRUE(Threads.back()->historyCommitted);
    EXPECT_TRUE((TT.probe(key, found), found));
    // The main thread's history has to survive both the growth of the pool from two to three
    // threads and the second commit.
    EXPECT_EQ(Threads.main()->fromToHistory[Black][1][2], 5);
    // TearDown puts back only the thread count, so the hash size is restored here.
    restoreOptionDefault("USI_Hash");
}

TEST_F(SearchClear, ClearHashButtonClears) {
    Search::markTablesInUse();
    Threads.main()->lastBestScore = 5;
    Threads.main()->fromToHistory[Black][81][40] = 11;
    // A button has no value part: naming it runs the clear before the call returns, as the next
    // checks require.
    setOptionLine("name Clear_Hash");
    EXPECT_EQ(Threads.main()->lastBestScore, OuterBoundScore);
    EXPECT_EQ(Threads.main()->fromToHistory[Black][81][40], 0);
}

}  // namespace
