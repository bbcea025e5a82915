#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <vector>

#include "board/position.hpp"

namespace {

// Positions where a mate in one is found: drops and board moves.
const char* const WithMate[] = {
    "4k4/9/4P4/9/9/9/9/9/4K4 b G 1",
    "7nk/9/8P/9/9/9/9/9/4K4 b RG 1",
    "7lk/7bn/9/9/9/9/9/9/4K4 b N 1",
    "4k4/9/4PG3/9/9/9/9/9/4K4 b - 1",
    "4R1S1k/8p/6sP1/9/9/9/9/9/4K4 b - 1",
    "7nk/4R4/8g/9/8N/9/9/9/4K3L b - 1",
    "4kr3/4p4/5G3/9/4L4/9/9/9/5K3 b - 1",
    "4k4/9/9/9/9/9/3gp4/9/4K4 w - 1",
};

// Positions without one: openings and middle games with pieces in hand, and
// attacks that just fail.
const char* const WithoutMate[] = {
    "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1",
    "lnsgkgsnl/1r5+B1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/7R1/LNSGKGSNL w B 4",
    "ln1g3nl/1r1sg1k2/p1ppppsp1/1p4p1p/9/2P1P1PP1/PP1P1P2P/1BG1S2R1/LNS1KG1NL b B 1",
    "l2g3nl/2s2gk2/p1npppsp1/1r4p1p/1p7/2P1P1PP1/PPSP1P2P/2G4R1/LN2KG1NL b Bp 1",
    "4kg3/9/4P4/9/9/9/9/9/4K4 b G 1",
    "6gk1/7p1/8+R/9/9/9/9/9/K7L b - 1",
    "7nk/4R4/8g/9/8N/9/9/9/4K4 b - 1",
    "4k4/9/3Sg4/9/9/9/9/9/4LK3 b G 1",
};

template <size_t N>
std::vector<Position> positionsOf(const char* const (&sfens)[N], bool mate) {
    std::vector<Position> positions(N);
    for (size_t i = 0; i < N; ++i) {
        // A position that does not set, or does not answer as labelled, would
        // measure something else.
        if (!positions[i].set(sfens[i], nullptr) || positions[i].mateMoveIn1Ply().isNone() == mate) {
            std::cerr << "bad benchmark position: " << sfens[i] << std::endl;
            std::abort();
        }
    }
    return positions;
}

void runMate(benchmark::State& state, std::vector<Position>& positions) {
    size_t i = 0;
    for (auto _ : state) {
        Position& pos = positions[i++ % positions.size()];
        benchmark::DoNotOptimize(pos.mateMoveIn1Ply());
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

static void BM_MateIn1Found(benchmark::State& state) {
    std::vector<Position> positions = positionsOf(WithMate, true);
    runMate(state, positions);
}
BENCHMARK(BM_MateIn1Found);

static void BM_MateIn1None(benchmark::State& state) {
    std::vector<Position> positions = positionsOf(WithoutMate, false);
    runMate(state, positions);
}
BENCHMARK(BM_MateIn1None);
