#include "search/usiReport.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "board/position.hpp"
#include "search/thread.hpp"
#include "search/timeManagement.hpp"
#include "search/tt.hpp"
#include "usi/options.hpp"

std::string scoreToUSI(Score v) {
    // Only a mate within the search's reach is one; the search's other large
    // values (a better hand in a repetition) are not.
    const Score plies = MateScore - std::abs(v);
    if (plies < 0 || plies > PlyLimit) return "cp " + std::to_string(v * 100 / 90);
    return "mate " + std::to_string(v > 0 ? plies : -plies);
}

namespace {

// playedValue, when given, makes line 1 the move played: it always shows,
// at the report's depth.
std::string reportText(Position& pos, Depth depth, Score alpha, Score beta, const Score* playedValue) {
    const Thread* th = pos.thisThread();
    // One more than the elapsed time, so the report never shows 0.
    const int64_t e = int64_t(Time.elapsed()) + 1;
    const uint64_t nodes = Threads.nodes_searched();
    // Split so that nodes * 1000 cannot overflow.
    const uint64_t nps = e > 0 ? nodes / uint64_t(e) * 1000 + nodes % uint64_t(e) * 1000 / uint64_t(e) : 0;
    const size_t lines = std::min(static_cast<size_t>(readNumber("MultiPV")), th->rootMoves.size());

    std::ostringstream ss;
    for (size_t i = lines; i-- > 0;) {
        const Search::RootMove& rm = th->rootMoves[i];
        // A move that a stop cut off before it had a value of this iteration
        // still holds the start value; it shows its last completed one, or
        // nothing when it never had one.
        const bool updated = i <= th->pvLineIndex && rm.score != -OuterBoundScore;
        const bool played = i == 0 && playedValue != nullptr;
        Depth d = updated ? depth : depth - 1;
        Score v = updated ? rm.score : rm.lastIterationScore;
        if (played) {
            // A weakened pick made some depths ago may have had no value
            // since: it shows the one it was chosen with.
            d = depth;
            if (v == -OuterBoundScore) v = *playedValue;
        } else if (!updated && (depth == 1 || rm.lastIterationScore == -OuterBoundScore)) {
            continue;
        }

        if (ss.tellp() > 0) ss << "\n";
        ss << "info depth " << d << " seldepth " << th->deepestPly << " multipv " << i + 1 << " score "
           << scoreToUSI(v);
        if (updated && i == th->pvLineIndex) ss << (v >= beta ? " lowerbound" : v <= alpha ? " upperbound" : "");
        ss << " nodes " << nodes << " nps " << nps;
        if (e > 1000) ss << " hashfull " << TT.hashfull();
        ss << " time " << e << " pv";
        for (const Move m : rm.pv) ss << " " << m.toUSI();
    }
    return ss.str();
}

}  // namespace

std::string pvInfoToUSI(Position& pos, Depth depth, Score alpha, Score beta) {
    return reportText(pos, depth, alpha, beta, nullptr);
}

std::string playedLineToUSI(Position& pos, Depth depth, Score chosenWith) {
    return reportText(pos, depth, -OuterBoundScore, OuterBoundScore, &chosenWith);
}
