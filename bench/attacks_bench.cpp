/*
 * Times the rook, bishop and lance attack lookups and the building of the tables behind them. The
 * lookup benchmarks go through runLookup, which gives them the same seeded boards, so their rates
 * can be compared.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "board/attacks.hpp"

namespace {

// Random occupancies of about a quarter of the board.
std::vector<Bitboard> sampleBoards() {
    std::mt19937_64 rng(42);
    std::vector<Bitboard> boards(1024);
    // ANDing two random words leaves a bit set one time in four; the mask then clears bits that
    // are not squares.
    for (Bitboard& b : boards) b = Bitboard(rng() & rng(), rng() & rng()) & AllSquaresMask;
    return boards;
}

// One lookup from every square per iteration.
template <typename Lookup>
void runLookup(benchmark::State& state, Lookup lookup) {
    const std::vector<Bitboard> boards = sampleBoards();
    size_t i = 0;
    for (auto _ : state) {
        // 1023 must stay one less than the number of boards, itself a power of two, for the index
        // to wrap.
        const Bitboard& occupied = boards[i++ & 1023];
        Bitboard sum;
        for (Square s = 0; s < SquareCount; ++s) sum |= lookup(s, occupied);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * SquareCount);
}

}  // namespace

static void BM_InitTable(benchmark::State& state) {
    for (auto _ : state) initTable();
}
BENCHMARK(BM_InitTable)->Unit(benchmark::kMillisecond);

static void BM_RookAttack(benchmark::State& state) { runLookup(state, rookAttack); }
BENCHMARK(BM_RookAttack);

static void BM_BishopAttack(benchmark::State& state) { runLookup(state, bishopAttack); }
BENCHMARK(BM_BishopAttack);

static void BM_LanceAttack(benchmark::State& state) {
    runLookup(state, [](Square s, const Bitboard& o) { return lanceAttack(Black, s, o); });
}
BENCHMARK(BM_LanceAttack);
