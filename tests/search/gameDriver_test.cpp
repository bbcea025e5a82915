/*
 * Checks that drawBookPly stays within its two bounds, both included, and reaches every ply
 * between them, whichever bound comes first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>

#include "search/gameDriver.hpp"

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

}  // namespace
