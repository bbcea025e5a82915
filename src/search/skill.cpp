/*
 * Picks a root move by adding a partly random push to each of the first multiPV scores and taking
 * the highest sum. The random state is shared by all calls and seeded from the clock on first use.
 */
#include <algorithm>

#include "search/skill.hpp"
#include "search/timeManagement.hpp"

uint64_t Skill::randomState = 0;

Move Skill::pick_best(const std::vector<Search::RootMove>& rootMoves, size_t multiPV) {
    if (randomState == 0) {
        const uint64_t ms = static_cast<uint64_t>(steadyClockMs());
        randomState = ms != 0 ? ms : 1;  // a zero state would stay zero
    }

    const Score top = rootMoves[0].score;
    const int delta = std::min(top - rootMoves[multiPV - 1].score, 90);
    const int weakness = 120 - 2 * level;
    // Signed on purpose: negative scores must compare below positive ones.
    int64_t maxScore = -OuterBoundScore;

    for (size_t i = 0; i < multiPV; ++i) {
        uint64_t& s = randomState;
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        const uint32_t rand = static_cast<uint32_t>(s * 0x2545F4914F6CDD1DULL);
        // With level 10, delta 64, a score 50 below the top and a remainder of 40, the push is
        // (100 * 50 + 64 * 40) / 128 = 59, which lifts that move 9 above the top score.
        const uint32_t push = (uint32_t(weakness) * uint32_t(top - rootMoves[i].score) +
                               uint32_t(delta) * (rand % uint32_t(weakness))) /
                              128;
        const int64_t value = int64_t(rootMoves[i].score) + int64_t(push);
        if (value > maxScore) {
            maxScore = value;
            best = rootMoves[i].pv[0];
            bestScore = rootMoves[i].score;
        }
    }
    return best;
}
