/*
 * Runs the real command loop on scripted input and checks that "usinewgame" clears what an earlier
 * search left behind.
 */
#include "usi/usi.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "board/score.hpp"
#include "search/searchReset.hpp"
#include "search/thread.hpp"
#include "search/timeManagement.hpp"
#include "support/capture.hpp"

namespace {

// Runs the command loop on the given input lines.
std::string runLoop(const std::string& input) {
    std::istringstream in(input);
    // The loop reads std::cin, whose buffer has to be restored before `in` is destroyed.
    std::streambuf* old = std::cin.rdbuf(in.rdbuf());
    char name[] = "engine";
    char* argv[] = {name, nullptr};
    const std::string out = captureStdout([&] { USI::loop(1, argv); });
    std::cin.rdbuf(old);
    return out;
}

TEST(UsiNewGame, ClearsTheSearchAndTheNodeBudget) {
    Search::markTablesInUse();  // as a search start does
    // Planted leftovers: without them the checks below could pass on fields that nobody had
    // touched.
    Time.nodeBudget = 123456;
    Threads.main()->lastBestScore = 7;
    Threads.main()->counterMoveTable[1][2] = Move(99);
    EXPECT_EQ(runLoop("usinewgame\nquit\n"), "");
    EXPECT_EQ(Time.nodeBudget, 0);
    EXPECT_EQ(Threads.main()->lastBestScore, OuterBoundScore);
    EXPECT_EQ(Threads.main()->counterMoveTable[1][2], NoMove);
}

}  // namespace
