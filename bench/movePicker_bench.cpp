#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "board/generateMoves.hpp"
#include "board/position.hpp"
#include "search/movePicker.hpp"
#include "search/searchRecords.hpp"
#include "search/thread.hpp"
#include "search/tt.hpp"
#include "support/searchProbe.hpp"

namespace {

// Middle games, the last two with many pieces in hand (long drop lists).
const char* const MiddleGames[] = {
    "ln1g3nl/1r1s1kg2/p1pp1p1pp/4p1s2/1p5P1/2P1P1P2/PPSP1PN1P/2G2S1R1/LN1K1G2L b BPb 41",
    "ln1g1g1nl/1rs2sk2/p1ppppppp/9/1p7/2PPPP3/PP2S1PPP/3RG1SK1/LN3G1NL w Bb 30",
    "ln3g1nl/1+R2g1k2/p1pp1pspp/4p1p2/5N3/2P3P2/PP1P1P1PP/1S1G5/LNK3G1L b RBSPbsp 71",
    "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1",
    "l6nl/2+P1K4/p2G1S2p/9/1p2p2p1/1P2P2P1/P2g2s1P/4k4/L2+p3NL b RBGSN3Prbgsn3p 150",
    "+R1+P1+P+B3/1G2GK3/2S1+P1+P1N/9/9/9/2+r1p1p2/3k2s2/2g1+b1gs1 b SNL6P2n3l6p 180",
    "ln1g1k1nl/1r1s2g2/p1pppp1pp/6p2/1p5P1/2P1S4/PP1PPPP1P/1BG4R1/LNS1KG1NL b Bs 25",
    "lr5nl/3g1kg2/2n1ppsp1/p1pps1p1p/1p5P1/P1PPSPP1P/1PS1P1N2/1KG2G3/LN5RL w Bb 60",
};

// Every move of the main picker at one node, in order, with empty histories.
void BM_PickAllMoves(benchmark::State& state) {
    Position pos;
    pos.set(MiddleGames[state.range(0)], Threads.main());
    Search::Stack stack[8];
    std::memset(static_cast<void*>(stack), 0, sizeof(stack));
    int64_t moves = 0;
    for (auto _ : state) {
        MovePicker mp(pos, NoMove, 6, stack + 5);
        for (Move m; !(m = mp.nextMove()).isNone();) {
            benchmark::DoNotOptimize(m);
            ++moves;
        }
    }
    state.counters["moves/s"] = benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PickAllMoves)->DenseRange(0, 7);

// The quiescence search after every legal move of each position, as a
// one-ply search calls it, with a full window; the 1 MiB table is emptied
// before each round so every round does the same work.
void BM_Quiescence(benchmark::State& state) {
    Search::SearchProbe probe(MiddleGames[state.range(0)], 1);
    Position& pos = probe.position();
    ExtMove legal[MoveListCapacity];
    const ExtMove* const end = generateMoves<AllLegal>(legal, pos);
    StateInfo st;
    uint64_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TT.clear();
        state.ResumeTiming();
        for (const ExtMove* m = legal; m < end; ++m) {
            pos.doMove(m->move, st);
            nodes += probe.quiescence(-OuterBoundScore, OuterBoundScore, 0, Search::ProbeParent{0, m->move, 0}).nodes;
            pos.undoMove(m->move);
        }
    }
    state.counters["nodes"] = static_cast<double>(nodes) / static_cast<double>(state.iterations());
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Quiescence)->DenseRange(0, 7);

}  // namespace
