/*
 * Checks that adding two signed integers stops at the type's bounds instead of wrapping, and that
 * an unsigned 64-bit count is capped at the int64_t maximum when it is converted.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "search/saturate.hpp"

namespace {

constexpr int64_t I32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t I32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t I64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t I64Min = std::numeric_limits<int64_t>::min();

TEST(Saturate, SumsStopAtTheBounds) {
    EXPECT_EQ(saturatedSum<int32_t>(1000, 2345), 3345);
    EXPECT_EQ(saturatedSum<int32_t>(I32Max, 1), I32Max);
    EXPECT_EQ(saturatedSum<int32_t>(I32Max, I32Max), I32Max);
    EXPECT_EQ(saturatedSum<int32_t>(I32Min, -1), I32Min);
    // Opposite extremes stay in range, so nothing may be clamped: -2147483648 + 2147483647 is -1.
    EXPECT_EQ(saturatedSum<int32_t>(I32Min, I32Max), -1);
    EXPECT_EQ(saturatedSum<int64_t>(I64Max, 1), I64Max);
    EXPECT_EQ(saturatedSum<int64_t>(I64Min, -1), I64Min);
    EXPECT_EQ(saturatedSum<int64_t>(I64Max, I64Min), -1);
    EXPECT_EQ(saturatedCount(5), 5);
    EXPECT_EQ(saturatedCount(std::numeric_limits<uint64_t>::max()), I64Max);
}

}  // namespace
