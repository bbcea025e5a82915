// The pawn-drop-mate rule and the check questions of the mate-in-one search.

#include "board/mateTests.hpp"

#include <cassert>

#include "board/attacks.hpp"

bool canKingEscape(const Position& pos, Color c, Square t, const Bitboard& banned) {
    const Square king = pos.kingSquareOf(c);
    Bitboard flights = kingAttack(king).andNot(pos.bbOf(c) | banned);
    flights.clear(t);
    if (flights.isEmpty()) return false;

    // The checker blocks the lines through t; without the king on its square a
    // slider that attacks it also covers the squares behind it.
    Bitboard occupied = pos.occupiedBB();
    occupied.set(t);
    occupied.clear(king);
    const Color attacker = oppositeColor(c);
    while (flights.isAny()) {
        const Square sq = flights.pop();
        if (pos.attackersTo(attacker, sq, occupied).isEmpty()) return true;
    }
    return false;
}

bool canPieceCapture(const Position& pos, Color c, Square t, const Bitboard& pinned) {
    Bitboard capturers = pos.attackersToExceptKing(c, t);
    const Square king = pos.kingSquareOf(c);
    while (capturers.isAny()) {
        const Square from = capturers.pop();
        // A pinned piece may still capture along its pin line.
        if (pinAllowsMove(pinned, from, t, king)) return true;
    }
    return false;
}

bool Position::isPawnDropCheckMate(Color us, Square sq) const {
    const Color them = oppositeColor(us);
    const Square king = kingSquare[them];
    const Bitboard occupied = occupiedBB();
    assert(us == turn() && sq == king - forwardDelta(us) && piece(sq) == NoPiece);

    // The pawn is not placed: a piece on sq does not change who attacks sq.
    Bitboard capturers = attackersToExceptKing(them, sq);
    if (capturers.isAny()) {
        // Their pieces that alone stand between one of our sliders and their king.
        Bitboard pinned;
        Bitboard sliders = ((bbOf(Rook, Dragon) & rookAttackToEdge(king)) | (bbOf(Bishop, Horse) & bishopAttackToEdge(king)) |
                            (bbOf(Lance) & lanceAttackToEdge(them, king))) &
                           bbOf(us);
        while (sliders.isAny()) {
            const Bitboard between = betweenBB(sliders.pop(), king) & occupied;
            if (between.isAny() && !between.isMultiple() && between.andIsAny(bbOf(them))) pinned |= between;
        }
        // The pawn can close only the file through sq and the king, and a piece
        // pinned on that file captures along it; so this pin set is enough.
        while (capturers.isAny()) {
            const Square from = capturers.pop();
            if (pinAllowsMove(pinned, from, sq, king)) return false;
        }
    }

    // Flights, capturing the pawn included.  The king stays on its square: with
    // us to move no slider of ours sees it, so no line through it matters.
    Bitboard withPawn = occupied;
    withPawn.set(sq);
    Bitboard flights = kingAttack(king).andNot(bbOf(them));
    while (flights.isAny())
        if (attackersTo(us, flights.pop(), withPawn).isEmpty()) return false;
    return true;
}
