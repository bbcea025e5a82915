/*
 * Gives each non-king piece of a position a feature-list slot, hand pieces first, then board
 * pieces, from one running counter.
 */
#include "evaluation/evalList.hpp"

#include "board/position.hpp"

void EvalList::set(const Position& pos) {
    int slot = 0;
    for (int hp = 0; hp < HandPieceCount; ++hp) {
        const auto kind = static_cast<HandPiece>(hp);
        for (Color c : {Black, White}) {
            const int count = static_cast<int>(pos.handOf(c).numOf(kind));
            for (int n = 1; n <= count; ++n, ++slot) setHandSlot(slot, c, kind, n);
        }
    }
    // Kings take no slot: the value tables index them by square, not as features.
    Bitboard pieces = pos.occupiedBB().andNot(pos.bbOf(King));
    while (pieces.isAny()) {
        const Square sq = pieces.pop();
        setBoardSlot(slot++, pos.piece(sq), sq);
    }
}
