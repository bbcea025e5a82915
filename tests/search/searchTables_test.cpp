#include "search/searchTables.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "search/nodeType.hpp"

namespace {

// The tables are filled at start-up (the test main runs the engine's start-up).

TEST(Reductions, MatchTheLogFormulaRoundedHalfUp) {
    for (int improving = 0; improving <= 1; ++improving)
        for (int d = 0; d < 64; ++d)
            for (int mc = 0; mc < 64; ++mc) {
                int r = 0;
                if (d > 0 && mc > 0) r = static_cast<int>(std::floor(std::log(d) * std::log(mc) / 2 + 0.5));
                const int scout = r >= 2 && !improving ? r + 1 : r;
                const int principal = r > 0 ? r - 1 : 0;
                ASSERT_EQ(Search::Reductions[ScoutNode][improving][d][mc], scout) << d << " " << mc;
                ASSERT_EQ(Search::Reductions[PrincipalNode][improving][d][mc], principal) << d << " " << mc;
            }
}

TEST(Reductions, KnownValues) {
    struct Case {
        int d, mc, r;
    };
    // r before the scout increment: the principal row holds r - 1, the
    // improving scout row r itself.
    for (const Case& c : {Case{2, 5, 1}, Case{8, 5, 2}, Case{16, 8, 3}, Case{32, 16, 5}, Case{63, 63, 9}}) {
        EXPECT_EQ(Search::Reductions[ScoutNode][1][c.d][c.mc], c.r) << c.d << " " << c.mc;
        EXPECT_EQ(Search::Reductions[ScoutNode][0][c.d][c.mc], c.r >= 2 ? c.r + 1 : c.r);
        EXPECT_EQ(Search::Reductions[PrincipalNode][0][c.d][c.mc], c.r - 1);
    }
    EXPECT_EQ(Search::Reductions[ScoutNode][0][63][63], 10);
    EXPECT_EQ(Search::Reductions[PrincipalNode][1][63][63], 8);
    // log(1) is 0: nothing is reduced on the first move or at depth 1.
    EXPECT_EQ(Search::Reductions[ScoutNode][0][40][1], 0);
    EXPECT_EQ(Search::Reductions[ScoutNode][0][1][40], 0);
}

TEST(Reductions, HalvesRoundAwayFromZero) {
    // d = 3, mc = 3: log(3)^2 / 2 = 0.603 rounds to 1, where truncation gives 0;
    // d = 5, mc = 6: 1.442 rounds down to 1; d = 7, mc = 7: 1.893 rounds up to 2.
    EXPECT_EQ(Search::Reductions[ScoutNode][1][3][3], 1);
    EXPECT_EQ(Search::Reductions[ScoutNode][1][5][6], 1);
    EXPECT_EQ(Search::Reductions[ScoutNode][1][7][7], 2);
    EXPECT_EQ(Search::Reductions[ScoutNode][0][7][7], 3);
}

TEST(FutilityMoveCounts, ListedValues) {
    const int notImproving[16] = {2, 3, 5, 7, 11, 16, 21, 28, 35, 42, 51, 60, 70, 80, 91, 103};
    const int improving[16] = {3, 5, 8, 12, 18, 25, 33, 42, 52, 62, 74, 87, 101, 115, 131, 147};
    for (int d = 0; d < 16; ++d) {
        EXPECT_EQ(Search::FutilityMoveCounts[0][d], notImproving[d]) << d;
        EXPECT_EQ(Search::FutilityMoveCounts[1][d], improving[d]) << d;
    }
}

TEST(RazorMargin, ByDepth) {
    EXPECT_EQ(Search::razor_margin[1], 570);
    EXPECT_EQ(Search::razor_margin[2], 603);
    EXPECT_EQ(Search::razor_margin[3], 554);
}

}  // namespace
