#include "search/thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "board/generateMoves.hpp"
#include "search/nativeThread.hpp"
#include "support/boardText.hpp"
#include "support/usiOption.hpp"

namespace {

using namespace std::chrono_literals;

// Every test leaves the pool as the start-up built it.
class Pool : public ::testing::Test {
protected:
    void TearDown() override { restoreOptionDefault("Threads"); }
};

// Records the order in which the pool destroys threads.
std::vector<size_t> g_destroyed;

struct RecordingThread : Thread {
    explicit RecordingThread(size_t i) : Thread(i) {}
    ~RecordingThread() override { g_destroyed.push_back(index); }
};

TEST_F(Pool, ShrinkDestroysTheLastThreadsFirstAndGrowAppends) {
    setOptionLine("name Threads value 4");
    ASSERT_EQ(Threads.size(), 4u);
    for (size_t i = 0; i < Threads.size(); ++i) EXPECT_EQ(Threads[i]->index, i);
    const Thread* first = Threads[0];
    const Thread* second = Threads[1];

    // Stand-ins for threads 2 and 3 that log their destruction.
    for (size_t i : {2u, 3u}) {
        delete Threads[i];
        Threads[i] = new RecordingThread(i);
    }
    g_destroyed.clear();
    setOptionLine("name Threads value 2");
    EXPECT_EQ(g_destroyed, (std::vector<size_t>{3, 2}));
    ASSERT_EQ(Threads.size(), 2u);
    EXPECT_EQ(Threads[0], first);
    EXPECT_EQ(Threads[1], second);

    setOptionLine("name Threads value 4");
    ASSERT_EQ(Threads.size(), 4u);
    EXPECT_EQ(Threads[0], first);
    EXPECT_EQ(Threads[2]->index, 2u);
    EXPECT_EQ(Threads[3]->index, 3u);

    setOptionLine("name Threads value 1");
    ASSERT_EQ(Threads.size(), 1u);
    EXPECT_EQ(Threads.main(), first);
    EXPECT_EQ(Threads.main()->index, 0u);
}

TEST_F(Pool, NewThreadsStartZeroed) {
    setOptionLine("name Threads value 2");
    setOptionLine("name Threads value 3");
    const Thread* th = Threads[2];
    EXPECT_EQ(th->deepestPly, 0);
    EXPECT_EQ(th->timeCheckCountdown, 0);
    EXPECT_FALSE(th->countdownReset);
    EXPECT_TRUE(th->rootMoves.empty());
    const auto zero = [](const auto& table) {
        const auto* p = reinterpret_cast<const unsigned char*>(&table);
        return std::all_of(p, p + sizeof(table), [](unsigned char c) { return c == 0; });
    };
    EXPECT_TRUE(zero(th->fromToHistory));
    EXPECT_TRUE(zero(th->counterMoveTable));
    EXPECT_TRUE(zero(th->movePairHistory));
}

TEST_F(Pool, NodesSearchedSumsEveryThread) {
    setOptionLine("name Threads value 3");
    const uint64_t counts[] = {5, 7, uint64_t(1) << 40};
    for (size_t i = 0; i < 3; ++i) Threads[i]->rootPosition.setNodesSearched(counts[i]);
    EXPECT_EQ(Threads.nodes_searched(), 12 + (uint64_t(1) << 40));
    for (Thread* th : Threads) th->rootPosition.setNodesSearched(0);
}

struct CountingThread : Thread {
    CountingThread() : Thread(0) {}
    void search() override {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            size_t size = 0;
            pthread_attr_getstacksize(&attr, &size);
            stackSize = size;
            pthread_attr_destroy(&attr);
        }
        ++searches;
    }
    std::atomic<int> searches{0};
    std::atomic<size_t> stackSize{0};
};

TEST(Thread, ResumeWakesAParkedThreadOnlyToParkAgain) {
    std::unique_ptr<CountingThread> th(new CountingThread);
    for (int i = 0; i < 100; ++i) th->start_searching(true);
    th->wait_for_search_finished();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(th->searches, 0);

    th->start_searching();
    th->wait_for_search_finished();
    EXPECT_EQ(th->searches, 1);
    // Searches run on a stack of the size chosen for the deepest search.
    EXPECT_GE(th->stackSize.load(), SearchThreadStackSize) << "stack " << th->stackSize.load();
}

// A search that waits for a flag the way the main thread waits for "stop".
struct WaitingThread : Thread {
    WaitingThread() : Thread(0) {}
    void search() override { wait(go); }
    std::atomic<bool> go{false};
};

// Starts and waits for a search many times while a third thread raises the
// flag: the condition then has two sleepers at once, the searching thread
// (waiting for the flag) and this one (waiting for the search to end).  A
// lost wake-up hangs; a watchdog frees it and fails the test.
TEST(Thread, StartAndWaitWithTwoSleepersLosesNoWakeUp) {
    constexpr int Rounds = 5000;
    std::unique_ptr<WaitingThread> th(new WaitingThread);
    std::atomic<int> round{0};
    std::atomic<bool> done{false}, rescued{false};

    std::thread stopper([&] {
        for (int r = 1; r <= Rounds; ++r) {
            while (round.load() < r) std::this_thread::yield();
            for (int spin = 0; spin < (r * 7) % 64; ++spin) std::this_thread::yield();
            th->go = true;
            th->start_searching(true);
        }
    });
    std::thread watchdog([&] {
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
        while (!done) {
            rescued = true;
            th->go = true;
            th->start_searching(true);
            std::this_thread::sleep_for(10ms);
        }
    });

    for (int r = 1; r <= Rounds && !rescued; ++r) {
        th->go = false;
        th->start_searching();
        round = r;
        th->wait_for_search_finished();
    }
    round = Rounds;
    done = true;
    watchdog.join();
    stopper.join();
    EXPECT_FALSE(rescued) << "a wake-up was lost";
}

// Stands in for the game driver: keeps what the search was started with and
// can hold the search open until released.
struct RecordingMain : MainThread {
    void search() override {
        recorded.clear();
        for (const auto& rm : rootMoves) recorded.push_back(rm.pv[0]);
        started = true;
        wait(release);
    }
    std::vector<Move> recorded;
    std::atomic<bool> started{false};
    std::atomic<bool> release{true};
};

class StartThinking : public Pool {
protected:
    void SetUp() override {
        setOptionLine("name Threads value 1");
        original = Threads[0];
        Threads[0] = recorder = new RecordingMain;
    }
    void TearDown() override {
        recorder->release = true;
        recorder->start_searching(true);
        recorder->wait_for_search_finished();
        delete recorder;
        Threads[0] = original;
        Pool::TearDown();
    }
    std::vector<Move> think(const Position& pos, const std::vector<Move>& searchMoves) {
        Threads.startThinking(pos, Search::LimitsType{}, searchMoves);
        recorder->wait_for_search_finished();
        return recorder->recorded;
    }

    Thread* original = nullptr;
    RecordingMain* recorder = nullptr;
};

TEST_F(StartThinking, RootMovesFromTheLegalMovesAndTheFilter) {
    Position pos;
    ASSERT_TRUE(pos.set(DefaultStartPositionSFEN, recorder));
    ExtMove legal[MoveListCapacity];
    const ExtMove* end = generateMoves<AllLegal>(legal, pos);
    std::vector<Move> all;
    for (const ExtMove* m = legal; m != end; ++m) all.push_back(m->move);
    ASSERT_EQ(all.size(), 30u);

    EXPECT_EQ(think(pos, {}), all);  // every legal move, in generation order

    const Move pawn = usiMove(pos, "7g7f"), rook = usiMove(pos, "2h5h");
    // Listed order does not matter: the root keeps generation order.
    const std::vector<Move> filtered = think(pos, {rook, pawn});
    std::vector<Move> expected;
    for (Move m : all)
        if (m == pawn || m == rook) expected.push_back(m);
    EXPECT_EQ(filtered, expected);

    // Whole move words are compared: the same squares with another moved type
    // is not that move, and an illegal move is no root move.
    const Move wrongType = makeBoardMove(Lance, pawn.from(), pawn.to(), NoType, false);
    const Move illegal = makeBoardMove(Pawn, usiSquare("7g"), usiSquare("7e"), NoType, false);
    EXPECT_TRUE(think(pos, {wrongType, illegal}).empty());
}

TEST_F(StartThinking, ResetsTheSignalsCopiesLimitsAndPosition) {
    Position pos;
    ASSERT_TRUE(pos.set("lnsgkgsnl/1r5b1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL b - 3", recorder));
    pos.setNodesSearched(999);
    Search::Signals.stop = true;
    Search::Signals.deferredStop = true;
    Search::LimitsType limits;
    limits.depth = 7;
    limits.nodes = 12345;
    Threads.startThinking(pos, limits, {});
    recorder->wait_for_search_finished();
    EXPECT_FALSE(Search::Signals.stop);
    EXPECT_FALSE(Search::Signals.deferredStop);
    EXPECT_EQ(Search::Limits.depth, 7);
    EXPECT_EQ(Search::Limits.nodes, 12345u);
    EXPECT_EQ(recorder->rootPosition.getKey(), pos.getKey());
    EXPECT_EQ(recorder->rootPosition.thisThread(), recorder);
    EXPECT_EQ(recorder->rootPosition.nodesSearched(), 0u);
    Search::Limits = Search::LimitsType{};
}

TEST_F(StartThinking, SecondStartWaitsForTheRunningSearch) {
    Position pos;
    ASSERT_TRUE(pos.set(DefaultStartPositionSFEN, recorder));
    recorder->release = false;
    Threads.startThinking(pos, Search::LimitsType{}, {});
    while (!recorder->started) std::this_thread::yield();

    std::atomic<bool> returned{false};
    std::thread second([&] {
        Threads.startThinking(pos, Search::LimitsType{}, {});
        returned = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(returned);
    recorder->release = true;
    recorder->start_searching(true);
    second.join();
    EXPECT_TRUE(returned);
}

// A search held open until released, as a main thread is while it writes a
// "bestmove" to a GUI that is slow to read.
struct HeldSearch : MainThread {
    void search() override {
        entered = true;
        wait(release);
        ++searches;
    }
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<int> searches{0};
};

// A task handed to a thread that is still in its search runs exactly once,
// after that search: the thread's return to its idle loop must not wipe the
// request out, and the pool's call must not return before it ran (the task
// is a temporary of the caller).  Then a search runs as a search again.
TEST_F(Pool, TaskForAThreadStillEndingItsSearchRunsOnceAfterIt) {
    setOptionLine("name Threads value 2");
    Thread* const original = Threads[0];
    auto* held = new HeldSearch;
    Threads[0] = held;

    for (int round = 0; round < 50; ++round) {
        held->entered = false;
        held->release = false;
        held->start_searching();
        while (!held->entered) std::this_thread::yield();

        std::atomic<int> ranOnMain{0}, ranOnHelper{0}, ranBeforeTheSearchEnded{0};
        std::atomic<bool> returned{false};
        std::thread caller([&] {
            Threads.runOnEveryThread([&](Thread& th) {
                if (&th == held) {
                    if (held->searches.load() != round + 1) ++ranBeforeTheSearchEnded;
                    ++ranOnMain;
                } else {
                    ++ranOnHelper;
                }
            });
            returned = true;
        });
        // Vary the moment of the release against the hand-over.
        for (int spin = 0; spin < (round * 13) % 200; ++spin) std::this_thread::yield();
        if (round % 2 == 0) std::this_thread::sleep_for(2ms);
        EXPECT_FALSE(returned) << "round " << round;
        held->release = true;
        held->start_searching(true);
        caller.join();
        EXPECT_EQ(ranOnMain, 1) << "round " << round;
        EXPECT_EQ(ranOnHelper, 1) << "round " << round;
        EXPECT_EQ(ranBeforeTheSearchEnded, 0) << "round " << round;
        EXPECT_EQ(held->searches, round + 1) << "round " << round;
    }

    // Nothing of the tasks is left over: the next start is a search.
    held->release = true;
    held->start_searching();
    held->wait_for_search_finished();
    EXPECT_EQ(held->searches, 51);

    delete held;
    Threads[0] = original;
}

// Every helper's iteration loop compares the main thread's depth with a
// "depth" limit while the main thread advances it.  The read must be free of
// data races (the thread sanitizer build checks it) and must follow the main
// thread: the helper sees the depths rise and reach the last one.
TEST(Thread, HelpersReadTheMainThreadsDepthWhileItAdvances) {
    MainThread& mainThread = *Threads.main();
    constexpr int32_t LastDepth = 20000;
    mainThread.iterationDepth = 0;
    std::atomic<bool> readerStarted{false};
    int32_t lastSeen = 0;
    bool wentBack = false;
    std::thread helper([&] {
        readerStarted = true;
        const auto giveUp = std::chrono::steady_clock::now() + 30s;
        while (lastSeen < LastDepth && std::chrono::steady_clock::now() < giveUp) {
            const int32_t d = mainThread.iterationDepth;
            if (d < lastSeen) wentBack = true;
            lastSeen = d;
        }
    });
    while (!readerStarted) std::this_thread::yield();
    for (int32_t d = 1; d <= LastDepth; ++d) mainThread.iterationDepth = d;
    helper.join();
    EXPECT_EQ(lastSeen, LastDepth);
    EXPECT_FALSE(wentBack);
    mainThread.iterationDepth = 0;
}

TEST(NativeThread, RefusedCreationIsReportedAndEndsTheProgram) {
    NativeThread t;
    // No machine maps a stack of 2^50 bytes.
    const int error = t.start([](void*) {}, nullptr, size_t(1) << 50);
    EXPECT_NE(error, 0);
    t.join();  // nothing to wait for

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(failThreadCreation(EAGAIN), ::testing::ExitedWithCode(1),
                "could not create a search thread: Resource temporarily unavailable");
}

}  // namespace
