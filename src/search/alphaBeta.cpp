#include "search/alphaBeta.hpp"

#include <algorithm>
#include <cstdlib>
#include <type_traits>

#include "board/move.hpp"
#include "evaluation/evaluate.hpp"
#include "search/history.hpp"
#include "search/movePicker.hpp"
#include "search/nyugyoku.hpp"
#include "search/pvBuffer.hpp"
#include "search/qsearch.hpp"
#include "search/searchTables.hpp"
#include "search/thread.hpp"
#include "search/timeManagement.hpp"
#include "search/tt.hpp"

using namespace Search;

namespace {

constexpr int QuietsSearchedCapacity = 64;

// Scout nodes hand no line up, so their frames carry no buffer.
struct NoChildPvBuffer {
    void attachTo(Stack*) {}
};

inline bool isQuiet(Move m) { return !m.isCaptureOrPawnPromotion(); }

inline int32_t replyScore(const ReplyHistory* table, Piece pc, Square to) {
    return table != nullptr ? (*table)[pc][to] : 0;
}

// The quiescence value of the child at ss for the window (alpha, beta) of its parent.
template <NodeType NT, bool InCheck>
Score childQsearch(Position& pos, Stack* ss, Score alpha, Score beta) {
    return -qsearch<NT, InCheck>(pos, ss, -beta, -alpha, 0);
}

}  // namespace

template <NodeType NT>
Score search(Position& pos, Stack* ss, Score alpha, Score beta, Depth depth, bool cutNode, bool skipPreMovePruning) {
    constexpr bool PvNode = NT == PrincipalNode;
    const bool rootNode = PvNode && (ss - 1)->ply == 0;
    Thread* const thisThread = pos.thisThread();
    const Color us = pos.turn();

    std::conditional_t<PvNode, ChildPvBuffer, NoChildPvBuffer> childPv;
    Move quietsSearched[QuietsSearchedCapacity];
    int quietCount = 0;
    StateInfo st;

    // Node set-up: the clock, the repetition verdict and the mate-distance window.
    ss->moveCount = 0;
    ss->historyScore = 0;
    const int ply = ss->ply = (ss - 1)->ply + 1;

    countDownToTimeCheck(*thisThread);

    if (PvNode) thisThread->deepestPly = std::max(thisThread->deepestPly, ply);

    if (!rootNode) {
        switch (pos.isDraw(16)) {
        case NotRepeated:
            if (Signals.stop.load(std::memory_order_relaxed) || ply > PlyLimit) return DrawScore[us];
            break;
        case DrawByRepetition: return DrawScore[us];
        // The game ended with the move that led here, as a mate would.
        case PerpetualCheckWin: return -matedIn(ply);
        case PerpetualCheckLoss: return matedIn(ply);
        // Right after the root the search goes on, so that the root move that
        // gives the hand back still gets a real score.
        case SuperiorHand:
            if (ply != 2) return MateThresholdScore;
            break;
        case InferiorHand:
            if (ply != 2) return -MateThresholdScore;
            break;
        }

        // No line from here can beat a mate already found nearer the root.
        alpha = std::max(matedIn(ply), alpha);
        beta = std::min(mateIn(ply), beta);
        if (alpha >= beta) return alpha;
    }

    ss->replyHistory = nullptr;
    (ss + 1)->excludedMove = NoMove;
    ss->currentMove = NoMove;
    (ss + 2)->killers[0] = (ss + 2)->killers[1] = NoMove;
    const Square prevSq = (ss - 1)->currentMove.to();

    // Table probe.  The singular search of a move must not find the node's own entry.
    const Move excludedMove = ss->excludedMove;
    const Key posKey = pos.getKey() ^ static_cast<Key>(excludedMove.value() << 1);
    bool found;
    TranspositionEntry* tte = TT.probe(posKey, found);
    const Score ttValue = found ? scoreFromTT(tte->value(), ply) : UnknownScore;
    Move ttMove = rootNode ? thisThread->rootMoves[thisThread->pvLineIndex].pv[0]
                  : found  ? restoreMove(pos, tte->move16())
                           : NoMove;

    // Table cut-off: a scout node trusts a stored bound of enough depth.
    if (!PvNode && found && tte->depth() >= depth && ttValue != UnknownScore &&
        hasBound(tte->bound(), ttValue >= beta ? LowerBound : UpperBound)) {
        if (ttValue >= beta && !ttMove.isNone()) {
            if (isQuiet(ttMove)) update_stats(pos, ss, ttMove, nullptr, 0, historyBonus(depth));
            if ((ss - 1)->moveCount == 1 && isQuiet((ss - 1)->currentMove))
                update_cm_stats(ss - 1, pos.piece(prevSq), prevSq, -historyBonus(depth + 1));
        } else if (ttValue < beta && !ttMove.isNone() && isQuiet(ttMove)) {
            gravityUpdate(thisThread->fromToHistory[us][ttMove.from()][ttMove.to()], -historyBonus(depth + 1),
                          FromToHistoryDivisor);
            update_cm_stats(ss, pos.movedPiece(ttMove), ttMove.to(), -historyBonus(depth + 1));
        }
        return ttValue;
    }

    // The declaration is this node's own winning move.
    if (pos.gamePly() > 200 && nyugyoku(pos)) return mateIn(ply);

    const bool inCheck = pos.inCheck();
    Score eval;
    if (inCheck) {
        // Only for the children's incremental evaluation.
        evaluate(pos, ss);
        ss->staticEval = eval = UnknownScore;
        goto movesLoop;
    }

    // Mate in one: the node's value without searching a move.
    if (!rootNode) {
        const Move mate = pos.mateMoveIn1Ply();
        if (!mate.isNone()) {
            ss->staticEval = mateIn(ply);
            tte->overwrite(posKey, scoreToTT(mateIn(ply), ply), ExactBound, depth, mate, mateIn(ply));
            return mateIn(ply);
        }
    }

    // Static evaluation, sharpened by a stored bound on the right side.
    ss->staticEval = eval = evaluate(pos, ss);
    if (found) {
        if (ttValue != UnknownScore && hasBound(tte->bound(), ttValue > eval ? LowerBound : UpperBound)) eval = ttValue;
    } else {
        // A null move changed nothing but the side to move.
        if ((ss - 1)->currentMove == NullMove) ss->staticEval = eval = NullMoveTempo - (ss - 1)->staticEval;
        tte->save(posKey, UnknownScore, NoBound, EvalOnlyDepth, NoMove, ss->staticEval);
    }

    if (skipPreMovePruning) goto movesLoop;

    // Razoring: hopeless at shallow depth unless the captures save it.  The
    // quiescence search runs on this node's own entry.
    if (!PvNode && depth <= 3 && eval + razor_margin[depth] <= alpha) {
        if (depth <= 1) return qsearch<ScoutNode, false>(pos, ss, alpha, alpha + 1, 0);
        const Score ralpha = alpha - razor_margin[depth];
        const Score v = qsearch<ScoutNode, false>(pos, ss, ralpha, ralpha + 1, 0);
        if (v <= ralpha) return v;
    }

    // Futility: so far above beta that no move will bring it back.
    if (!rootNode && depth <= 6 && eval - 150 * depth >= beta && eval < ClearWinScore) return eval;

    // Null move: even passing keeps the score above beta.
    if (!PvNode && eval >= beta && (beta - 35 * (depth - 6) <= ss->staticEval || depth > 12)) {
        ss->currentMove = NullMove;
        ss->replyHistory = nullptr;
        const Depth R = (823 + 67 * depth) / 256 + std::min((eval - beta) / 90, 3);

        pos.doNullMove<true>(st);
        // The pieces did not move: the child's evaluation record is this one.
        (ss + 1)->evalComponents = ss->evalComponents;
        Score nullValue = depth - R <= 0
                              ? childQsearch<ScoutNode, false>(pos, ss + 1, beta - 1, beta)
                              : -search<ScoutNode>(pos, ss + 1, -beta, -beta + 1, depth - R, !cutNode, true);
        pos.doNullMove<false>(st);

        if (nullValue >= beta) {
            // A mate found only because we passed proves nothing about a mate.
            if (nullValue >= MateThresholdScore) nullValue = beta;
            if (depth < 12 && std::abs(beta) < ClearWinScore) return nullValue;
            const Score v = depth - R <= 0 ? qsearch<ScoutNode, false>(pos, ss, beta - 1, beta, 0)
                                           : search<ScoutNode>(pos, ss, beta - 1, beta, depth - R, false, true);
            if (v >= beta) return nullValue;
        }
    }

    // ProbCut: a good capture that beats beta by a margin at reduced depth.
    if (!PvNode && depth >= 5 && std::abs(beta) < MateThresholdScore) {
        const Score rbeta = std::min(beta + 200, OuterBoundScore);
        MovePicker mp(pos, ttMove, rbeta - ss->staticEval);
        const CheckInfo ci(pos);
        Move m;
        while (!(m = mp.nextMove()).isNone()) {
            if (!pos.pseudoLegalMoveIsLegal<false, false>(m, ci.pinned)) continue;
            ss->currentMove = m;
            ss->replyHistory = &thisThread->movePairHistory[pos.movedPiece(m)][m.to()];
            pos.doMove(m, st, ci, pos.moveGivesCheck(m, ci));
            (ss + 1)->evalComponents.markNotComputed();
            const Score value = -search<ScoutNode>(pos, ss + 1, -rbeta, -rbeta + 1, depth - 4, !cutNode, false);
            pos.undoMove(m);
            if (value >= rbeta) return value;
        }
    }

    // Internal iterative deepening: find a move to try first.  The first
    // probe's value and hit stay in use; only the entry and its move change.
    if (depth >= 6 && ttMove.isNone() && (PvNode || ss->staticEval + 256 >= beta)) {
        search<NT>(pos, ss, alpha, beta, ((3 * depth) >> 2) - 2, cutNode, true);
        bool foundAgain;
        tte = TT.probe(posKey, foundAgain);
        ttMove = foundAgain ? restoreMove(pos, tte->move16()) : NoMove;
    }

    // The moves loop.
movesLoop:
    const ReplyHistory* const cmh = (ss - 1)->replyHistory;
    const ReplyHistory* const fmh = (ss - 2)->replyHistory;
    const ReplyHistory* const fmh2 = (ss - 4)->replyHistory;

    MovePicker mp(pos, ttMove, depth, ss);
    const CheckInfo ci(pos);
    const bool improving = ss->staticEval >= (ss - 2)->staticEval || (ss - 2)->staticEval == UnknownScore;
    const bool singularExtensionNode = !rootNode && depth >= 8 && !ttMove.isNone() && found &&
                                       ttValue != UnknownScore && excludedMove.isNone() &&
                                       hasBound(tte->bound(), LowerBound) && tte->depth() >= depth - 3;
    const Score rBeta = std::max(ttValue - 2 * depth, -MateScore);

    Score bestValue = -OuterBoundScore;
    Score value = bestValue;
    Move bestMove = NoMove;
    int moveCount = 0;
    auto& rootMoves = thisThread->rootMoves;

    Move m;
    while (!(m = mp.nextMove()).isNone()) {
        if (m == excludedMove) continue;
        // At the root only the moves of this line and the lines after it.
        if (rootNode && std::find(rootMoves.begin() + thisThread->pvLineIndex, rootMoves.end(), m) == rootMoves.end())
            continue;

        ss->moveCount = ++moveCount;
        if (PvNode) (ss + 1)->pv = nullptr;

        const bool captureOrPawnPromotion = m.isCaptureOrPawnPromotion();
        const Piece movedPiece = pos.movedPiece(m);
        const Square to = m.to();
        const bool givesCheck = pos.moveGivesCheck(m, ci);
        // The table has rows only for depths below 16.
        const bool moveCountPruning = depth < 16 && moveCount >= FutilityMoveCounts[improving][depth];

        // Extensions: a safe check, or a singular table move.
        Depth extension = 0;
        if (givesCheck && !moveCountPruning && pos.seeSign(m) >= 0)
            extension = 1;
        else if (singularExtensionNode && m == ttMove && pos.pseudoLegalMoveIsLegal<false, false>(m, ci.pinned)) {
            // The table move is singular when every other move fails well below its value.
            ss->excludedMove = m;
            value = search<ScoutNode>(pos, ss, rBeta - 1, rBeta, depth / 2, cutNode, true);
            ss->excludedMove = NoMove;
            if (value < rBeta) extension = 1;
        }
        const Depth newDepth = depth - 1 + extension;

        // Shallow-depth pruning; a pruned move stays counted.
        if (!rootNode && bestValue > -MateThresholdScore) {
            if (!captureOrPawnPromotion && !givesCheck) {
                if (moveCountPruning) continue;
                const Depth lmrDepth =
                    std::max(newDepth - Reductions[NT][improving][std::min(depth, 63)][std::min(moveCount, 63)], 0);
                if (lmrDepth < 3 && (cmh == nullptr || (*cmh)[movedPiece][to] < 0) &&
                    (fmh == nullptr || (*fmh)[movedPiece][to] < 0) &&
                    (fmh2 == nullptr || (*fmh2)[movedPiece][to] < 0 || (cmh != nullptr && fmh != nullptr)))
                    continue;
                if (lmrDepth < 7 && !inCheck && ss->staticEval + 256 + 200 * lmrDepth <= alpha) continue;
                if (lmrDepth < 8 && pos.seeSign(m) < -35 * lmrDepth * lmrDepth) continue;
            } else if (depth < 7 && extension == 0 && pos.seeSign(m) < -90 * depth)
                continue;
        }

        // Root moves are legal by construction.
        if (!rootNode && !pos.pseudoLegalMoveIsLegal<false, false>(m, ci.pinned)) {
            ss->moveCount = --moveCount;
            continue;
        }

        ss->currentMove = m;
        ss->replyHistory = &thisThread->movePairHistory[movedPiece][to];
        pos.doMove(m, st, ci, givesCheck);
        (ss + 1)->evalComponents.markNotComputed();

        // Reductions and re-searches: a late move is first searched shallower
        // with a null window; one that beats alpha there is searched again at
        // full depth, and at principal nodes with the full window.
        bool doFullDepthSearch;
        if (depth >= 3 && moveCount > 1 && (!captureOrPawnPromotion || moveCountPruning)) {
            int r = Reductions[NT][improving][std::min(depth, 63)][std::min(moveCount, 63)];
            if (captureOrPawnPromotion)
                r = std::max(r - 1, 0);
            else {
                if (cutNode) r += 2;
                ss->historyScore = replyScore(cmh, movedPiece, to) + replyScore(fmh, movedPiece, to) +
                                   replyScore(fmh2, movedPiece, to) + thisThread->fromToHistory[us][m.from()][to] -
                                   4000;
                if (ss->historyScore > 0 && (ss - 1)->historyScore < 0)
                    r -= 1;
                else if (ss->historyScore < 0 && (ss - 1)->historyScore > 0)
                    r += 1;
                r = std::max(0, r - ss->historyScore / 20000);
            }
            const Depth d = std::max(newDepth - r, 1);
            value = -search<ScoutNode>(pos, ss + 1, -(alpha + 1), -alpha, d, true, false);
            doFullDepthSearch = value > alpha && d != newDepth;
        } else
            doFullDepthSearch = !PvNode || moveCount > 1;

        if (doFullDepthSearch)
            value = newDepth <= 0 ? (givesCheck ? childQsearch<ScoutNode, true>(pos, ss + 1, alpha, alpha + 1)
                                                : childQsearch<ScoutNode, false>(pos, ss + 1, alpha, alpha + 1))
                                  : -search<ScoutNode>(pos, ss + 1, -(alpha + 1), -alpha, newDepth, !cutNode, false);

        if (PvNode && (moveCount == 1 || (value > alpha && (rootNode || value < beta)))) {
            childPv.attachTo(ss + 1);
            value = newDepth <= 0 ? (givesCheck ? childQsearch<PrincipalNode, true>(pos, ss + 1, alpha, beta)
                                                : childQsearch<PrincipalNode, false>(pos, ss + 1, alpha, beta))
                                  : -search<PrincipalNode>(pos, ss + 1, -beta, -alpha, newDepth, false, false);
        }

        pos.undoMove(m);

        // A stopped search's values mean nothing; the caller discards them.
        if (Signals.stop.load(std::memory_order_relaxed)) return 0;

        if (rootNode) {
            RootMove& rm = *std::find(rootMoves.begin(), rootMoves.end(), m);
            if (moveCount == 1 || value > alpha) {
                rm.score = value;
                rm.extractPVFromTT(pos);
                if (moveCount > 1 && !Threads.empty() && thisThread == Threads.main())
                    Threads.main()->bestMoveInstability += 1.0;
            } else
                // Sorts behind every root move that raised alpha.
                rm.score = -OuterBoundScore;
        }

        if (value > bestValue) {
            bestValue = value;
            if (value > alpha) {
                bestMove = m;
                if (PvNode && !rootNode) updatePv(ss->pv, m, (ss + 1)->pv);
                if (value >= beta) break;
                alpha = value;
            }
        }

        if (!captureOrPawnPromotion && m != bestMove && quietCount < QuietsSearchedCapacity)
            quietsSearched[quietCount++] = m;
    }

    // End of the node: the history tables learn from the result, and the table keeps it.
    if (moveCount == 0)
        // No legal move: mated, in check or not.  A singular search just failed low.
        bestValue = !excludedMove.isNone() ? alpha : matedIn(ply);
    else if (!bestMove.isNone()) {
        if (isQuiet(bestMove)) update_stats(pos, ss, bestMove, quietsSearched, quietCount, historyBonus(depth));
        if ((ss - 1)->moveCount == 1 && isQuiet((ss - 1)->currentMove))
            update_cm_stats(ss - 1, pos.piece(prevSq), prevSq, -historyBonus(depth + 1));
    } else if (depth >= 3 && isQuiet((ss - 1)->currentMove) &&
               (ss - 1)->currentMove.from() != (ss - 1)->currentMove.to())
        // The previous move left us nothing: it was a good one.
        update_cm_stats(ss - 1, pos.piece(prevSq), prevSq, historyBonus(depth));

    tte->save(posKey, scoreToTT(bestValue, ply),
              bestValue >= beta                       ? LowerBound
              : PvNode && !bestMove.isNone() ? ExactBound
                                                      : UpperBound,
              depth, bestMove, ss->staticEval);

    return bestValue;
}

template Score search<ScoutNode>(Position&, Stack*, Score, Score, Depth, bool, bool);
template Score search<PrincipalNode>(Position&, Stack*, Score, Score, Depth, bool, bool);
