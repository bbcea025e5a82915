#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "usi/bookMaker.hpp"

namespace {

// A game without a winner whose moves line holds `plies` moves: both rooks
// stepping aside and back, legal however long it goes on.  Nothing is
// searched or recorded, so the run is the replay of the line alone.
std::string writeLongGame(size_t plies) {
    static const char* const Cycle[] = {"2838HI", "8272HI", "3828HI", "7282HI"};
    std::string moves;
    moves.reserve(plies * 6);
    for (size_t i = 0; i < plies; ++i) moves += Cycle[i % 4];
    const std::string path = (std::filesystem::temp_directory_path() / "bookMaker_bench.txt").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "a b c d 0\n" << moves << "\n";
    return path;
}

}  // namespace

// "b" on one moves line of 200,000 and of 800,000 plies: the time should grow
// with the length of the line, not with its square.
static void BM_BookMakerLongMovesLine(benchmark::State& state) {
    const std::string path = writeLongGame(static_cast<size_t>(state.range(0)));
    std::ostringstream discarded;
    std::streambuf* const out = std::cout.rdbuf(discarded.rdbuf());
    for (auto _ : state) {
        std::istringstream command(path);
        makeBook(command);
        discarded.str("");
    }
    std::cout.rdbuf(out);
    std::remove(path.c_str());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_BookMakerLongMovesLine)->Arg(200000)->Arg(800000)->Unit(benchmark::kMillisecond);
