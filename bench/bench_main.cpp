#include <benchmark/benchmark.h>

#include "board/attacks.hpp"
#include "board/position.hpp"
#include "usi/options.hpp"

// The engine's start-up tables are built before any benchmark runs.
int main(int argc, char** argv) {
    initTable();
    Position::initZobrist();
    USI::init(Options);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
