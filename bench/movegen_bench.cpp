#include <benchmark/benchmark.h>

#include <string>

#include "board/generateMoves.hpp"
#include "board/position.hpp"

namespace {

// The start position and two middle games with pieces in hand.
Position benchPosition(int index) {
    const std::string sfens[] = {
        DefaultStartPositionSFEN,
        "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1",
        "ln1g4l/1r3kg2/p2ppsnp1/2ps2p1p/1p5P1/2P1P1P1P/PPSP1P3/2G2S1R1/LNK2G1NL b Bb 1",
    };
    Position pos;
    pos.set(sfens[index], nullptr);
    return pos;
}

template <MoveType MT>
void BM_Generate(benchmark::State& state) {
    const Position pos = benchPosition(static_cast<int>(state.range(0)));
    ExtMove list[MoveListCapacity];
    int64_t moves = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(list);
        const ExtMove* end = generateMoves<MT>(list, pos);
        moves += end - list;
        benchmark::ClobberMemory();
    }
    state.counters["moves"] = static_cast<double>(moves) / static_cast<double>(state.iterations());
}

// What the "s" command times: captures, quiet moves and drops into one list.
void BM_SearchLists(benchmark::State& state) {
    const Position pos = benchPosition(static_cast<int>(state.range(0)));
    ExtMove list[MoveListCapacity];
    for (auto _ : state) {
        benchmark::DoNotOptimize(list);
        ExtMove* end = generateMoves<CapturesAndPawnPromotions>(list, pos);
        end = generateMoves<QuietsWithoutPawnPromotions>(end, pos);
        end = generateMoves<Drops>(end, pos);
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_SearchLists)->DenseRange(0, 2);
BENCHMARK_TEMPLATE(BM_Generate, CapturesAndPawnPromotions)->DenseRange(0, 2);
BENCHMARK_TEMPLATE(BM_Generate, QuietsWithoutPawnPromotions)->DenseRange(0, 2);
BENCHMARK_TEMPLATE(BM_Generate, Drops)->DenseRange(0, 2);
BENCHMARK_TEMPLATE(BM_Generate, AllPseudoLegal)->DenseRange(0, 2);
BENCHMARK_TEMPLATE(BM_Generate, AllLegal)->DenseRange(0, 2);
