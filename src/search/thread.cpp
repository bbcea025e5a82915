#include "search/thread.hpp"

#include <cassert>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <sys/mman.h>

#include "platform/memoryPages.hpp"
#include "search/procGroup.hpp"
#include "search/searchReset.hpp"
#include "usi/options.hpp"

ThreadPool Threads;

void* Thread::operator new(size_t size) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        // As for the transposition table: a clear message and status 1, not an abort.
        std::cerr << "Failed to allocate " << (size + (1 << 20) - 1) / (1 << 20) << "MB for search thread." << std::endl;
        std::exit(1);
    }
    return p;
}

void Thread::operator delete(void* p, size_t size) {
    if (p) munmap(p, size);
}

// Every change of exit or searching is made under sectionLock and followed by
// a notification of all waiters: the main thread's condition can have two
// sleepers at once (the main thread waiting for the stop flag and the command
// thread waiting for the search to end), and a single wake-up could reach the
// wrong one.  Each waiter re-tests its own condition.

Thread::Thread(size_t index) : index(index) {
    adviseHugePages(movePairHistory, sizeof(movePairHistory));
    std::unique_lock<SectionLock> lock(sectionLock);
    searching = true;
    const int error = osThread.start([](void* self) { static_cast<Thread*>(self)->idle_loop(); }, this,
                                     SearchThreadStackSize);
    if (error != 0) {
        searching = false;
        lock.unlock();
        failThreadCreation(error);
    }
    wakeCondition.wait(lock, [this] { return !searching; });
}

Thread::~Thread() {
    {
        std::lock_guard<SectionLock> lock(sectionLock);
        exit = true;
    }
    wakeCondition.notify_all();
    osThread.join();
}

void Thread::idle_loop() {
    WinProcGroup::bindThisThread(index);
    std::unique_lock<SectionLock> lock(sectionLock);
    for (;;) {
        // A request that came while the last search was ending is taken at
        // once: parking here would wipe it out.
        if (!requested) {
            searching = false;
            wakeCondition.notify_all();  // whoever waits for this thread to park
            wakeCondition.wait(lock, [this] { return requested || exit; });
        }
        if (exit) return;
        requested = false;
        const std::function<void(Thread&)>* const job = task;
        task = nullptr;
        lock.unlock();
        if (job != nullptr)
            (*job)(*this);
        else
            search();
        lock.lock();
    }
}

void Thread::start_searching(bool resume) {
    {
        std::lock_guard<SectionLock> lock(sectionLock);
        if (!resume) {
            assert(!requested);
            requested = searching = true;
        }
    }
    wakeCondition.notify_all();
}

void Thread::start_task(const std::function<void(Thread&)>& job) {
    {
        std::lock_guard<SectionLock> lock(sectionLock);
        assert(!requested);
        task = &job;
        requested = searching = true;
    }
    wakeCondition.notify_all();
}

void Thread::wait_for_search_finished() {
    std::unique_lock<SectionLock> lock(sectionLock);
    wakeCondition.wait(lock, [this] { return !searching; });
}

void Thread::wait(std::atomic<bool>& condition) {
    std::unique_lock<SectionLock> lock(sectionLock);
    wakeCondition.wait(lock, [&condition] { return condition.load(); });
}

void ThreadPool::init() {
    push_back(new MainThread);
    readUSIOptions();
}

void ThreadPool::exit() {
    while (!empty()) {
        delete back();
        pop_back();
    }
}

void ThreadPool::readUSIOptions() {
    const size_t requested = static_cast<size_t>(std::max(1, readNumber("Threads")));
    while (size() < requested) push_back(new Thread(size()));
    while (size() > requested) {
        delete back();
        pop_back();
    }
}

uint64_t ThreadPool::nodes_searched() const {
    uint64_t nodes = 0;
    for (const Thread* th : *this) nodes += th->rootPosition.nodesSearched();
    return nodes;
}

// Returns only once every thread has run the task, so no thread keeps a
// pointer to it.
void ThreadPool::runOnEveryThread(const std::function<void(Thread&)>& task) {
    for (Thread* th : *this) th->start_task(task);
    for (Thread* th : *this) th->wait_for_search_finished();
}

void ThreadPool::startThinking(const Position& pos, const Search::LimitsType& limits,
                               const std::vector<Move>& searchMoves) {
    MainThread* mainThread = main();
    mainThread->wait_for_search_finished();

    Search::markTablesInUse();
    Search::Signals.stop = false;
    Search::Signals.deferredStop = false;
    Search::Limits = limits;
    mainThread->rootPosition = pos;
    Search::fillRootMoves(mainThread->rootMoves, pos, searchMoves);

    mainThread->start_searching();
}
