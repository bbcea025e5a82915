#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "board/position.hpp"
#include "evaluation/evaluate.hpp"
#include "evaluation/evaluater.hpp"
#include "search/searchRecords.hpp"
#include "support/boardText.hpp"
#include "support/mix.hpp"

namespace {

// Once per run: the keys, and whole KPP planes and KKP rows of the king
// squares used, filled with noise so that the reads go to real memory rather
// than to the shared zero page.
void fillTables() {
    static bool done = false;
    if (done) return;
    done = true;
    const Square blackKings[] = {usiSquare("5i"), usiSquare("4h")};  // before and after the king move
    const Square whiteKings[] = {usiSquare("5a")};
    for (Square bk : blackKings)
        for (Square wk : whiteKings) {
            for (Square k : {bk, Square(80 - wk)})
                for (int a = 0; a < KppIndexCount; ++a)
                    for (int b = 0; b < KppIndexCount; ++b) {
                        const uint64_t h = mix((uint64_t(k) * 1548 + std::min(a, b)) * 1548 + std::max(a, b));
                        Evaluater::KPP[k][a][b] = a == b ? EvalPair16{0, 0}
                                                         : EvalPair16{int16_t(h % 200) , int16_t(h % 50)};
                    }
            for (int f = 0; f < KppIndexCount; ++f) {
                Evaluater::KKP[bk][wk][f] = {int32_t(mix(f) % 2000), int32_t(mix(f + 7) % 500)};
                Evaluater::KKP[80 - wk][80 - bk][f] = {int32_t(mix(f) % 2000), int32_t(mix(f + 9) % 500)};
            }
        }
}

// After 7g7f 3c3d: both bishops face each other, Black to move.
struct Setup {
    Position pos;
    StateInfo states[3];
    Search::Stack stack[3];

    Setup() {
        fillTables();
        pos.set(DefaultStartPositionSFEN, nullptr);
        const char* opening[] = {"7g7f", "3c3d"};
        for (int i = 0; i < 2; ++i) pos.doMove(usiMove(pos, opening[i]), states[i]);
        std::memset(static_cast<void*>(stack), 0, sizeof(stack));
        stack[0].evalComponents.markNotComputed();
        stack[1].evalComponents.markNotComputed();
    }
};

void BM_EvalFull(benchmark::State& state) {
    Setup s;
    for (auto _ : state) {
        Search::computeEvalComponents(s.pos, &s.stack[1]);
        benchmark::DoNotOptimize(s.stack[1].evalComponents);
    }
}
BENCHMARK(BM_EvalFull);

// The parent's parts computed, one move made, the child updated from them.
void incremental(benchmark::State& state, const char* move) {
    Setup s;
    Search::computeEvalComponents(s.pos, &s.stack[1]);
    const Move m = usiMove(s.pos, move);
    s.pos.doMove(m, s.states[2]);
    s.stack[1].currentMove = m;
    for (auto _ : state) {
        Search::computeEvalComponents(s.pos, &s.stack[2]);
        benchmark::DoNotOptimize(s.stack[2].evalComponents);
    }
}
void BM_EvalIncrementalQuiet(benchmark::State& state) { incremental(state, "2g2f"); }
void BM_EvalIncrementalCapture(benchmark::State& state) { incremental(state, "8h2b+"); }
void BM_EvalIncrementalKingMove(benchmark::State& state) { incremental(state, "5i4h"); }
BENCHMARK(BM_EvalIncrementalQuiet);
BENCHMARK(BM_EvalIncrementalCapture);
BENCHMARK(BM_EvalIncrementalKingMove);

// A fresh record whose position the cache holds.
void BM_EvalCacheHit(benchmark::State& state) {
    Setup s;
    Search::evaluate(s.pos, &s.stack[1]);
    for (auto _ : state) {
        s.stack[1].evalComponents.markNotComputed();
        benchmark::DoNotOptimize(Search::evaluate(s.pos, &s.stack[1]));
    }
}
BENCHMARK(BM_EvalCacheHit);

}  // namespace
