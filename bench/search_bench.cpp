#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/position.hpp"
#include "evaluation/evaluater.hpp"
#include "support/mix.hpp"
#include "support/searchProbe.hpp"
#include "usi/positionCommand.hpp"

namespace {

// Middle-game positions reached by common opening lines from the start position.
const char* const MiddleGameLines[] = {
    // Static rook against fourth-file rook.
    "7g7f 3c3d 2g2f 4c4d 2f2e 2b3c 3i4h 8b4b 5i6h 5a6b 6h7h 6b7b 5g5f 7b8b 4i5h 7a7b 9g9f 9c9d 3g3f 3a3b "
    "1g1f 4a5b 5h6h 5c5d 8h7g 6c6d",
    // Yagura.
    "7g7f 8c8d 6i7h 3c3d 6g6f 7a6b 5g5f 5c5d 3i4h 3a4b 4i5h 4a3b 5h6g 5a4a 7i6h 6a5b 2g2f 4b3c 6h7g 2b3a "
    "8h7i 4c4d 3g3f 3a6d 5i6i 6b5c",
    // Double static rook after the rook pawns were exchanged.
    "2g2f 8c8d 2f2e 8d8e 6i7h 4a3b 2e2d 2c2d 2h2d P*2c 2d2f 8e8f 8g8f 8b8f P*8g 8f8d 3i3h 3c3d 3g3f 7a7b "
    "5i5h 5a5b",
    // Bishop exchange.
    "7g7f 8c8d 2g2f 3c3d 6i7h 4a3b 2f2e 8d8e 8h2b+ 3a2b 7i8h 2b3c 3i3h 7a7b 4g4f 6c6d 3g3f 7c7d 3h4g 6a6b "
    "5i6h 5a4b",
    // Central rook.
    "7g7f 3c3d 2g2f 5c5d 2f2e 8b5b 5i6h 5a6b 6h7h 6b7b 3i4h 7b8b 5g5f 5d5e 4i5h 7a7b 2e2d 2c2d 2h2d P*2c "
    "2d2h 3a4b",
};

// Once per run: the piece-pair table filled with small symmetric noise (zero on the
// diagonal, as the incremental update expects), so that the search sees a textured
// evaluation and its reads go to real memory.  The other two tables stay zero, which
// keeps their colour symmetry.
void fillEvaluationTables() {
    static bool done = false;
    if (done) return;
    done = true;
    for (int k = 0; k < SquareCount; ++k)
        for (int a = 0; a < KppIndexCount; ++a)
            for (int b = 0; b <= a; ++b) {
                const uint64_t h = mix((uint64_t(k) * KppIndexCount + a) * KppIndexCount + b);
                const EvalPair16 v = a == b ? EvalPair16{0, 0}
                                            : EvalPair16{int16_t(int(h % 129) - 64), int16_t(int((h >> 8) % 33) - 16)};
                Evaluater::KPP[k][a][b] = Evaluater::KPP[k][b][a] = v;
            }
}

// Plays one line from the start position; every move must be legal.
void playLine(Search::SearchProbe& probe, const std::string& line) {
    std::istringstream in(line);
    std::string text;
    while (in >> text) {
        const Move m = usiToMove(probe.position(), text);
        if (m.isNone()) throw std::invalid_argument("illegal move in a benchmark line: " + text);
        probe.play(m);
    }
}

// Each position is searched from a fresh table by iterations up to the depth on one
// thread; the rate counts every move made.
void BM_SearchMiddleGamePositions(benchmark::State& state) {
    fillEvaluationTables();
    const Depth depth = static_cast<Depth>(state.range(0));
    uint64_t nodes = 0;
    for (auto _ : state) {
        for (const char* line : MiddleGameLines) {
            state.PauseTiming();
            Search::SearchProbe probe(DefaultStartPositionSFEN, 64);
            playLine(probe, line);
            state.ResumeTiming();
            nodes += probe.iterate(depth).nodes;
        }
    }
    state.counters["nodes"] = benchmark::Counter(double(nodes), benchmark::Counter::kAvgIterations);
    state.counters["nodes/s"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SearchMiddleGamePositions)->Arg(8)->Arg(10)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
