#include <benchmark/benchmark.h>

#include "board/attacks.hpp"

// The engine's start-up tables are built before any benchmark runs.
int main(int argc, char** argv) {
    initTable();
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
