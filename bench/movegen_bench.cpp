/*
 * Times move generation by kind of move, on fixed positions picked by the benchmark argument. Most
 * benchmarks refill one local list from an unchanging position. Perft instead plays the moves it
 * generates and recurses, so it also measures making and unmaking them.
 */
#include <benchmark/benchmark.h>

#include <cassert>
#include <cstdint>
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
        // Together with ClobberMemory below, this makes the compiler assume the list is read
        // elsewhere, so the writes into it are kept.
        benchmark::DoNotOptimize(list);
        const ExtMove* end = generateMoves<MT>(list, pos);
        moves += end - list;
        benchmark::ClobberMemory();
    }
    // The position does not change, so the average is the exact length of the list.
    state.counters["moves"] = static_cast<double>(moves) / static_cast<double>(state.iterations());
}

// Two middle-game positions in check: a rook checking from afar (board moves
// and drops between) and a silver dropped next to the king.
Position checkPosition(int index) {
    const std::string sfens[] = {
        "lnsgkgsnl/9/pppp1pppp/9/4r4/9/PPPP1PPPP/1B1G3R1/LNS1KGSNL b Pbp 1",
        "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R7s/LN4bKL b RGgn5p 1",
    };
    Position pos;
    pos.set(sfens[index], nullptr);
    return pos;
}

void BM_Evasions(benchmark::State& state) {
    // The evasion generator is run on its own set of positions because the side to move has to be
    // in check.
    const Position pos = checkPosition(static_cast<int>(state.range(0)));
    ExtMove list[MoveListCapacity];
    for (auto _ : state) {
        benchmark::DoNotOptimize(list);
        benchmark::DoNotOptimize(generateMoves<Evasions>(list, pos));
        benchmark::ClobberMemory();
    }
}

// Recaptures onto the opponent's piece that the side to move attacks most often.
void BM_Recaptures(benchmark::State& state) {
    const Position pos = benchPosition(static_cast<int>(state.range(0)));
    Square to = 0;
    int most = -1;
    for (Square s = 0; s < SquareCount; ++s) {
        if (pos.piece(s) == NoPiece || pieceToColor(pos.piece(s)) == pos.turn()) continue;
        const int n = pos.attackersTo(pos.turn(), s, pos.occupiedBB()).popCount();
        // Starting from -1 lets a piece with no attackers be chosen, so `to` ends on an opponent's
        // piece. In the start position nothing is attacked: the first such piece found is kept and
        // `most` is 0. On a tie the earlier square stays.
        if (n > most) most = n, to = s;
    }
    ExtMove list[MoveListCapacity];
    for (auto _ : state) {
        benchmark::DoNotOptimize(list);
        benchmark::DoNotOptimize(generateMoves<Recaptures>(list, pos, to));
        benchmark::ClobberMemory();
    }
    state.counters["attackers"] = most;
}

// What the "s" command times: captures, quiet moves and drops into one list.
void BM_SearchLists(benchmark::State& state) {
    const Position pos = benchPosition(static_cast<int>(state.range(0)));
    ExtMove list[MoveListCapacity];
    for (auto _ : state) {
        benchmark::DoNotOptimize(list);
        ExtMove* end = generateMoves<CapturesAndPawnPromotions>(list, pos);
        // Each call starts writing where the last one ended, so the three kinds lie end to end and
        // must fit the list together.
        end = generateMoves<QuietsWithoutPawnPromotions>(end, pos);
        end = generateMoves<Drops>(end, pos);
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());  // generations per second
}

// Leaf count of the legal-move tree; the last ply is counted from the list.
uint64_t perft(Position& pos, int depth) {
    // Every level of the recursion has its own list, since the caller is still walking its own.
    ExtMove list[MoveListCapacity];
    ExtMove* const end = generateMoves<AllLegal>(list, pos);
    assert(end - list <= MoveListCapacity);
    // Depth must be at least 1, as this is the only place the recursion stops. From the start
    // position depth 1 returns 30 without playing a move, and depth 2 adds up 30 replies to each
    // of 30 moves, 900.
    if (depth == 1) return static_cast<uint64_t>(end - list);
    // Built once and shared by all moves of the node, which works because undoMove brings the
    // position back before the next one.
    const CheckInfo ci(pos);
    uint64_t leaves = 0;
    for (const ExtMove* m = list; m != end; ++m) {
        StateInfo st;
        pos.doMove(m->move, st, ci, pos.moveGivesCheck(m->move, ci));
        leaves += perft(pos, depth - 1);
        pos.undoMove(m->move);
    }
    return leaves;
}

void BM_Perft(benchmark::State& state) {
    Position pos = benchPosition(0);
    uint64_t leaves = 0;
    for (auto _ : state) leaves += perft(pos, static_cast<int>(state.range(0)));
    // Items are leaves, so the reported rate is leaves per second.
    state.SetItemsProcessed(static_cast<int64_t>(leaves));
    state.counters["leaves"] = static_cast<double>(leaves) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_Perft)->Arg(5)->Unit(benchmark::kMillisecond);
// DenseRange includes both ends and its values index the position arrays, so a range has to grow
// or shrink with its array.
BENCHMARK(BM_SearchLists)->DenseRange(0, 2);
BENCHMARK_TEMPLATE(BM_Generate, CapturesAndPawnPromotions)->DenseRange(0, 2);
BENCHMARK_TEMPLATE(BM_Generate, QuietsWithoutPawnPromotions)->DenseRange(0, 2);
BENCHMARK_TEMPLATE(BM_Generate, Drops)->DenseRange(0, 2);
BENCHMARK(BM_Evasions)->DenseRange(0, 1);
BENCHMARK(BM_Recaptures)->DenseRange(0, 2);
BENCHMARK_TEMPLATE(BM_Generate, AllPseudoLegal)->DenseRange(0, 2);
BENCHMARK_TEMPLATE(BM_Generate, AllLegal)->DenseRange(0, 2);
