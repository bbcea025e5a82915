// From the stop decision to the written "bestmove": the other threads' stop,
// the wait for them, the choice among them and the reply.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "board/position.hpp"
#include "search/searchReset.hpp"
#include "search/thread.hpp"
#include "support/usiOption.hpp"
#include "usi/goCommand.hpp"
#include "usi/positionCommand.hpp"
#include "usi/searchControl.hpp"

namespace {

// Discards the search's lines and keeps the time of the last write: the
// "bestmove" line is the last one a search writes.
class TimedNullBuffer : public std::streambuf {
public:
    std::chrono::steady_clock::time_point lastWrite() const { return lastWrite_.load(); }

protected:
    int overflow(int c) override {
        lastWrite_ = std::chrono::steady_clock::now();
        return c;
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        lastWrite_ = std::chrono::steady_clock::now();
        return n;
    }

private:
    std::atomic<std::chrono::steady_clock::time_point> lastWrite_{};
};

// Argument: threads.  Each search runs 100 ms before "stop".
void BM_StopToBestmove(benchmark::State& state) {
    setOptionLine("name USI_Hash value 64");
    setOptionLine("name Threads value " + std::to_string(state.range(0)));
    Position pos;
    std::istringstream positionText(
        "startpos moves 7g7f 3c3d 2g2f 4c4d 2f2e 2b3c 3i4h 8b4b 5i6h 5a6b 6h7h 6b7b 5g5f 7b8b 4i5h 7a7b");
    pos.set(DefaultStartPositionSFEN, Threads.main());
    setPosition(pos, positionText);
    Search::commitTables();  // "isready"
    Search::clear();

    TimedNullBuffer null;
    std::streambuf* const console = std::cout.rdbuf(&null);
    double slowest = 0;
    for (auto _ : state) {
        std::istringstream goText("infinite");
        go(pos, goText);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto stopAt = std::chrono::steady_clock::now();
        USI::raiseStop();
        Threads.main()->wait_for_search_finished();
        const double took = std::chrono::duration<double>(null.lastWrite() - stopAt).count();
        state.SetIterationTime(took);
        slowest = std::max(slowest, took);
    }
    std::cout.rdbuf(console);
    state.counters["slowest_ms"] = slowest * 1000;
    setOptionLine("name Threads value 1");
}
BENCHMARK(BM_StopToBestmove)->Arg(1)->Arg(4)->Arg(8)->ArgName("threads")->Iterations(20)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace
