#pragma once

// The time budget of one search: an optimum time for the main thread's stop
// decision after each iteration and a maximum time at which the periodic
// check stops the search wherever it is.  In "nodestime" mode every time is
// a node count.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "board/relaxedValue.hpp"
#include "board/square.hpp"
#include "search/searchRecords.hpp"
#include "search/thread.hpp"

class TimeManagement {
public:
    // Called by the main thread at the start of every search with the limits
    // of that search; prints the two "info string" budget lines.  May edit
    // limits (nodes as time, byoyomi).
    void init(Search::LimitsType& limits, Color us, int ply);
    // Milliseconds since the "go" (or nodes searched when the limits given to
    // init count time in nodes), saturated to the int32 range.
    int32_t elapsed() const;

    int32_t optimum() const { return optimumSearchTime; }
    int32_t maximum() const { return maximumSearchTime; }

    // Written by the main thread before the other threads start, read by all;
    // "usinewgame" zeroes the node budget.
    RelaxedValue<int64_t> nodeBudget;
    RelaxedValue<int64_t> startTime;
    // The nodes per millisecond of the limits given to init; 0 when time is
    // measured on the clock.
    RelaxedValue<int32_t> nodesPerMs;
    RelaxedValue<int32_t> optimumSearchTime;
    RelaxedValue<int32_t> maximumSearchTime;
};

extern TimeManagement Time;

// The steady (monotonic) clock in whole milliseconds: the "go" start time and
// the elapsed time are both measured on it.
int64_t steadyClockMs();

// Clock values come from outside and may be huge: sums and products of them
// are taken in 64 bits and brought back into int32 range with this.
inline int32_t saturateToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Nodes between two looks at the clock.  A search without a deadline on the
// wall clock needs the clock rarely, and a node count in "nodestime" mode stays
// as reproducible as it was.  Under a deadline on the wall clock even a slow
// search on a loaded machine (about 100,000 nodes per second and thread) looks
// at the clock about every millisecond, so it stops within a few ms of it.
constexpr int32_t NodeCheckInterval = 4096;
constexpr int32_t ClockCheckInterval = 128;
inline bool hasClockDeadline(const Search::LimitsType& limits) {
    return limits.nodesPerMs == 0 && (limits.useTimeManagement() || limits.moveTime != 0);
}

// The periodic time check: raises the stop flag at the move time, the node
// limit or (under time management) the maximum time.  Any search thread.
void check_time();

// On entry to every node of the alpha-beta search.  The clock is read only
// when this thread's countdown runs out; that makes every thread reload its
// countdown at its next node.  Under a node limit below 2048 the countdown
// reloads to 0 or 1, so every node checks and the limit is exact.
inline void countDownToTimeCheck(Thread& thread) {
    if (thread.countdownReset.load(std::memory_order_relaxed)) {
        thread.countdownReset = false;
        const uint64_t nodeLimit = Search::Limits.nodes;
        const int32_t interval = hasClockDeadline(Search::Limits) ? ClockCheckInterval : NodeCheckInterval;
        thread.timeCheckCountdown =
            nodeLimit != 0 ? static_cast<int32_t>(std::min<uint64_t>(uint64_t(interval), nodeLimit / 1024))
                           : interval;
    }
    if (--thread.timeCheckCountdown <= 0) {
        for (Thread* th : Threads) th->countdownReset = true;
        check_time();
    }
}
