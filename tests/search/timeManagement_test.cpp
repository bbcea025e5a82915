#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "search/searchRecords.hpp"
#include "search/thread.hpp"
#include "search/timeManagement.hpp"
#include "support/capture.hpp"
#include "support/usiOption.hpp"
#include "usi/options.hpp"

namespace {

constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();

// The budget model written out from its definition: a move's importance at
// game ply p, the share of the time t for a plan of h moves, the minimum over
// plans of 1 to 50 moves, the ponder bonus and the byoyomi rule.  Plain
// 64-bit and double arithmetic throughout; it is used only for inputs whose
// results fit in 32 bits.
double importance(double p) {
    return std::pow(1.0 + std::exp((p - 58.4) / 7.64), -0.183) + 2.2250738585072014e-308;
}

int64_t share(int64_t t, int h, int ply, int slowMover, double maxRatio, double stealRatio) {
    const double mi = importance(ply) * slowMover / 100;
    double other = 0;
    for (int k = 1; k <= h - 1; ++k) other += importance(double(ply) + 2.0 * k);
    const double r1 = maxRatio * mi / (maxRatio * mi + other);
    const double r2 = (mi + stealRatio * other) / (mi + other);
    return static_cast<int64_t>(t * (r1 < r2 ? r1 : r2));
}

struct Settings {
    int minT = 10;
    int slowMover = 89;
    int overhead = 30;
    bool ponder = false;
};

struct Budget {
    int64_t optimum;
    int64_t maximum;
};

Budget referenceBudget(int64_t time, int64_t inc, int ply, int64_t byoyomi, int movesToGo, const Settings& s) {
    int64_t opt = time > s.minT ? time : s.minT;
    int64_t max = opt;
    const int horizon = movesToGo != 0 && movesToGo < 50 ? movesToGo : 50;
    for (int h = 1; h <= horizon; ++h) {
        int64_t t = time + inc * (h - 1) - int64_t(s.overhead) * (2 + (h < 40 ? h : 40));
        if (t < 0) t = 0;
        opt = std::min(opt, s.minT + share(t, h, ply, s.slowMover, 1, 0));
        max = std::min(max, s.minT + share(t, h, ply, s.slowMover, 7.09, 0.35));
    }
    if (s.ponder) opt += opt / 4;
    opt = std::min(std::max<int64_t>(opt, s.minT), max);
    if (byoyomi != 0) {
        if (opt < byoyomi) opt = std::min(time, byoyomi);
        if (max < byoyomi) max = std::min(time, byoyomi);
        opt += byoyomi;
        max += byoyomi;
    }
    return {opt, max};
}

class TimeManagementTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedBudget_ = Time.nodeBudget;
        savedLimits_ = Search::Limits;
        savedNodesPerMs_ = Time.nodesPerMs;
        Time.nodeBudget = 0;
        Time.nodesPerMs = 0;
        Search::Limits = Search::LimitsType();
        Search::Signals.stop = false;
    }
    void TearDown() override {
        for (const char* name : {"Minimum_Thinking_Time", "Slow_Mover", "Move_Overhead", "nodestime", "USI_Ponder"})
            restoreOptionDefault(name);
        Time.nodeBudget = savedBudget_;
        Search::Limits = savedLimits_;
        Time.nodesPerMs = savedNodesPerMs_;
        Search::Signals.stop = false;
        for (Thread* th : Threads) th->rootPosition.setNodesSearched(0);
    }

    static void setOptionValue(const std::string& name, const std::string& value) {
        setOptionLine("name " + name + " value " + value);
        ASSERT_EQ(readOption(name).currentText, value) << name;
    }
    static void apply(const Settings& s, int nodestime = 0) {
        setOptionValue("Minimum_Thinking_Time", std::to_string(s.minT));
        setOptionValue("Slow_Mover", std::to_string(s.slowMover));
        setOptionValue("Move_Overhead", std::to_string(s.overhead));
        setOptionValue("USI_Ponder", s.ponder ? "true" : "false");
        setOptionValue("nodestime", std::to_string(nodestime));
    }

    // Runs init and reads the two budgets back from the lines it printed.
    static Budget initAndRead(Search::LimitsType& limits, Color us, int ply) {
        const std::string out = captureStdout([&] { Time.init(limits, us, ply); });
        std::istringstream in(out);
        std::string optLine, maxLine, rest;
        std::getline(in, optLine);
        std::getline(in, maxLine);
        EXPECT_FALSE(std::getline(in, rest)) << "more than two lines: " << out;
        const std::string optPrefix = "info string optimum_search_time = ";
        const std::string maxPrefix = "info string maximum_search_time = ";
        EXPECT_EQ(optLine.rfind(optPrefix, 0), 0u) << out;
        EXPECT_EQ(maxLine.rfind(maxPrefix, 0), 0u) << out;
        const Budget printed{std::stoll(optLine.substr(optPrefix.size())), std::stoll(maxLine.substr(maxPrefix.size()))};
        EXPECT_EQ(printed.optimum, Time.optimum()) << "printed optimum differs from the one kept";
        EXPECT_EQ(printed.maximum, Time.maximum()) << "printed maximum differs from the one kept";
        return printed;
    }

    static void setNodesSearched(uint64_t n) {
        ASSERT_FALSE(Threads.empty());
        for (Thread* th : Threads) th->rootPosition.setNodesSearched(0);
        Threads.main()->rootPosition.setNodesSearched(n);
    }

private:
    int64_t savedBudget_ = 0;
    int32_t savedNodesPerMs_ = 0;
    Search::LimitsType savedLimits_;
};

struct BudgetCase {
    const char* what;
    Color us;
    int ply;
    int32_t btime, wtime, binc, winc;
    int32_t byoyomi;  // the moveTime field as "go" leaves it
    int movesToGo;
    Settings settings;
    int64_t pinnedOptimum, pinnedMaximum;  // 0 when only the model decides
};

// Every case of ordinary size: the printed budgets match the model, and the
// figures worked out by hand where given.  moveTime is cleared exactly when
// main time is left.
TEST_F(TimeManagementTest, BudgetsFollowTheModel) {
    const Settings defaults;
    Settings ponder;
    ponder.ponder = true;
    Settings custom;
    custom.minT = 1000;
    custom.slowMover = 200;
    custom.overhead = 0;
    Settings bigOverhead;
    bigOverhead.overhead = 5000;

    const std::vector<BudgetCase> cases = {
        {"one minute each", Black, 0, 60000, 60000, 0, 0, 0, 0, defaults, 1267, 7899},
        {"five minutes each", Black, 0, 300000, 300000, 0, 0, 0, 0, defaults, 6407, 40135},
        {"ponder bonus", Black, 0, 60000, 60000, 0, 0, 0, 0, ponder, 1583, 7899},
        {"byoyomi with main time", Black, 0, 60000, 60000, 0, 0, 10000, 0, defaults, 20000, 20000},
        {"byoyomi only", Black, 0, 0, 0, 0, 0, 10000, 0, defaults, 10000, 10000},
        {"increment", Black, 0, 60000, 60000, 5000, 0, 0, 0, defaults, 6114, 37073},
        {"white's clock and increment", White, 0, 5000, 120000, 9000, 0, 0, 0, defaults, 2552, 15958},
        {"late ply", Black, 120, 60000, 60000, 0, 0, 0, 0, defaults, 2715, 14991},
        {"middle ply, white", White, 57, 10000, 90000, 0, 2000, 0, 0, defaults, 0, 0},
        {"ply far beyond any game", Black, 1000000000, 60000, 60000, 0, 0, 0, 0, defaults, 0, 0},
        {"other options", Black, 0, 60000, 60000, 0, 0, 0, 0, custom, 3812, 16511},
        {"overhead eats the clock", Black, 0, 60000, 60000, 0, 0, 0, 0, bigOverhead, 0, 0},
        {"moves to go", Black, 30, 60000, 60000, 1000, 0, 0, 10, defaults, 0, 0},
        {"one move to go", Black, 30, 60000, 60000, 0, 0, 0, 1, defaults, 0, 0},
        {"no moves planned", Black, 30, 60000, 60000, 0, 0, 0, -3, defaults, 0, 0},
        {"clock below the minimum", Black, 0, 5, 60000, 0, 0, 0, 0, defaults, 10, 10},
        {"negative clock", Black, 0, -1000, 60000, 0, 0, 0, 0, defaults, 10, 10},
        {"ponder with byoyomi", White, 10, 30000, 30000, 0, 0, 5000, 0, ponder, 0, 0},
        {"byoyomi below the budgets", Black, 0, 300000, 300000, 0, 0, 100, 0, defaults, 6507, 40235},
        {"huge increment", Black, 0, Int32Max, 60000, Int32Max, 0, 0, 0, defaults, 1926273288, 2147483567},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        apply(c.settings);
        Search::LimitsType limits;
        limits.time[Black] = c.btime;
        limits.time[White] = c.wtime;
        limits.inc[Black] = c.binc;
        limits.inc[White] = c.winc;
        limits.moveTime = c.byoyomi;
        limits.movesToGo = c.movesToGo;
        limits.startTime = 12345;

        const Budget got = initAndRead(limits, c.us, c.ply);
        const Budget want =
            referenceBudget(limits.time[c.us], limits.inc[c.us], c.ply, c.byoyomi, c.movesToGo, c.settings);
        EXPECT_EQ(got.optimum, want.optimum);
        EXPECT_EQ(got.maximum, want.maximum);
        if (c.pinnedOptimum != 0) {
            EXPECT_EQ(got.optimum, c.pinnedOptimum);
            EXPECT_EQ(got.maximum, c.pinnedMaximum);
        }
        EXPECT_LE(got.optimum, got.maximum);
        EXPECT_EQ(limits.moveTime, c.us == Black ? (c.btime != 0 ? 0 : c.byoyomi) : (c.wtime != 0 ? 0 : c.byoyomi));
        EXPECT_EQ(Time.startTime, 12345);
        EXPECT_EQ(limits.nodesPerMs, 0) << "clock mode leaves the node rate alone";
    }
}

// Values at the top of their ranges: the sums and products would leave 32
// bits, and the budgets stop at the int32 maximum instead of wrapping.
TEST_F(TimeManagementTest, HugeValuesSaturate) {
    struct HugeCase {
        const char* what;
        int32_t time, inc, byoyomi;
        Settings settings;
        int64_t optimum, maximum;
        int32_t moveTimeAfter;
    };
    Settings hugeMinimum;
    hugeMinimum.minT = Int32Max;
    hugeMinimum.ponder = true;
    Settings ponder;
    ponder.ponder = true;
    const Settings defaults;
    // The ponder bonus on a near-maximum optimum must not wrap before the
    // maximum caps it.
    const Budget bigClock = referenceBudget(Int32Max, 0, 0, 0, 0, ponder);
    ASSERT_LE(bigClock.maximum, Int32Max);
    const std::vector<HugeCase> cases = {
        {"minimum thinking time at its maximum", 60000, 0, 10000, hugeMinimum, Int32Max, Int32Max, 0},
        {"minimum thinking time at its maximum, no clock", 0, 0, 10000, hugeMinimum, Int32Max, Int32Max, 10000},
        {"huge byoyomi", 60000, 0, Int32Max, defaults, Int32Max, Int32Max, 0},
        {"huge byoyomi and clock", Int32Max, Int32Max, Int32Max, defaults, Int32Max, Int32Max, 0},
        {"huge byoyomi, no clock", 0, 0, Int32Max, defaults, Int32Max, Int32Max, Int32Max},
        {"huge clock with ponder", Int32Max, 0, 0, ponder, bigClock.optimum, bigClock.maximum, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        apply(c.settings);
        Search::LimitsType limits;
        limits.time[Black] = c.time;
        limits.inc[Black] = c.inc;
        limits.moveTime = c.byoyomi;
        const Budget got = initAndRead(limits, Black, 0);
        EXPECT_EQ(got.optimum, c.optimum);
        EXPECT_EQ(got.maximum, c.maximum);
        EXPECT_EQ(limits.moveTime, c.moveTimeAfter);
    }
}

// "nodestime": the first search of a game turns the mover's clock into a node
// budget, later searches continue from what is left of it; the other side's
// clock is untouched and the budgets are node counts.
TEST_F(TimeManagementTest, NodesAsTime) {
    const Settings defaults;
    apply(defaults, 100);
    {
        Search::LimitsType limits;
        limits.time[Black] = 60000;
        limits.time[White] = 50000;
        limits.inc[Black] = 2000;
        limits.inc[White] = 3000;
        const Budget got = initAndRead(limits, Black, 0);
        EXPECT_EQ(Time.nodeBudget, 6000000);
        EXPECT_EQ(limits.time[Black], 6000000);
        EXPECT_EQ(limits.inc[Black], 200000);
        EXPECT_EQ(limits.time[White], 50000);
        EXPECT_EQ(limits.inc[White], 3000);
        EXPECT_EQ(limits.nodesPerMs, 100);
        const Budget want = referenceBudget(6000000, 200000, 0, 0, 0, defaults);
        EXPECT_EQ(got.optimum, want.optimum);
        EXPECT_EQ(got.maximum, want.maximum);
        EXPECT_EQ(got.optimum, 333535);
        EXPECT_EQ(got.maximum, 2065721);
    }
    {
        // What the game-level driver left after the first search.
        Time.nodeBudget = 2500000;
        Search::LimitsType limits;
        limits.time[Black] = 59000;
        const Budget got = initAndRead(limits, Black, 2);
        EXPECT_EQ(Time.nodeBudget, 2500000);
        EXPECT_EQ(limits.time[Black], 2500000);
        const Budget want = referenceBudget(2500000, 0, 2, 0, 0, defaults);
        EXPECT_EQ(got.optimum, want.optimum);
        EXPECT_EQ(got.maximum, want.maximum);
    }
    {
        // The largest clock and rate: the budget keeps the exact product,
        // the clock and increment of this search stop at the int32 maximum.
        apply(defaults, 10000);
        Time.nodeBudget = 0;
        Search::LimitsType limits;
        limits.time[White] = Int32Max;
        limits.inc[White] = 1000000;
        const Budget got = initAndRead(limits, White, 1);
        EXPECT_EQ(Time.nodeBudget, int64_t(Int32Max) * 10000);
        EXPECT_EQ(limits.time[White], Int32Max);
        EXPECT_EQ(limits.inc[White], Int32Max);
        EXPECT_LE(got.maximum, Int32Max);
        EXPECT_GT(got.optimum, 0);
    }
}

// Clock mode measures from the "go" start on the steady clock; node mode
// counts every thread's nodes and saturates instead of wrapping.
TEST_F(TimeManagementTest, Elapsed) {
    Time.startTime = steadyClockMs() - 5000;
    const int32_t e = Time.elapsed();
    EXPECT_GE(e, 5000);
    EXPECT_LT(e, 5000 + 60000);

    Time.startTime = steadyClockMs();
    EXPECT_LT(Time.elapsed(), 60000);
    EXPECT_GE(Time.elapsed(), 0);

    Time.nodesPerMs = 100;
    for (const uint64_t nodes : {uint64_t(0), uint64_t(123456), uint64_t(Int32Max), uint64_t(1) << 31,
                                 (uint64_t(1) << 32) - 1, uint64_t(1) << 32, ~uint64_t(0)}) {
        setNodesSearched(nodes);
        EXPECT_EQ(int64_t(Time.elapsed()), int64_t(std::min<uint64_t>(nodes, Int32Max))) << nodes;
    }
}

struct CheckCase {
    const char* what;
    int32_t moveTime;
    uint64_t nodeLimit;
    int32_t depth, mate, infinite, ponder, nodesPerMs;
    int64_t elapsedMs;   // the "go" lies this far in the past
    uint64_t nodesSearched;
    int32_t maximumSearchTime;
    bool stops;
};

// The stop rules of the periodic check, one case per rule.  Times are far
// from every threshold, so the clock's own jitter cannot decide a case.
TEST_F(TimeManagementTest, CheckTimeStops) {
    const std::vector<CheckCase> cases = {
        {"move time reached", 1000, 0, 0, 0, 0, 0, 0, 100000, 0, 0, true},
        {"move time not reached", 100000, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
        {"node limit reached", 0, 500, 0, 0, 0, 0, 0, 0, 500, 0, true},
        {"node limit passed", 0, 500, 0, 0, 0, 0, 0, 0, 501, 0, true},
        {"node limit not reached", 0, 500, 0, 0, 0, 0, 0, 100000, 499, 0, false},
        {"node limit and move time, nodes reached", 100000, 500, 0, 0, 0, 0, 0, 0, 600, 0, true},
        {"node limit and move time, time reached", 1000, 500000, 0, 0, 0, 0, 0, 100000, 600, 0, true},
        {"maximum time passed", 0, 0, 0, 0, 0, 0, 0, 100000, 0, 1000, true},
        {"maximum time far off", 0, 0, 0, 0, 0, 0, 0, 0, 0, 100000, false},
        {"depth alone never stops", 0, 0, 5, 0, 0, 0, 0, 100000, 1000000, 10, false},
        {"mate alone never stops", 0, 0, 0, 3, 0, 0, 0, 100000, 1000000, 10, false},
        {"infinite never stops", 0, 0, 0, 0, 1, 0, 0, 100000, 1000000, 10, false},
        {"ponder with move time", 1000, 0, 0, 0, 0, 1, 0, 100000, 0, 0, false},
        {"ponder with node limit", 0, 500, 0, 0, 0, 1, 0, 0, 1000000, 0, false},
        {"ponder under time management", 0, 0, 0, 0, 0, 1, 0, 100000, 0, 10, false},
        {"nodestime: nodes beyond the maximum", 0, 0, 0, 0, 0, 0, 100, 0, 2000, 1000, true},
        {"nodestime: nodes within the maximum", 0, 0, 0, 0, 0, 0, 100, 100000, 500, 1000, false},
        {"nodestime: huge node count", 0, 0, 0, 0, 0, 0, 100, 0, ~uint64_t(0), Int32Max, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Search::LimitsType& limits = Search::Limits;
        limits = Search::LimitsType();
        limits.moveTime = c.moveTime;
        limits.nodes = c.nodeLimit;
        limits.depth = c.depth;
        limits.mate = c.mate;
        limits.infinite = c.infinite;
        limits.ponder = c.ponder;
        limits.nodesPerMs = c.nodesPerMs;
        Time.nodesPerMs = c.nodesPerMs;
        Time.startTime = steadyClockMs() - c.elapsedMs;
        Time.maximumSearchTime = c.maximumSearchTime;
        setNodesSearched(c.nodesSearched);
        Search::Signals.stop = false;
        check_time();
        EXPECT_EQ(Search::Signals.stop.load(), c.stops);
    }
}

// With no main time left the byoyomi b makes a fixed-time search, which the
// check stops once b has passed.
TEST_F(TimeManagementTest, ByoyomiOnlyIsAFixedTimeSearch) {
    apply(Settings());
    Search::Limits = Search::LimitsType();
    Search::Limits.moveTime = 10000;
    Search::Limits.startTime = steadyClockMs() - 20000;
    initAndRead(Search::Limits, Black, 0);
    ASSERT_EQ(Search::Limits.moveTime, 10000);
    setNodesSearched(0);
    check_time();
    EXPECT_TRUE(Search::Signals.stop);

    Search::Signals.stop = false;
    Time.startTime = steadyClockMs();
    check_time();
    EXPECT_FALSE(Search::Signals.stop);
}

// The countdown at node entry: how many nodes pass between checks.  The limit
// is set so that any check stops, so the node that raises stop is the first
// one that checked.
int nodesUntilFirstCheck(uint64_t nodeLimit, int32_t moveTime = 0, int32_t nodesPerMs = 0) {
    Thread& th = *Threads.main();
    Search::Limits = Search::LimitsType();
    Search::Limits.nodes = nodeLimit;
    Search::Limits.moveTime = moveTime;
    Search::Limits.nodesPerMs = nodesPerMs;
    Time.maximumSearchTime = -1000000;  // under time management every check stops
    Search::Signals.stop = false;
    th.countdownReset = true;
    th.rootPosition.setNodesSearched(nodeLimit);  // at the limit: every check stops
    for (int n = 1; n <= 10000; ++n) {
        countDownToTimeCheck(th);
        if (Search::Signals.stop) return n;
    }
    return -1;
}

TEST_F(TimeManagementTest, CountdownPacesTheCheck) {
    ASSERT_FALSE(Threads.empty());
    Time.startTime = steadyClockMs();
    // A deadline on the wall clock (time management, a move time) is looked
    // at every 128 nodes; node limits and nodes as time keep 4096.
    EXPECT_EQ(nodesUntilFirstCheck(0), 128);
    EXPECT_EQ(nodesUntilFirstCheck(0, -1), 128);
    EXPECT_EQ(nodesUntilFirstCheck(0, 0, 10), 4096);
    EXPECT_EQ(nodesUntilFirstCheck(1000000000), 4096);
    EXPECT_EQ(nodesUntilFirstCheck(2048 * 1024), 2048);
    EXPECT_EQ(nodesUntilFirstCheck(2000), 1);
    EXPECT_EQ(nodesUntilFirstCheck(500), 1);

    // A check sets every thread's reload flag, its own included.
    Thread& th = *Threads.main();
    for (Thread* t : Threads) t->countdownReset = false;
    th.timeCheckCountdown = 1;
    Search::Limits = Search::LimitsType();
    Search::Limits.infinite = 1;
    Search::Signals.stop = false;
    countDownToTimeCheck(th);
    for (Thread* t : Threads) EXPECT_TRUE(t->countdownReset.load());
    EXPECT_FALSE(Search::Signals.stop) << "infinite never stops";
}

// A node limit below 2048 is exact: counting one node per entry, the search
// stops at the entry that reaches the limit, not a few thousand later.
TEST_F(TimeManagementTest, SmallNodeLimitIsExact) {
    ASSERT_FALSE(Threads.empty());
    Thread& th = *Threads.main();
    for (const uint64_t limit : {uint64_t(1), uint64_t(500), uint64_t(2047)}) {
        Search::Limits = Search::LimitsType();
        Search::Limits.nodes = limit;
        Search::Signals.stop = false;
        th.countdownReset = true;
        uint64_t nodes = 0;
        while (!Search::Signals.stop && nodes < 100000) {
            th.rootPosition.setNodesSearched(++nodes);
            countDownToTimeCheck(th);
        }
        EXPECT_EQ(nodes, limit);
    }
}

// "ponderhit" edits ponder and moveTime while search threads check the time:
// a thread checks all along while another plays the ponderhit part (the
// thread sanitizer build proves the accesses race-free).  Once pondering
// ends with the move time passed, the check stops the search.
TEST_F(TimeManagementTest, PonderhitWhileChecking) {
    Search::Limits = Search::LimitsType();
    Search::Limits.ponder = 1;
    Search::Limits.moveTime = 1000;
    Time.startTime = steadyClockMs() - 100000;
    std::atomic<bool> done{false};
    std::thread searcher([&] {
        while (!done) {
            check_time();
            (void)Time.elapsed();
        }
    });
    for (int i = 0; i < 1000; ++i) {
        EXPECT_FALSE(Search::Signals.stop) << "ponder never stops";
        Search::Limits.moveTime = saturateToInt32(int64_t(Search::Limits.moveTime) + 1);
    }
    Search::Limits.ponder = 0;
    const int64_t giveUp = steadyClockMs() + 30000;
    while (!Search::Signals.stop && steadyClockMs() < giveUp) std::this_thread::yield();
    done = true;
    searcher.join();
    EXPECT_TRUE(Search::Signals.stop);
    EXPECT_EQ(Search::Limits.moveTime, 2000);
}

}  // namespace
