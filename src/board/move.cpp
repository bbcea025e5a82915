/*
 * Turns squares and moves into USI and CSA text. Both move formats test for the empty move first
 * and for a drop second, because a drop's origin field holds 80 plus the piece type and is not a
 * square.
 */
#include "board/move.hpp"

const char* const HandPieceToStringTable[HandPieceCount] = {"P*", "L*", "N*", "S*", "G*", "B*", "R*"};
const char* const PieceTypeToStringTable[PieceTypeCount] = {"",   "FU", "KY", "KE", "GI", "KA", "HI", "KI",
                                                            "OU", "TO", "NY", "NK", "NG", "UM", "RY"};

std::string squareToStringUSI(Square sq) {
    return {fileToCharUSI(makeFile(sq)), rankToCharUSI(makeRank(sq))};
}

std::string squareToStringCSA(Square sq) {
    return {fileToCharUSI(makeFile(sq)), rankToCharCSA(makeRank(sq))};
}

std::string Move::toUSI() const {
    if (isNone()) return "None";
    if (isDrop()) return HandPieceToStringTable[handPieceDropped()] + squareToStringUSI(to());
    return squareToStringUSI(from()) + squareToStringUSI(to()) + (isPromotion() ? "+" : "");
}

std::string Move::toCSA() const {
    if (isNone()) return "None";
    if (isDrop()) return "00" + squareToStringCSA(to()) + PieceTypeToStringTable[droppedType()];
    // The name is that of the piece after the move, so a promoting pawn is written TO.
    return squareToStringCSA(from()) + squareToStringCSA(to()) + PieceTypeToStringTable[typeAfterMove()];
}
