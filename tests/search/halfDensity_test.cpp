#include "search/halfDensity.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The rows as the helper threads' depth pattern is defined, 1 = skip.
const char* const Rows[HalfDensityRowCount] = {
    "0 1",             "1 0",             "0 0 1 1",         "0 1 1 0",         "1 1 0 0",
    "1 0 0 1",         "0 0 0 1 1 1",     "0 0 1 1 1 0",     "0 1 1 1 0 0",     "1 1 1 0 0 0",
    "1 1 0 0 0 1",     "1 0 0 0 1 1",     "0 0 0 0 1 1 1 1", "0 0 0 1 1 1 1 0", "0 0 1 1 1 1 0 0",
    "0 1 1 1 1 0 0 0", "1 1 1 1 0 0 0 0", "1 1 1 0 0 0 0 1", "1 1 0 0 0 0 1 1", "1 0 0 0 0 1 1 1",
};

TEST(HalfDensity, RowsAndTheDepthsEachHelperSkips) {
    for (size_t r = 0; r < HalfDensityRowCount; ++r) {
        std::istringstream in(Rows[r]);
        std::vector<int> want;
        for (int v; in >> v;) want.push_back(v);
        ASSERT_EQ(HalfDensity[r].length, want.size()) << "row " << r;
        for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(HalfDensity[r].values[i], want[i]) << r << "," << i;

        // Helper r + 1 and helper r + 21 share the row; the root ply shifts it.
        for (int ply : {0, 1, 7, 120})
            for (Depth d = 1; d < 40; ++d) {
                const bool skip = want[static_cast<size_t>(ply + d) % want.size()] == 1;
                EXPECT_EQ(helperSkipsDepth(r + 1, ply, d), skip) << r << " " << ply << " " << d;
                EXPECT_EQ(helperSkipsDepth(r + 21, ply, d), skip) << r << " " << ply << " " << d;
            }
    }
    // Thread 1 searches exactly the depths whose sum with the root ply is even.
    for (Depth d = 1; d < 10; ++d) EXPECT_EQ(helperSkipsDepth(1, 3, d), (3 + d) % 2 == 1);
}

}  // namespace
