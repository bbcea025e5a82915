#include <benchmark/benchmark.h>

#include "usi/startup.hpp"

// The engine's start-up tables are built before any benchmark runs.
int main(int argc, char** argv) {
    startEngine();
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    stopEngine();
    return 0;
}
