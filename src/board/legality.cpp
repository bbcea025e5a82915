// Check information, pins and the legality tests of move words.

#include "board/position.hpp"

namespace {

// Exactly one square in a non-empty set.
inline bool isSingle(const Bitboard& b) { return b.isAny() && !b.isMultiple(); }

}  // namespace

// Collects the lone pieces that stand between a king and an enemy slider. OwnKing picks whose king
// is looked at, and the sliders then belong to the other side; OwnBlockers picks whose pieces are
// reported. So <true, true> gives our pinned pieces, <false, true> our pieces that can uncover a
// check, and <false, false> their pinned pieces.
template <bool OwnKing, bool OwnBlockers>
Bitboard Position::hiddenCheckers() const {
    const Color us = turn();
    const Color them = oppositeColor(us);
    const Color kingColor = OwnKing ? us : them;
    const Color sliderColor = OwnKing ? them : us;
    const Color blockerColor = OwnBlockers ? us : them;
    const Square ksq = kingSquare[kingColor];

    // Sliders on an empty-board line to the king; a lance only from the side it moves towards.
    Bitboard candidates = ((bbOf(Rook, Dragon) & rookAttackToEdge(ksq)) | (bbOf(Bishop, Horse) & bishopAttackToEdge(ksq)) |
                           (bbOf(Lance) & lanceAttackToEdge(kingColor, ksq))) &
                          colorBitboards[sliderColor];

    Bitboard result;
    const Bitboard occupied = occupiedBB();
    while (candidates.isAny()) {
        const Square sq = candidates.pop();
        // With no piece between, the slider already attacks the king, and with two, moving either
        // still leaves the line shut. Only a count of exactly one makes the blocker matter.
        const Bitboard between = betweenBB(sq, ksq) & occupied;
        if (isSingle(between) && between.andIsAny(colorBitboards[blockerColor])) result |= between;
    }
    return result;
}

// The template body is in this source file, so each combination used from another one has to be
// instantiated here or linking fails.
template Bitboard Position::hiddenCheckers<false, false>() const;
template Bitboard Position::hiddenCheckers<false, true>() const;
template Bitboard Position::hiddenCheckers<true, true>() const;

// Everything here holds for one position with its side to move; after a move is played it has to
// be built again.
CheckInfo::CheckInfo(const Position& pos) {
    const Color them = oppositeColor(pos.turn());
    const Square ksq = pos.kingSquareOf(them);
    const Bitboard occupied = pos.occupiedBB();

    pinned = pos.hiddenCheckers<true, true>();
    discoverers = pos.hiddenCheckers<false, true>();

    // Our piece of a type checks from where their piece of the same type on the
    // king's square would attack.
    checkingSquares[NoType] = Bitboard();
    checkingSquares[Pawn] = pawnAttack(them, ksq);
    checkingSquares[Lance] = lanceAttack(them, ksq, occupied);
    checkingSquares[Knight] = knightAttack(them, ksq);
    checkingSquares[Silver] = silverAttack(them, ksq);
    checkingSquares[Bishop] = bishopAttack(ksq, occupied);
    checkingSquares[Rook] = rookAttack(ksq, occupied);
    checkingSquares[Gold] = goldAttack(them, ksq);
    // A king never checks directly, but its move can still uncover a check through discoverers.
    checkingSquares[King] = Bitboard();
    // The entries from here on copy Gold, Bishop and Rook, so those must be filled first.
    checkingSquares[PromotedPawn] = checkingSquares[Gold];
    checkingSquares[PromotedLance] = checkingSquares[Gold];
    checkingSquares[PromotedKnight] = checkingSquares[Gold];
    checkingSquares[PromotedSilver] = checkingSquares[Gold];
    checkingSquares[Horse] = checkingSquares[Bishop] | kingAttack(ksq);
    checkingSquares[Dragon] = checkingSquares[Rook] | kingAttack(ksq);
}

bool Position::moveGivesCheck(Move move, const CheckInfo& ci) const {
    const Square to = move.to();
    // A drop leaves no square empty, so it cannot uncover a line and the direct test is enough.
    if (move.isDrop()) return ci.checkingSquares[move.droppedType()].isSet(to);
    // The type after the move counts: a promoting silver is looked up as PromotedSilver, with the
    // gold's squares.
    if (ci.checkingSquares[move.typeAfterMove()].isSet(to)) return true;
    return discoversCheck(ci.discoverers, move.from(), to, kingSquare[oppositeColor(turn())]);
}

// Builds a whole CheckInfo for one move; with several moves to test in a position, build it once
// and use the other overload.
bool Position::moveGivesCheck(Move move) const { return moveGivesCheck(move, CheckInfo(*this)); }

// Tests a move word against the current position. Pins are not tested, nor, out of check, whether
// a king steps onto an attacked square.
bool Position::moveIsPseudoLegal(Move move, bool checkPawnDrop) const {
    const Color us = turn();
    const Color them = oppositeColor(us);
    const Square to = move.to();
    // Fields out of range would index the tables below out of bounds.
    if (to >= SquareCount) return false;
    const Bitboard checkers = currentState->checkers;
    const Square ksq = kingSquare[us];

    if (move.isDrop()) {
        const PieceType pt = move.droppedType();
        if (pt > Dragon) return false;
        const int32_t kind = PieceTypeToHandPieceTable[pt];
        // King has no hand kind: never held, never dropped.
        if (kind >= HandPieceCount || !hand[us].exists(static_cast<HandPiece>(kind))) return false;
        if (board[to] != NoPiece) return false;
        if (checkers.isAny()) {
            if (!isSingle(checkers)) return false;
            // The set between is empty for an adjacent checker or a knight, so no drop passes
            // then.
            if (!betweenBB(checkers.firstOneFromSQ11(), ksq).isSet(to)) return false;
        }
        // Without checkPawnDrop, neither a second unpromoted pawn on the file nor a mating pawn
        // drop is refused here.
        if (pt == Pawn && checkPawnDrop) {
            if (bbOf(Pawn, us).andIsAny(FileMask[makeFile(to)])) return false;
            const Square ahead = to + forwardDelta(us);
            // On the edge rank the step ahead can leave the board or land on another file. The
            // costly mate test comes last, reached only when the pawn checks the king.
            if (isSquare(ahead) && makeFile(ahead) == makeFile(to) && ahead == kingSquare[them] &&
                isPawnDropCheckMate(us, to))
                return false;
        }
        return true;
    }

    const Square from = move.from();
    const PieceType pt = move.movedType();
    // NoType is refused separately so that an empty origin cannot count as a match.
    if (board[from] != makePiece(us, pt) || pt == NoType) return false;
    if (colorBitboards[us].isSet(to)) return false;
    if (!attacksFrom(pt, us, from, occupiedBB()).isSet(to)) return false;

    if (checkers.isAny()) {
        if (pt == King) {
            // Without the king on the board, so stepping back along a checking line is seen.
            Bitboard occupied = occupiedBB();
            occupied.clear(from);
            // A king move is decided here and skips the promotion test below, hence the check of
            // the flag.
            return attackersTo(them, to, occupied).isEmpty() && !move.isPromotion();
        }
        // One move cannot capture or block two checkers, so only the king may answer a double
        // check.
        if (!isSingle(checkers)) return false;
        const Square checker = checkers.firstOneFromSQ11();
        if (to != checker && !betweenBB(checker, ksq).isSet(to)) return false;
    }

    if (move.isPromotion()) {
        if (!canPromote(pt)) return false;
        if (!isInPromotionZone(us, makeRank(from)) && !isInPromotionZone(us, makeRank(to))) return false;
    }
    return true;
}

bool Position::pseudoLegalMoveIsEvasion(Move move, const Bitboard& pinned) const {
    const Color us = turn();
    const Square to = move.to();
    if (!move.isDrop() && move.movedType() == King)
        return attackersTo(oppositeColor(us), to, occupiedBB()).isEmpty();
    const Bitboard checkers = currentState->checkers;
    // Out of check there is nothing to answer, and the ordinary legality test decides.
    if (checkers.isEmpty()) return pseudoLegalMoveIsLegal<false, false>(move, pinned);
    if (checkers.isMultiple()) return false;
    const Square checker = checkers.firstOneFromSQ11();
    if (to != checker && !betweenBB(checker, kingSquare[us]).isSet(to)) return false;
    if (move.isDrop()) return true;
    // Capturing or blocking is not enough: a pinned piece that leaves its line would expose the
    // king to another slider.
    return pinAllowsMove(pinned, move.from(), to, kingSquare[us]);
}
