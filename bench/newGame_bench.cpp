// What "usinewgame" costs with the default-sized and large tables: the first
// game's (tables committed by "isready", nothing written since) and a later
// game's (a search has written the tables).

#include <benchmark/benchmark.h>

#include <string>

#include "search/searchReset.hpp"
#include "search/thread.hpp"
#include "search/tt.hpp"
#include "support/usiOption.hpp"

namespace {

// A fresh table and fresh threads, as right after start-up.
void freshTables(long threads, long mb) {
    setOptionLine("name Threads value 1");
    setOptionLine("name USI_Hash value 1");
    setOptionLine("name USI_Hash value " + std::to_string(mb));
    setOptionLine("name Threads value " + std::to_string(threads));
}

// Arguments: threads, table MiB, 0 for the first game or 1 for a later one.
void BM_UsiNewGame(benchmark::State& state) {
    const long threads = state.range(0);
    const long mb = state.range(1);
    const bool laterGame = state.range(2) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshTables(threads, mb);
        Search::commitTables();  // "isready"
        if (laterGame) Search::markTablesInUse();
        state.ResumeTiming();
        Search::clear();
    }
}
BENCHMARK(BM_UsiNewGame)
    ->ArgsProduct({{1, 8, 15}, {64, 1024, 4096}, {0, 1}})
    ->ArgNames({"threads", "MiB", "later"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// "isready" on fresh tables: the one-time commit of their memory.
void BM_IsReadyCommit(benchmark::State& state) {
    const long threads = state.range(0);
    const long mb = state.range(1);
    for (auto _ : state) {
        state.PauseTiming();
        freshTables(threads, mb);
        state.ResumeTiming();
        Search::commitTables();
    }
}
BENCHMARK(BM_IsReadyCommit)
    ->ArgsProduct({{1, 8, 15}, {64, 1024, 4096}})
    ->ArgNames({"threads", "MiB"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
