// Entering-king declaration.

#include "search/nyugyoku.hpp"

#include "board/position.hpp"

bool nyugyoku(const Position& pos) {
    const Color us = pos.turn();
    const Bitboard camp = promotionZoneMask(us);
    if (!camp.isSet(pos.kingSquareOf(us))) return false;

    // Big pieces count 5, every other piece 1; the king counts nothing.
    const Bitboard inCamp = pos.bbOf(us) & camp;
    const Bitboard bigInCamp = inCamp & (pos.bbOf(Bishop, Rook) | pos.bbOf(Horse, Dragon));
    const int piecesInCamp = inCamp.popCount();  // the king included
    const Hand h = pos.handOf(us);
    const int handPoints = static_cast<int>(h.numOf(HandPawn) + h.numOf(HandLance) + h.numOf(HandKnight) +
                                            h.numOf(HandSilver) + h.numOf(HandGold) +
                                            5 * (h.numOf(HandBishop) + h.numOf(HandRook)));
    // Big pieces were already counted once, so four more make five. King, four big and six small
    // pieces in camp with two pawns in hand give 10 + 16 + 2 = 28, enough for either color.
    const int points = (piecesInCamp - 1) + 4 * bigInCamp.popCount() + handPoints;
    if (points < (us == Black ? 28 : 27)) return false;

    // The king is included, so at least ten other pieces must stand in the camp.
    if (piecesInCamp <= 10) return false;
    return !pos.inCheck();
}
