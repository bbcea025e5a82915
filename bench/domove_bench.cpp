/*
 * Times making and unmaking a whole line of moves, once with check information prepared beforehand
 * and once with doMove left to work it out. Both benchmarks replay the same Line, which is built
 * on first use and then only read. Each round plays the line forward and takes it back in reverse,
 * so it ends on the position it began with.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "board/position.hpp"

namespace {

// A fixed line of 80 plies from the start position, chosen once by a seeded
// walk over the legal moves (captures preferred, so the line has captures,
// promotions and drops).
struct Line {
    Position start;
    std::vector<Move> moves;
    std::vector<CheckInfo> checkInfos;  // of the position before each move
    std::vector<bool> givesCheck;

    Line() {
        start.set(DefaultStartPositionSFEN, nullptr);
        Position pos = start;
        std::vector<StateInfo> states(80);
        std::mt19937 rng(1);
        for (int ply = 0; ply < 80; ++ply) {
            std::vector<Move> legal, captures;
            const Bitboard pinned = pos.pinnedBB();
            auto consider = [&](Move m) {
                if (!pos.moveIsPseudoLegal(m, true) || !pos.pseudoLegalMoveIsLegal<false, false>(m, pinned)) return;
                const Rank r = relativeRank(pos.turn(), makeRank(m.to()));
                const PieceType pt = m.typeAfterMove();
                // Drops moves that leave a piece with no further move: a pawn or lance on the last
                // rank, a knight on the last two. The type is the one after the move, so a knight
                // promoting on rank 2 passes.
                if (((pt == Pawn || pt == Lance) && r == Rank1) || (pt == Knight && r <= Rank2)) return;
                legal.push_back(m);
                if (m.isCapture()) captures.push_back(m);
            };
            for (Square from = 0; from < SquareCount; ++from) {
                const Piece p = pos.piece(from);
                if (p == NoPiece || pieceToColor(p) != pos.turn()) continue;
                for (Square to = 0; to < SquareCount; ++to)
                    for (bool promote : {false, true})
                        consider(makeBoardMove(pieceToPieceType(p), from, to, pieceToPieceType(pos.piece(to)), promote));
            }
            for (int pt = Pawn; pt <= Gold; ++pt)
                for (Square to = 0; to < SquareCount; ++to) consider(makeDropMove(static_cast<PieceType>(pt), to));
            // The line may end before 80 plies, so the benchmarks size their loops by
            // moves.size().
            if (legal.empty()) break;
            // The random number is drawn only when there are captures; half of those times the
            // move is picked from them alone.
            const std::vector<Move>& from = !captures.empty() && rng() % 2 ? captures : legal;
            const Move m = from[rng() % from.size()];
            // Must come before doMove: the check information describes the position the move is
            // played from.
            checkInfos.emplace_back(pos);
            givesCheck.push_back(pos.moveGivesCheck(m, checkInfos.back()));
            moves.push_back(m);
            pos.doMove(m, states[ply], checkInfos.back(), givesCheck.back());
        }
    }
};

// Being a local static, the line is built at the first call, inside a benchmark, and so after main
// has run startEngine().
const Line& line() {
    static const Line l;
    return l;
}

}  // namespace

// The search's form: check information built once per node, outside the timing.
static void BM_DoMoveUndoMove(benchmark::State& state) {
    const Line& l = line();
    Position pos = l.start;
    std::vector<StateInfo> states(l.moves.size());
    for (auto _ : state) {
        for (size_t i = 0; i < l.moves.size(); ++i) pos.doMove(l.moves[i], states[i], l.checkInfos[i], l.givesCheck[i]);
        // Counts down with an unsigned index: for 80 moves i takes the values 79 to 0, and the
        // test stops it before it wraps.
        for (size_t i = l.moves.size(); i-- > 0;) pos.undoMove(l.moves[i]);
        benchmark::DoNotOptimize(pos.getKey());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(l.moves.size()));
}
BENCHMARK(BM_DoMoveUndoMove);

// The convenience form, which builds the check information and decides the check itself.
static void BM_DoMoveWithOwnCheckInfo(benchmark::State& state) {
    const Line& l = line();
    Position pos = l.start;
    std::vector<StateInfo> states(l.moves.size());
    for (auto _ : state) {
        for (size_t i = 0; i < l.moves.size(); ++i) pos.doMove(l.moves[i], states[i]);
        for (size_t i = l.moves.size(); i-- > 0;) pos.undoMove(l.moves[i]);
        benchmark::DoNotOptimize(pos.getKey());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(l.moves.size()));
}
BENCHMARK(BM_DoMoveWithOwnCheckInfo);
