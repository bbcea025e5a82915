/*
 * Scores a position by playing out tactical moves, or evasions when in check, until a static
 * evaluation may stand for it. A call tries the transposition table first, then, out of check,
 * mate in one and standing pat, and only then plays moves, calling itself with the window negated
 * and swapped. The stack ties the calls together: a node takes its ply, the last move and the
 * parent's evaluation from ss-1 and prepares ss+1 for its child.
 */
#include "search/qsearch.hpp"

#include <algorithm>
#include <cassert>

#include "board/generateMoves.hpp"
#include "evaluation/evaluate.hpp"
#include "search/movePicker.hpp"
#include "search/pvBuffer.hpp"
#include "search/tt.hpp"

namespace {

// Only an exchange that might lift the score this far above alpha is worth making.
constexpr Score FutilityMargin = 128;

}  // namespace

// The result may lie outside alpha..beta and is then only a bound. A scout window is one wide, so
// there a score above alpha is already a cutoff.
template <NodeType NT, bool InCheck>
Score qsearch(Position& pos, Search::Stack* ss, Score alpha, Score beta, Depth depth) {
    constexpr bool PvNode = NT == PrincipalNode;
    assert(InCheck == pos.inCheck());
    assert(-OuterBoundScore <= alpha && alpha < beta && beta <= OuterBoundScore);
    assert(PvNode || alpha == beta - 1);
    assert(depth <= 0);

    ChildPvBuffer childPv;
    StateInfo st;

    ss->currentMove = NoMove;
    ss->ply = (ss - 1)->ply + 1;
    // Emptied before any early return, because the parent appends this list to its own whenever
    // this node raises its alpha.
    if (PvNode) {
        ss->pv[0] = NoMove;
        childPv.attachTo(ss + 1);
    }
    if (ss->ply >= PlyLimit) return Search::DrawScore[pos.turn()];

    // Entries are filed under two depths only: 0 in check or at depth 0, otherwise -1, so a node
    // at depth -3 can use what one at -1 stored.
    const int ttDepth = InCheck || depth >= 0 ? 0 : -1;
    const Key key = pos.getKey();
    bool ttHit;
    TranspositionEntry* const tte = TT.probe(key, ttHit);
    const Move ttMove = ttHit ? restoreMove(pos, tte->move16()) : NoMove;
    const Score ttValue = ttHit ? scoreFromTT(tte->value(), ss->ply) : UnknownScore;
    const BoundKind ttBound = ttHit ? tte->bound() : NoBound;

    // The bound must point the right way: with beta 100, a stored 150 needs a lower bound to cut
    // and a stored 60 an upper bound.
    if (!PvNode && ttHit && tte->depth() >= ttDepth && ttValue != UnknownScore &&
        hasBound(ttBound, ttValue >= beta ? LowerBound : UpperBound))
        return ttValue;

    Score bestValue;
    Score futilityBase = 0;
    if (InCheck) {
        ss->staticEval = UnknownScore;
        // Below every real score, so finding it unchanged after the loop means that no evasion was
        // legal.
        bestValue = -OuterBoundScore;
    } else {
        if (!pos.mateMoveIn1Ply().isNone()) return mateIn(ss->ply);

        Score staticEval;
        if (ttHit) {
            staticEval = tte->eval();
            if (staticEval == UnknownScore) staticEval = Search::evaluate(pos, ss);
            bestValue = staticEval;
            // The table's score replaces the evaluation only if its bound shows that the true
            // score lies on that side of it.
            if (ttValue != UnknownScore && hasBound(ttBound, ttValue > staticEval ? LowerBound : UpperBound))
                bestValue = ttValue;
        } else {
            // If the parent stood at 100 before passing, this side is taken to stand at 40 - 100 =
            // -60.
            staticEval = (ss - 1)->currentMove == NullMove ? NullMoveTempo - (ss - 1)->staticEval
                                                            : Search::evaluate(pos, ss);
            bestValue = staticEval;
        }
        ss->staticEval = staticEval;

        // Stand pat.
        if (bestValue >= beta) {
            // Stored only when the probe missed, so an entry with a searched result is not
            // overwritten by a bare evaluation.
            if (!ttHit) tte->save(key, scoreToTT(bestValue, ss->ply), LowerBound, EvalOnlyDepth, NoMove, staticEval);
            return bestValue;
        }
        futilityBase = bestValue + FutilityMargin;
    }
    // Kept from before standing pat raises alpha, so that the final save can tell whether the node
    // beat its original window.
    const Score oldAlpha = alpha;
    if (PvNode) alpha = std::max(alpha, bestValue);

    // The value itself is known or not needed; this only makes sure the
    // node's record is computed, so the children evaluate incrementally.
    Search::evaluate(pos, ss);

    MovePicker mp(pos, ttMove, depth, (ss - 1)->currentMove.to());
    const CheckInfo ci(pos);
    Move bestMove = NoMove;

    for (Move move; !(move = mp.nextMove()).isNone();) {
        const bool givesCheck = pos.moveGivesCheck(move, ci);
        const bool pawnPromotion = move.isPromotion() && move.movedType() == Pawn;

        if (!InCheck) {
            if (!givesCheck && futilityBase > -ClearWinScore) {
                // With a standing score of 100 the base is 228; a capture gaining 300 reaches 528
                // and is skipped if alpha is 600. bestValue still rises to 528, so the returned
                // bound allows for the skipped move.
                const Score futilityValue = futilityBase + captureAndPromotionGain(move);
                if (futilityValue <= alpha) {
                    bestValue = std::max(bestValue, futilityValue);
                    continue;
                }
                // Here the margin alone does not reach alpha, so a move that wins nothing in the
                // exchange cannot help either.
                if (futilityBase <= alpha && pos.see(move) <= 0) {
                    bestValue = std::max(bestValue, futilityBase);
                    continue;
                }
            }
            if (!pawnPromotion && pos.seeSign(move) < 0) continue;
        } else if (bestValue > -MateThresholdScore && !move.isCapture() && !pawnPromotion && pos.seeSign(move) < 0) {
            // Once a mate against us is refuted, losing evasions are not worth a look.
            continue;
        }

        // The picker's moves may leave the king attacked. Legality is tested after the pruning, so
        // skipped moves never pay for it.
        if (!pos.pseudoLegalMoveIsLegal<false, false>(move, ci.pinned)) continue;

        ss->currentMove = move;
        // One st serves every move in the loop, since each move is undone before the next is made.
        pos.doMove(move, st, ci, givesCheck);
        (ss + 1)->evalComponents.markNotComputed();
        // givesCheck picks the instantiation, which keeps the child's InCheck equal to its real
        // state.
        const Score value = givesCheck ? -qsearch<NT, true>(pos, ss + 1, -beta, -alpha, depth - 1)
                                       : -qsearch<NT, false>(pos, ss + 1, -beta, -alpha, depth - 1);
        pos.undoMove(move);

        if (value > bestValue) {
            bestValue = value;
            if (value > alpha) {
                if (PvNode) updatePv(ss->pv, move, (ss + 1)->pv);
                if (PvNode && value < beta) {
                    alpha = value;
                    bestMove = move;
                } else {
                    // Reached by any scout score above alpha and by a principal score of at least
                    // beta; the remaining moves are unsearched, so the value is a lower bound.
                    tte->save(key, scoreToTT(value, ss->ply), LowerBound, ttDepth, move, ss->staticEval);
                    return value;
                }
            }
        }
    }

    if (InCheck && bestValue == -OuterBoundScore) return matedIn(ss->ply);

    // A scout node getting here never beat alpha, so its value is an upper bound. A principal node
    // may be exact without a best move, when standing pat alone raised alpha.
    tte->save(key, scoreToTT(bestValue, ss->ply), PvNode && bestValue > oldAlpha ? ExactBound : UpperBound, ttDepth,
              bestMove, ss->staticEval);
    return bestValue;
}

// The header only declares the template, so the four combinations callers can use are instantiated
// here.
template Score qsearch<PrincipalNode, false>(Position&, Search::Stack*, Score, Score, Depth);
template Score qsearch<PrincipalNode, true>(Position&, Search::Stack*, Score, Score, Depth);
template Score qsearch<ScoutNode, false>(Position&, Search::Stack*, Score, Score, Depth);
template Score qsearch<ScoutNode, true>(Position&, Search::Stack*, Score, Score, Depth);
