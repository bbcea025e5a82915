/*
 * Prints from several threads at once through SYNCCOUT, then parses the captured stdout to check
 * that no line is torn, lost or out of its writer's order.
 */
#include "search/syncCout.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/capture.hpp"

namespace {

TEST(SyncCout, LinesFromManyThreadsArriveWhole) {
    constexpr int Writers = 8, LinesEach = 500;
    const std::string out = captureStdout([] {
        std::vector<std::thread> writers;
        for (int w = 0; w < Writers; ++w)
            writers.emplace_back([w] {
                for (int i = 0; i < LinesEach; ++i)
                    SYNCCOUT << "info depth " << w << " nodes " << i << " pv " << std::string(40, char('a' + w))
                             << SYNCENDL;
            });
        // Joining inside the capture gets every line written before it ends.
        for (auto& t : writers) t.join();
    });

    std::istringstream lines(out);
    std::string line;
    // Writers may interleave, so order is checked per writer: next[w] is the i due from w.
    std::vector<int> next(Writers, 0);
    int count = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string info, depth, nodes, pv, text;
        int w = -1, i = -1;
        words >> info >> depth >> w >> nodes >> i >> pv >> text;
        // Must come first, since w indexes next below.
        ASSERT_TRUE(w >= 0 && w < Writers) << line;
        ASSERT_EQ(line, "info depth " + std::to_string(w) + " nodes " + std::to_string(next[w]) + " pv " +
                            std::string(40, char('a' + w)));
        ++next[w];
        ++count;
    }
    // Catches lines missing from a writer's tail, which the loop cannot notice: 8 * 500 = 4000.
    EXPECT_EQ(count, Writers * LinesEach);
}

}  // namespace
