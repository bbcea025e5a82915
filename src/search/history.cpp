/*
 * Rewards the quiet move that succeeded at a node and penalises the other quiets by the same
 * amount, in the tables of the position's thread and the reply tables of earlier plies.
 */
#include "search/history.hpp"

#include "board/position.hpp"
#include "search/thread.hpp"

namespace Search {

void update_cm_stats(Stack* ss, Piece pc, Square to, Score b) {
    for (const int back : {1, 2, 4})
        if (ReplyHistory* table = (ss - back)->replyHistory) gravityUpdate((*table)[pc][to], b, ReplyHistoryDivisor);
}

void update_stats(const Position& pos, Stack* ss, Move move, const Move* quiets, int count, Score b) {
    // Without this test a repeated killer would fill both slots and push out the second one.
    if (ss->killers[0] != move) {
        ss->killers[1] = ss->killers[0];
        ss->killers[0] = move;
    }

    const Color us = pos.turn();
    Thread* thread = pos.thisThread();
    gravityUpdate(thread->fromToHistory[us][move.from()][move.to()], b, FromToHistoryDivisor);
    update_cm_stats(ss, pos.movedPiece(move), move.to(), b);

    // The previous move is read only when its ply has a reply table; the piece now on its
    // destination keys the counter move.
    if ((ss - 1)->replyHistory) {
        const Square prevSq = (ss - 1)->currentMove.to();
        thread->counterMoveTable[pos.piece(prevSq)][prevSq] = move;
    }

    for (int i = 0; i < count; ++i) {
        const Move q = quiets[i];
        gravityUpdate(thread->fromToHistory[us][q.from()][q.to()], -b, FromToHistoryDivisor);
        update_cm_stats(ss, pos.movedPiece(q), q.to(), -b);
    }
}

}  // namespace Search
