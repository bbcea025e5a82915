#include "evaluation/evalList.hpp"

#include "board/position.hpp"

void EvalList::set(const Position& pos) {
    int slot = 0;
    for (int hp = 0; hp < HandPieceCount; ++hp) {
        const auto kind = static_cast<HandPiece>(hp);
        for (Color c : {Black, White}) {
            const int count = static_cast<int>(pos.handOf(c).numOf(kind));
            for (int n = 1; n <= count; ++n, ++slot) {
                const SquareHand place = HandPieceToSquareHand[c][kind] + n;
                squareHandOfSlot[slot] = place;
                slotOfSquareHand[place] = slot;
                blackView[slot] = kppBlackHand(c, kind, n);
                whiteView[slot] = kppWhiteHand(c, kind, n);
            }
        }
    }
    Bitboard pieces = pos.occupiedBB().andNot(pos.bbOf(King));
    while (pieces.isAny()) {
        const Square sq = pieces.pop();
        const Piece p = pos.piece(sq);
        squareHandOfSlot[slot] = sq;
        slotOfSquareHand[sq] = slot;
        blackView[slot] = kppBlackBoard(p, sq);
        whiteView[slot] = kppWhiteBoard(p, sq);
        ++slot;
    }
}
