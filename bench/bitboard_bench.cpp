/*
 * Times walking a full bitboard square by square and counting the bits of a fixed one.
 */
#include <benchmark/benchmark.h>

#include "board/bitboard.hpp"

static void BM_BitboardIterate(benchmark::State& state) {
    Bitboard b = AllSquaresMask;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b);
        // pop() empties the board it works on, so each round drains a copy and b stays full.
        Bitboard x = b;
        int sum = 0;
        while (x.isAny()) sum += x.pop();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 81);
}
BENCHMARK(BM_BitboardIterate);

static void BM_BitboardPopCount(benchmark::State& state) {
    Bitboard b(0x5a5a5a5a5a5a5a5aULL, 0x2aaaaULL);
    for (auto _ : state) {
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(b.popCount());
    }
}
BENCHMARK(BM_BitboardPopCount);
