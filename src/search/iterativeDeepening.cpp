// Iterative deepening: every search thread runs Thread::search over its own
// copy of the root position and root moves.

#include <algorithm>
#include <cstdint>
#include <iostream>

#include "board/position.hpp"
#include "search/alphaBeta.hpp"
#include "search/halfDensity.hpp"
#include "search/iterativeDeepening.hpp"
#include "search/ponderHandshake.hpp"
#include "search/skill.hpp"
#include "search/syncCout.hpp"
#include "search/thread.hpp"
#include "search/timeManagement.hpp"
#include "search/tt.hpp"
#include "search/usiReport.hpp"
#include "usi/options.hpp"

namespace {

using namespace Search;

// The main thread's guess of an easy move for the next search: the third move
// of a principal variation that stayed the same for many iterations, valid
// when the game went on along its first two moves.
struct EasyMoveRecord {
    int32_t unchangedCount = 0;
    Key keyAfterTwoPlies = 0;
    Move pvStart[3] = {NoMove, NoMove, NoMove};

    void clear() { *this = EasyMoveRecord(); }

    Move get(Key key) const { return keyAfterTwoPlies == key ? pvStart[2] : NoMove; }

    void update(Position& pos, const std::vector<Move>& pv) {
        unchangedCount = pv[2] == pvStart[2] ? unchangedCount + 1 : 0;
        if (pv[0] != pvStart[0] || pv[1] != pvStart[1] || pv[2] != pvStart[2]) {
            std::copy(pv.begin(), pv.begin() + 3, pvStart);
            StateInfo st[2];
            pos.doMove(pv[0], st[0]);
            pos.doMove(pv[1], st[1]);
            keyAfterTwoPlies = pos.getKey();
            pos.undoMove(pv[1]);
            pos.undoMove(pv[0]);
        }
    }
};

EasyMoveRecord EasyMove;

// Written and read by the main thread only.
std::string HeldReport;

void report(Position& pos, Depth depth, Score alpha, Score beta) {
    HeldReport.clear();
    const std::string text = pvInfoToUSI(pos, depth, alpha, beta);
    if (!text.empty()) SYNCCOUT << text << SYNCENDL;
}

void holdReport(Position& pos, Depth depth, Score alpha, Score beta) {
    HeldReport = pvInfoToUSI(pos, depth, alpha, beta);
}

}  // namespace

std::string takeHeldReport() {
    std::string text;
    text.swap(HeldReport);
    return text;
}

void Thread::search() {
    MainThread* const mainThread = Threads.main();
    const bool isMain = this == mainThread;
    const int pvInterval = readNumber("PvInterval");

    Stack stack[StackCount];
    Stack* const ss = layOutRootStack(stack);
    finishedDepth = 0;

    Move easyMove = NoMove;
    if (isMain) {
        easyMove = EasyMove.get(rootPosition.getKey());
        EasyMove.clear();
        HeldReport.clear();
        TT.newSearch();
        mainThread->sawFailLow = false;
        mainThread->stoppedByEasyMove = false;
        mainThread->bestMoveInstability = 0.0;
        mainThread->weakenedPickScore = UnknownScore;
    }

    size_t multiPV = static_cast<size_t>(readNumber("MultiPV"));
    Skill skill(readNumber("Skill_Level"));
    // A weakened pick needs a few lines to choose among.
    if (skill.enabled() && multiPV < 4) multiPV = 4;
    multiPV = std::min(multiPV, rootMoves.size());

    Score bestValue = -OuterBoundScore;
    Score delta = -OuterBoundScore;
    Score alpha = -OuterBoundScore;
    Score beta = OuterBoundScore;
    int64_t lastReportTime = -1;
    Depth lastDepth = 0;  // of the main thread's last root search

    // Every thread stops at the main thread's depth limit.
    auto depthLimitPassed = [&] { return Limits.depth != 0 && mainThread->iterationDepth > Limits.depth; };

    for (iterationDepth.increment(); iterationDepth < PlyLimit && !Signals.stop; iterationDepth.increment()) {
        if (depthLimitPassed()) break;
        if (!isMain && helperSkipsDepth(index, rootPosition.gamePly(), iterationDepth)) continue;

        if (isMain) {
            mainThread->bestMoveInstability *= 0.505;
            mainThread->sawFailLow = false;
        }
        for (RootMove& rm : rootMoves) rm.lastIterationScore = rm.score;

        for (pvLineIndex = 0; pvLineIndex < multiPV && !Signals.stop; ++pvLineIndex) {
            if (iterationDepth >= 5) {
                // A score from outside the bounds (a torn table entry) must not
                // give a window with alpha above beta.
                const Score last = std::clamp(rootMoves[pvLineIndex].lastIterationScore, -OuterBoundScore,
                                              OuterBoundScore);
                delta = 18;
                alpha = std::max(last - 18, -OuterBoundScore);
                beta = std::min(last + 18, OuterBoundScore);
            }

            // Whether this line's searches gave a root move a value: a stop
            // during the first move searched leaves the root moves as they were.
            bool lineChanged = false;
            for (;;) {
                markRootNotEvaluated(ss);
                bestValue = ::search<PrincipalNode>(rootPosition, ss, alpha, beta, iterationDepth, false, false);
                std::stable_sort(rootMoves.begin() + static_cast<std::ptrdiff_t>(pvLineIndex), rootMoves.end());
                if (!Signals.stop || ss->moveCount > 1) lineChanged = true;
                if (Signals.stop) break;

                if (isMain && multiPV == 1 && (bestValue <= alpha || bestValue >= beta)) {
                    const int64_t e = Time.elapsed();
                    if (e > 3000 && (e > 60000 || e > lastReportTime + 3000)) {
                        lastReportTime = e;
                        report(rootPosition, iterationDepth, alpha, beta);
                    }
                }

                if (bestValue <= alpha) {
                    beta = (alpha + beta) / 2;
                    alpha = std::max(bestValue - delta, -OuterBoundScore);
                    if (isMain) {
                        mainThread->sawFailLow = true;
                        Signals.deferredStop = false;
                    }
                } else if (bestValue >= beta) {
                    alpha = (alpha + beta) / 2;
                    beta = std::min(bestValue + delta, OuterBoundScore);
                } else {
                    break;
                }
                // Past the whole window's width a wider step changes nothing; the
                // cap keeps the step, and bestValue - delta, inside int32.
                delta = std::min(delta + delta / 4 + 5, 2 * OuterBoundScore);
            }

            std::stable_sort(rootMoves.begin(), rootMoves.begin() + static_cast<std::ptrdiff_t>(pvLineIndex) + 1);

            // A first line that a stop cut off before any value: the last
            // report, of the finished iteration, stands.
            if (isMain && (lineChanged || pvLineIndex != 0)) {
                const int64_t e = Time.elapsed();
                if (Signals.stop || pvLineIndex + 1 == multiPV || e > 3000) {
                    if (iterationDepth < 4 || e > lastReportTime + pvInterval) {
                        lastReportTime = e;
                        report(rootPosition, iterationDepth, alpha, beta);
                    } else {
                        // Due but within the interval: the search may end here.
                        holdReport(rootPosition, iterationDepth, alpha, beta);
                    }
                }
                lastDepth = iterationDepth;
            }
        }

        if (!Signals.stop) finishedDepth = iterationDepth;
        if (!isMain) continue;

        if (skill.enabled() && skill.timeToPick(iterationDepth)) skill.pick_best(rootMoves, multiPV);

        if (!Limits.useTimeManagement()) continue;

        if (!Signals.stop && !Signals.deferredStop) {
            const int improvingFactor =
                std::clamp(357 + 119 * (mainThread->sawFailLow ? 1 : 0) - 6 * (bestValue - mainThread->lastBestScore),
                           229, 715);
            const int64_t e = Time.elapsed();
            const int64_t optimum = Time.optimum();
            const bool doEasyMove = rootMoves[0].pv[0] == easyMove && mainThread->bestMoveInstability < 0.03 &&
                                    e > optimum * 5 / 44;
            if (rootMoves.size() == 1 ||
                double(e) > double(optimum) * (1 + mainThread->bestMoveInstability) * improvingFactor / 628.0 ||
                (mainThread->stoppedByEasyMove = doEasyMove))
                requestStop();
        }

        if (rootMoves[0].pv.size() >= 3)
            EasyMove.update(rootPosition, rootMoves[0].pv);
        else
            EasyMove.clear();
    }

    if (!isMain) return;

    if (EasyMove.unchangedCount < 6 || mainThread->stoppedByEasyMove) EasyMove.clear();

    if (skill.enabled()) {
        const Move chosen = skill.best != NoMove ? skill.best : skill.pick_best(rootMoves, multiPV);
        const auto it = std::find(rootMoves.begin(), rootMoves.end(), chosen);
        if (chosen != NoMove && it != rootMoves.end()) mainThread->weakenedPickScore = skill.bestScore;
        if (chosen != NoMove && it != rootMoves.end() && it != rootMoves.begin()) {
            std::swap(rootMoves[0], *it);
            // The played line now comes first, also when it has dropped out
            // of the lines searched since it was chosen.
            if (lastDepth > 0) HeldReport = playedLineToUSI(rootPosition, lastDepth, skill.bestScore);
        }
    }
}
