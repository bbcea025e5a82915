#include "search/timeManagement.hpp"

#include <chrono>
#include <cmath>
#include <iostream>

#include "search/syncCout.hpp"
#include "usi/options.hpp"

TimeManagement Time;

namespace {

constexpr int MoveHorizon = 50;
constexpr double MaxRatio = 7.09;
constexpr double StealRatio = 0.35;

// How much a move at game ply p matters compared with later ones.  The
// smallest normalised double keeps every term above zero, so no ratio below
// ever divides by zero, even far into the game.
double moveImportance(double ply) {
    return std::pow(1 + std::exp((ply - 58.4) / 7.64), -0.183) + std::numeric_limits<double>::min();
}

// The part of time t to spend on this move when h moves are planned.
// importance[k] is the importance of game ply p + 2k.
int64_t timeShare(int64_t t, int h, const double* importance, int slowMover, double maxRatio, double stealRatio) {
    const double thisMove = importance[0] * slowMover / 100;
    double others = 0;
    for (int k = 1; k < h; ++k) others += importance[k];
    const double ratio1 = maxRatio * thisMove / (maxRatio * thisMove + others);
    const double ratio2 = (thisMove + stealRatio * others) / (thisMove + others);
    return static_cast<int64_t>(static_cast<double>(t) * std::min(ratio1, ratio2));
}

}  // namespace

int64_t steadyClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TimeManagement::init(Search::LimitsType& limits, Color us, int ply) {
    const int64_t minThinkingTime = readNumber("Minimum_Thinking_Time");
    const int slowMover = readNumber("Slow_Mover");
    const int64_t moveOverhead = readNumber("Move_Overhead");
    const int nodestime = readNumber("nodestime");
    const bool ponder = readCheck("USI_Ponder");

    // Nodes as time: the budget is carried from search to search.
    if (nodestime != 0) {
        if (nodeBudget == 0) nodeBudget = int64_t(limits.time[us]) * nodestime;
        limits.time[us] = saturateToInt32(nodeBudget);
        limits.inc[us] = saturateToInt32(int64_t(limits.inc[us]) * nodestime);
        limits.nodesPerMs = nodestime;
    }

    startTime = limits.startTime.load();
    nodesPerMs = limits.nodesPerMs;

    const int64_t myTime = limits.time[us];
    const int64_t myInc = limits.inc[us];
    int64_t optimum = std::max(myTime, minThinkingTime);
    int64_t maximum = optimum;

    const int horizon = limits.movesToGo != 0 ? std::min<int>(limits.movesToGo, MoveHorizon) : MoveHorizon;
    double importance[MoveHorizon];
    for (int k = 0; k < horizon; ++k) importance[k] = moveImportance(double(ply) + 2.0 * k);
    for (int h = 1; h <= horizon; ++h) {
        const int64_t planned =
            std::max<int64_t>(0, myTime + myInc * (h - 1) - moveOverhead * (2 + std::min(h, 40)));
        optimum = std::min(optimum, minThinkingTime + timeShare(planned, h, importance, slowMover, 1, 0));
        maximum = std::min(maximum,
                           minThinkingTime + timeShare(planned, h, importance, slowMover, MaxRatio, StealRatio));
    }

    if (ponder) optimum += optimum / 4;
    optimum = std::min(std::max(optimum, minThinkingTime), maximum);

    // Byoyomi: with main time left the search may run into the byoyomi
    // through the budgets, so time management stays on; without, it is a
    // fixed-time search of the byoyomi.
    const int64_t byoyomi = limits.moveTime;
    if (byoyomi != 0) {
        if (optimum < byoyomi) optimum = std::min(myTime, byoyomi);
        if (maximum < byoyomi) maximum = std::min(myTime, byoyomi);
        optimum += byoyomi;
        maximum += byoyomi;
        if (myTime != 0) limits.moveTime = 0;
    }

    optimumSearchTime = saturateToInt32(optimum);
    maximumSearchTime = saturateToInt32(maximum);

    // A countdown left over from the last search could hold off the first
    // look at the clock for a whole node interval.
    if (hasClockDeadline(limits))
        for (Thread* th : Threads) th->countdownReset = true;

    SYNCCOUT << "info string optimum_search_time = " << optimumSearchTime << SYNCENDL;
    SYNCCOUT << "info string maximum_search_time = " << maximumSearchTime << SYNCENDL;
}

int32_t TimeManagement::elapsed() const {
    if (nodesPerMs != 0)
        return static_cast<int32_t>(
            std::min<uint64_t>(Threads.nodes_searched(), std::numeric_limits<int32_t>::max()));
    return saturateToInt32(steadyClockMs() - startTime);
}

void check_time() {
    const int64_t e = Time.elapsed();
    const Search::LimitsType& limits = Search::Limits;
    if (limits.ponder != 0) return;

    bool stop;
    if (!limits.useTimeManagement()) {
        // A depth, mate or infinite limit alone never stops here.
        const int64_t moveTime = limits.moveTime;
        stop = (moveTime != 0 && e >= moveTime) || (limits.nodes != 0 && Threads.nodes_searched() >= limits.nodes);
    } else
        stop = e > int64_t(Time.maximumSearchTime) - 10;

    if (stop) Search::Signals.stop = true;
}
