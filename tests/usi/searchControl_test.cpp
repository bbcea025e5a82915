#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "search/ponderHandshake.hpp"
#include "search/searchRecords.hpp"
#include "search/timeManagement.hpp"
#include "usi/searchControl.hpp"

namespace {

using Search::Limits;
using Search::Signals;

// The main thread decides to stop while pondering at the moment "ponderhit"
// arrives.  Whatever the interleaving, the search must end up stopped: either
// "ponderhit" sees the deferred stop and stops, or the main thread sees the
// cleared ponder flag and stops itself.  A lost handshake leaves both flags
// as they were and the search waits for ever.
TEST(PonderHandshake, RacingPonderhitNeverLosesTheStop) {
    const Search::LimitsType saved = Limits;
    constexpr int Rounds = 20000;
    // Both sides start each round together: the test thread sets the flags
    // up and raises the round number, then plays the "ponderhit".
    std::atomic<int> round{-1};
    std::atomic<int> done{-1};
    std::thread mainSide([&] {
        for (int r = 0; r < Rounds; ++r) {
            while (round.load() != r) {}
            Search::requestStop();
            done.store(r);
        }
    });
    int lost = 0;
    for (int r = 0; r < Rounds; ++r) {
        Limits.ponder = 1;
        Signals.stop = false;
        Signals.deferredStop = false;
        round.store(r);
        USI::stopOrPonderhit("ponderhit");
        while (done.load() != r) {}
        if (!Signals.stop) ++lost;
    }
    mainSide.join();
    EXPECT_EQ(lost, 0);
    Limits = saved;
    Signals.stop = false;
    Signals.deferredStop = false;
}

// In sequence: "ponderhit" before the deferral clears the flag, and the
// deferral then stops; "ponderhit" after it stops at once.
TEST(PonderHandshake, InSequence) {
    const Search::LimitsType saved = Limits;
    Limits = Search::LimitsType();
    Limits.ponder = 1;
    Signals.stop = false;
    Signals.deferredStop = false;
    USI::stopOrPonderhit("ponderhit");
    EXPECT_EQ(Limits.ponder, 0);
    EXPECT_FALSE(Signals.stop);
    Search::deferStop();
    EXPECT_TRUE(Signals.stop);

    Limits.ponder = 1;
    Signals.stop = false;
    Signals.deferredStop = false;
    Search::deferStop();
    EXPECT_FALSE(Signals.stop);  // still pondering: the stop waits
    USI::stopOrPonderhit("ponderhit");
    EXPECT_TRUE(Signals.stop);

    // An infinite search is never stopped by its own deferral.
    Limits = Search::LimitsType();
    Limits.infinite = 1;
    Signals.stop = false;
    Signals.deferredStop = false;
    Search::deferStop();
    EXPECT_FALSE(Signals.stop);

    Limits = saved;
    Signals.stop = false;
    Signals.deferredStop = false;
}

// "ponderhit" gives the search its whole move time again, counted from the
// "ponderhit": the time spent since the current "go" is added.  The budget of
// the search may not be set yet (a "ponderhit" read right after "go"), and
// then the clock start left by the previous search is far older; adding the
// time since then would keep the engine thinking long past its byoyomi.
TEST(Ponderhit, MoveTimeGrowsByTheTimeSinceTheCurrentGo) {
    const Search::LimitsType saved = Limits;
    const int64_t savedStart = Time.startTime;
    const struct {
        const char* what;
        int64_t sinceGo, sinceBudgetStart;
    } cases[] = {
        {"budget set by this search", 2000, 2000},
        {"budget still from a search an hour ago", 0, 3600000},
        {"no search before", 0, -1},  // the clock start of a fresh engine: 0
    };
    for (const auto& c : cases) {
        const int64_t now = steadyClockMs();
        Limits = Search::LimitsType();
        Limits.ponder = 1;
        Limits.moveTime = 1000;
        Limits.startTime = now - c.sinceGo;
        Time.startTime = c.sinceBudgetStart < 0 ? 0 : now - c.sinceBudgetStart;
        Signals.stop = false;
        Signals.deferredStop = false;
        USI::stopOrPonderhit("ponderhit");
        EXPECT_EQ(Limits.ponder, 0) << c.what;
        EXPECT_FALSE(Signals.stop) << c.what;
        // Wide: the clock runs on while the test does.
        EXPECT_GE(Limits.moveTime, 1000 + c.sinceGo) << c.what;
        EXPECT_LE(Limits.moveTime, 1000 + c.sinceGo + 60000) << c.what;
    }
    Limits = saved;
    Time.startTime = savedStart;
    Signals.stop = false;
    Signals.deferredStop = false;
}

// Only the first "ponderhit" of a pondering search does anything.  To a
// search that does not ponder, or once more, it would add the time since
// "go" to the move time again and keep the engine thinking past its byoyomi.
TEST(Ponderhit, StrayOnesChangeNothing) {
    const Search::LimitsType saved = Limits;
    const struct {
        const char* what;
        bool ponder, deferred;
        int hitsBefore;
    } cases[] = {
        {"a search that does not ponder", false, false, 0},
        {"a second ponderhit to a search that goes on", true, false, 1},
        {"a second ponderhit after a deferred stop", true, true, 1},
    };
    for (const auto& c : cases) {
        Limits = Search::LimitsType();
        Limits.ponder = c.ponder ? 1 : 0;
        Limits.moveTime = 1000;
        Limits.startTime = steadyClockMs() - 2000;
        Signals.stop = false;
        Signals.deferredStop = c.deferred;
        for (int i = 0; i < c.hitsBefore; ++i) USI::stopOrPonderhit("ponderhit");
        const int32_t moveTime = Limits.moveTime;
        const bool stopped = Signals.stop;
        USI::stopOrPonderhit("ponderhit");
        EXPECT_EQ(Limits.moveTime, moveTime) << c.what;
        EXPECT_EQ(Signals.stop, stopped) << c.what;
        EXPECT_EQ(Signals.stop, c.deferred) << c.what;
        EXPECT_EQ(Limits.ponder, c.deferred ? 1 : 0) << c.what;
        if (c.hitsBefore > 0) {
            EXPECT_GE(moveTime, 3000) << c.what << ": the first one restarted the move time";
        }
    }
    Limits = saved;
    Signals.stop = false;
    Signals.deferredStop = false;
}

}  // namespace
