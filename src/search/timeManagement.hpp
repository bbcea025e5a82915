#pragma once

// The time budget of one search: an optimum time for the main thread's stop
// decision after each iteration and a maximum time at which the periodic
// check stops the search wherever it is.  In "nodestime" mode every time is
// a node count.

#include <cstdint>

#include "board/relaxedValue.hpp"
#include "board/square.hpp"
#include "search/searchRecords.hpp"

class TimeManagement {
public:
    // Called by the main thread at the start of every search; prints the two
    // "info string" budget lines.  May edit limits (always Search::Limits).
    void init(Search::LimitsType& limits, Color us, int ply);
    // Milliseconds since the "go" (or nodes searched in "nodestime" mode).
    int32_t elapsed() const;

    int32_t optimum() const { return optimumSearchTime; }
    int32_t maximum() const { return maximumSearchTime; }

    // Written by the main thread before the other threads start, read by all;
    // "usinewgame" zeroes the node budget.
    RelaxedValue<int64_t> nodeBudget;
    RelaxedValue<int64_t> startTime;
    RelaxedValue<int32_t> optimumSearchTime;
    RelaxedValue<int32_t> maximumSearchTime;
};

extern TimeManagement Time;

// The periodic time check: raises the stop flag at the move time, the node
// limit or (under time management) the maximum time.  Any search thread.
void check_time();
