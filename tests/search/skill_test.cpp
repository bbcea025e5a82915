/*
 * Checks how a playing level below full strength picks among root moves: each score gets a partly
 * random push and the highest sum wins. A second implementation in the test predicts the pick from
 * a copy of the generator state, and the result is compared with pick_best, which advances the
 * shared Skill::randomState. Tests that pick therefore seed that state first.
 */
#include "search/skill.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

std::vector<Search::RootMove> rootMovesWithScores(const std::vector<Score>& scores) {
    std::vector<Search::RootMove> rms;
    for (size_t i = 0; i < scores.size(); ++i) {
        // Distinct move words let a returned move identify its line.
        rms.emplace_back(Move(static_cast<uint32_t>(1000 + i)));
        rms.back().score = scores[i];
    }
    return rms;
}

// The pick written out from its definition, on a copy of the state.
size_t expectedPick(const std::vector<Score>& scores, int level, uint64_t state) {
    // Scores must come best first: the front is taken as the top and the back as the weakest.
    const int64_t top = scores[0];
    const int64_t delta = std::min<int64_t>(top - scores.back(), 90);
    const uint64_t weakness = static_cast<uint64_t>(120 - 2 * level);
    int64_t maxScore = -32601;
    size_t chosen = 0;
    for (size_t i = 0; i < scores.size(); ++i) {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        const uint64_t rand = (state * 0x2545F4914F6CDD1DULL) & 0xffffffffULL;
        // With scores 60, 40, 35, 10 at level 0, weakness is 120 and delta 50. The last line gets
        // (6000 + 0..5950) / 128, or 46 to 93, and reaches 56 to 103; the first gets 0 to 46 and
        // reaches 60 to 106.
        const uint64_t push =
            ((weakness * static_cast<uint64_t>(top - scores[i]) + static_cast<uint64_t>(delta) * (rand % weakness)) &
             0xffffffffULL) /
            128;
        // The strict comparison leaves a tie with the earlier, better line.
        if (scores[i] + static_cast<int64_t>(push) > maxScore) {
            maxScore = scores[i] + static_cast<int64_t>(push);
            chosen = i;
        }
    }
    return chosen;
}

TEST(Skill, PickFollowsTheGeneratorAndKeepsItsState) {
    const std::vector<Score> scores = {60, 40, 35, 10};
    const auto rms = rootMovesWithScores(scores);
    uint64_t state = 0x9E3779B97F4A7C15ULL;
    Skill::randomState = state;
    std::vector<size_t> picks;
    for (int round = 0; round < 50; ++round) {
        Skill skill(0);
        const size_t want = expectedPick(scores, 0, state);
        EXPECT_EQ(skill.pick_best(rms, scores.size()), rms[want].pv[0]) << round;
        EXPECT_EQ(skill.best, rms[want].pv[0]);
        picks.push_back(want);
        for (size_t i = 0; i < scores.size(); ++i) {  // four steps per pick
            state ^= state >> 12;
            state ^= state << 25;
            state ^= state >> 27;
        }
        EXPECT_EQ(Skill::randomState, state);
    }
    // At level 0 the weaker lines are picked now and then.
    EXPECT_NE(std::count(picks.begin(), picks.end(), 0u), static_cast<long>(picks.size()));
}

// Negative sums must compare below positive ones: compared as unsigned
// numbers, the weaker lines' negative sums would beat the best line.
TEST(Skill, NegativeSumsLoseToAPositiveOne) {
    // At level 19 weakness is 82 and delta is capped at 90. The second line is pushed by 134 to
    // 191 and stays between -66 and -9, while the first never drops below 10.
    const std::vector<Score> scores = {10, -200, -210, -220};
    const auto rms = rootMovesWithScores(scores);
    for (uint64_t seed : {1ULL, 12345ULL, 0xDEADBEEFULL, 0x123456789ABCDEFULL}) {
        Skill::randomState = seed;
        Skill skill(19);
        EXPECT_EQ(expectedPick(scores, 19, seed), 0u);
        EXPECT_EQ(skill.pick_best(rms, scores.size()), rms[0].pv[0]) << seed;
    }
}

TEST(Skill, LevelRules) {
    EXPECT_FALSE(Skill(20).enabled());
    EXPECT_TRUE(Skill(19).enabled());
    EXPECT_TRUE(Skill(0).timeToPick(1));
    // The pick falls at level + 1, so level 5 picks at 6 and not yet at 5.
    EXPECT_TRUE(Skill(5).timeToPick(6));
    EXPECT_FALSE(Skill(5).timeToPick(5));
}

}  // namespace
