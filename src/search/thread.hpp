#pragma once

// The search threads: each owns one operating-system thread for its whole
// life, a copy of the root position, the root moves and its history tables,
// and parks on its own lock and condition between searches.  Element 0 of
// the pool is the main thread, which runs the game-level search.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <cstdint>
#include <vector>

#include "board/position.hpp"
#include "board/relaxedValue.hpp"
#include "search/history.hpp"
#include "search/nativeThread.hpp"
#include "search/searchRecords.hpp"
#include "search/sectionLock.hpp"

class Thread {
public:
    // Returns once the new thread is parked.  index is the thread's place in
    // the pool: 0 for the main thread, then 1, 2, ...
    explicit Thread(size_t index);
    // Sets exit, wakes the thread and joins it.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Threads live in fresh zero-filled pages: the history tables start at
    // zero without being written, so an idle thread commits none of their
    // memory.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);

    // Iterative deepening on this thread's root position and root moves.
    virtual void search();

    void idle_loop();
    // Unless resume, requests a search; then wakes one sleeper.
    void start_searching(bool resume = false);
    // Blocks until this thread's search has ended and it is parked.
    void wait_for_search_finished();
    // Blocks until the flag is true, re-tested at every wake-up.
    void wait(std::atomic<bool>& condition);
    // Runs the task on this thread instead of a search; wait for it with
    // wait_for_search_finished.  The task must outlive that wait.  Handed to
    // a thread that is still ending a search, it runs once that search has
    // returned.
    void start_task(const std::function<void(Thread&)>& task);

private:
    NativeThread osThread;
    SectionLock sectionLock;
    std::condition_variable_any wakeCondition;
    // All under sectionLock.  searching: a search or task is requested or
    // running.  requested: one is requested and not yet taken; it survives
    // the end of the search that was running when it came.  task: the
    // requested task, null for a search; cleared when taken.
    bool exit = false;
    bool searching = false;
    bool requested = false;
    const std::function<void(Thread&)>* task = nullptr;

public:
    size_t pvLineIndex = 0;
    const size_t index;
    int32_t deepestPly = 0;
    int32_t timeCheckCountdown = 0;
    Position rootPosition;
    std::vector<Search::RootMove> rootMoves;
    // The other threads' iteration loops read the main thread's depth while it
    // advances (the "depth" limit follows the main thread).
    RelaxedValue<int32_t> iterationDepth;
    int32_t finishedDepth = 0;
    std::atomic<bool> countdownReset{false};
    // Whether the history tables' pages have been written once, and whether
    // a search may have written the tables since they were last zeroed: the
    // command thread's, read only while no search runs.
    bool historyCommitted = false;
    bool historyMayHoldValues = false;
    FromToHistory fromToHistory;
    CounterMoveTable counterMoveTable;
    MovePairHistory movePairHistory;
};

class MainThread : public Thread {
public:
    MainThread() : Thread(0) {}

    // The game-level search: book, declaration, helpers, vote, "bestmove".
    void search() override;

    bool stoppedByEasyMove = false;
    bool sawFailLow = false;
    double bestMoveInstability = 0.0;
    Score lastBestScore = 0;
    // The score the last search's weakened pick was chosen with; UnknownScore
    // when it made none.
    Score weakenedPickScore = UnknownScore;
};

struct ThreadPool : public std::vector<Thread*> {
    // Builds the main thread, then sizes the pool from the "Threads" option.
    void init();
    // Destroys every thread, last first.
    void exit();
    // Resizes the pool to the "Threads" option.
    void readUSIOptions();

    MainThread* main() const { return static_cast<MainThread*>(front()); }
    uint64_t nodes_searched() const;
    // Runs the task once on every thread of the pool, in parallel, and
    // returns when all have finished.  Only while no search runs.
    void runOnEveryThread(const std::function<void(Thread&)>& task);
    // Starts a search and returns at once.
    void startThinking(const Position& pos, const Search::LimitsType& limits, const std::vector<Move>& searchMoves);
};

extern ThreadPool Threads;
