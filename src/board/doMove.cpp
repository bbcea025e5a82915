// Making and unmaking moves.  Every field of the position and of the new state
// record is updated incrementally; nothing here validates its input.

#include <cassert>

#include "board/pieceScore.hpp"
#include "board/position.hpp"
#include "evaluation/evaluate.hpp"
#include "search/tt.hpp"

namespace {

// Cache hints for a new position, issued as soon as its key is known: its
// transposition-table cluster and, after a real move, its evaluation-cache
// entry, which the child reads first.
inline void prefetchNewPosition(Key key) {
    prefetchCluster(key);
    prefetchEvalCacheEntry(key);
}

inline void saveOldViews(const EvalList& list, int slot, EvalListChange& change) {
    change.oldBlackView = list.blackView[slot];
    change.oldWhiteView = list.whiteView[slot];
}

inline void saveNewViews(const EvalList& list, int slot, EvalListChange& change) {
    change.newBlackView = list.blackView[slot];
    change.newWhiteView = list.whiteView[slot];
}

}  // namespace

void Position::doMove(Move move, StateInfo& newSt) {
    const CheckInfo ci(*this);
    doMove(move, newSt, ci, moveGivesCheck(move, ci));
}

void Position::doMove(Move move, StateInfo& newSt, const CheckInfo& ci, bool moveIsCheck) {
    // The incremental updates below trust the move word and the check flag.
    assert(&newSt != currentState);
    assert(moveIsCheck == moveGivesCheck(move, ci));
    nodes.increment();

    const Color us = turn();
    const Color them = oppositeColor(us);
    StateInfo* const st = currentState;

    newSt.material = st->material;
    newSt.pliesSinceNull = st->pliesSinceNull;
    newSt.checkStreak[Black] = st->checkStreak[Black];
    newSt.checkStreak[White] = st->checkStreak[White];
    Key boardKey = st->boardKey ^ zobTurn;
    Key handKey = st->handKey;

    newSt.previous = st;
    currentState = &newSt;
    EvalListChanges& changes = newSt.evalChanges;
    changes.changeCount = 1;
    ++plyCount;

    const Square to = move.to();

    if (move.isDrop()) {
        const PieceType pt = move.droppedType();
        const HandPiece hp = pieceTypeToHandPiece(pt);
        const Piece p = makePiece(us, pt);
        assert(hand[us].exists(hp) && piece(to) == NoPiece);

        handKey -= zobHand_[hp][us];
        boardKey += zobrist_[pt][to][us];
        prefetchNewPosition(boardKey + handKey);

        // The highest-numbered hand piece of the kind is the one that leaves.
        const int count = static_cast<int>(hand[us].numOf(hp));
        const int slot = evalList.slotOfSquareHand[HandPieceToSquareHand[us][hp] + count];
        changes.changedSlots[0] = slot;
        saveOldViews(evalList, slot, changes.changes[0]);
        evalList.setBoardSlot(slot, p, to);
        saveNewViews(evalList, slot, changes.changes[0]);

        hand[us].minusOne(hp);

        typeBitboards[Occupied].set(to);
        typeBitboards[pt].set(to);
        colorBitboards[us].set(to);
        board[to] = p;

        // A drop never uncovers a check.
        if (moveIsCheck) {
            newSt.checkers = Bitboard::square(to);
            newSt.checkStreak[us] += 2;
        } else {
            newSt.checkers = Bitboard();
            newSt.checkStreak[us] = 0;
        }
    } else {
        const Square from = move.from();
        const PieceType ptFrom = move.movedType();
        const PieceType ptTo = move.typeAfterMove();
        const PieceType ptCaptured = move.capturedType();
        const Piece pTo = makePiece(us, ptTo);
        assert(piece(from) == makePiece(us, ptFrom));
        assert(ptCaptured == pieceToPieceType(piece(to)) && ptCaptured != King);
        assert(ptCaptured == NoType || pieceToColor(piece(to)) == them);

        // The victim leaves before the mover arrives: with a capture of the same
        // type the other order would clear the mover's own bit.
        if (ptCaptured != NoType) {
            const HandPiece hp = pieceTypeToHandPiece(ptCaptured);
            boardKey -= zobrist_[ptCaptured][to][them];
            handKey += zobHand_[hp][us];

            typeBitboards[ptCaptured].clear(to);
            colorBitboards[them].clear(to);
            hand[us].plusOne(hp);

            // Read the victim's slot before the mover's entry overwrites the square's.
            const int slot = evalList.slotOfSquareHand[to];
            changes.changedSlots[1] = slot;
            saveOldViews(evalList, slot, changes.changes[1]);
            changes.changeCount = 2;
            evalList.setHandSlot(slot, us, hp, static_cast<int>(hand[us].numOf(hp)));
            saveNewViews(evalList, slot, changes.changes[1]);

            newSt.material += us == Black ? CapturePieceScore[ptCaptured] : -CapturePieceScore[ptCaptured];
        }

        typeBitboards[ptFrom].clear(from);
        typeBitboards[ptTo].set(to);
        colorBitboards[us].clear(from);
        colorBitboards[us].set(to);
        board[from] = NoPiece;
        board[to] = pTo;
        boardKey += zobrist_[ptTo][to][us] - zobrist_[ptFrom][from][us];

        typeBitboards[Occupied] = colorBitboards[Black] | colorBitboards[White];

        prefetchNewPosition(boardKey + handKey);

        if (ptTo == King) {
            kingSquare[us] = to;
        } else {
            const int slot = evalList.slotOfSquareHand[from];
            changes.changedSlots[0] = slot;
            saveOldViews(evalList, slot, changes.changes[0]);
            evalList.setBoardSlot(slot, pTo, to);
            saveNewViews(evalList, slot, changes.changes[0]);
        }

        if (move.isPromotion()) {
            const Score gain = PieceScore[ptTo] - PieceScore[ptFrom];
            newSt.material += us == Black ? gain : -gain;
        }

        if (moveIsCheck) {
            newSt.checkers = ci.checkingSquares[ptTo] & Bitboard::square(to);
            const Square ksq = kingSquare[them];
            if (discoversCheck(ci.discoverers, from, to, ksq)) {
                const Bitboard occupied = occupiedBB();
                switch (SquareRelation[from][ksq]) {
                case RelationFile:
                    // Towards their king the first piece is the king itself; the
                    // other way it is the slider that was behind `from`.
                    newSt.checkers |= (lanceAttack(Black, from, occupied) | lanceAttack(White, from, occupied)) &
                                      colorBitboards[us];
                    break;
                case RelationRank:
                    newSt.checkers |= rookAttack(ksq, occupied) & bbOf(Rook, Dragon, us);
                    break;
                case RelationDiagonal:
                case RelationAntiDiagonal:
                    newSt.checkers |= bishopAttack(ksq, occupied) & bbOf(Bishop, Horse, us);
                    break;
                default:
                    break;
                }
            }
            newSt.checkStreak[us] += 2;
        } else {
            newSt.checkers = Bitboard();
            newSt.checkStreak[us] = 0;
        }
    }

    computeGoldMovers();
    ++newSt.pliesSinceNull;
    newSt.boardKey = boardKey;
    newSt.handKey = handKey;
    sideToMove = them;
    newSt.hand = hand[them];
}

void Position::undoMove(Move move) {
    const Color them = turn();
    const Color us = oppositeColor(them);
    sideToMove = us;

    const Square to = move.to();
    // The move that made the current record, and no other.
    assert(currentState->previous != nullptr);
    assert(piece(to) == makePiece(us, move.typeAfterMove()));

    if (move.isDrop()) {
        const PieceType pt = move.droppedType();
        const HandPiece hp = pieceTypeToHandPiece(pt);

        typeBitboards[pt].clear(to);
        colorBitboards[us].clear(to);
        board[to] = NoPiece;
        hand[us].plusOne(hp);

        const int slot = evalList.slotOfSquareHand[to];
        evalList.setHandSlot(slot, us, hp, static_cast<int>(hand[us].numOf(hp)));
    } else {
        const Square from = move.from();
        const PieceType ptFrom = move.movedType();
        const PieceType ptTo = move.typeAfterMove();
        const PieceType ptCaptured = move.capturedType();
        const Piece pFrom = makePiece(us, ptFrom);

        if (ptTo == King) {
            kingSquare[us] = from;
        } else {
            const int slot = evalList.slotOfSquareHand[to];
            evalList.setBoardSlot(slot, pFrom, from);
        }

        // The mover leaves before the victim returns, for the same reason as in doMove.
        typeBitboards[ptTo].clear(to);
        typeBitboards[ptFrom].set(from);
        colorBitboards[us].clear(to);
        colorBitboards[us].set(from);
        board[from] = pFrom;

        if (ptCaptured != NoType) {
            const HandPiece hp = pieceTypeToHandPiece(ptCaptured);
            const Piece pCaptured = makePiece(them, ptCaptured);
            typeBitboards[ptCaptured].set(to);
            colorBitboards[them].set(to);
            board[to] = pCaptured;

            // The slot that the capture filled: the highest-numbered hand piece of the kind.
            const int count = static_cast<int>(hand[us].numOf(hp));
            const int slot = evalList.slotOfSquareHand[HandPieceToSquareHand[us][hp] + count];
            evalList.setBoardSlot(slot, pCaptured, to);
            hand[us].minusOne(hp);
        } else {
            board[to] = NoPiece;
        }
    }

    typeBitboards[Occupied] = colorBitboards[Black] | colorBitboards[White];
    computeGoldMovers();
    currentState = currentState->previous;
    --plyCount;
}

template <bool DoNull>
void Position::doNullMove(StateInfo& backUpSt) {
    StateInfo* const st = currentState;
    // Passing while in check would leave the king capturable.
    assert(!DoNull || !inCheck());
    if (DoNull) {
        const Color us = turn();
        const Color them = oppositeColor(us);
        backUpSt.boardKey = st->boardKey;
        backUpSt.handKey = st->handKey;
        backUpSt.pliesSinceNull = st->pliesSinceNull;
        backUpSt.hand = hand[us];

        sideToMove = them;
        st->boardKey ^= zobTurn;
        prefetchCluster(st->boardKey + st->handKey);
        st->pliesSinceNull = 0;
        st->checkStreak[them] = 0;
        st->hand = hand[them];
    } else {
        st->boardKey = backUpSt.boardKey;
        st->handKey = backUpSt.handKey;
        st->pliesSinceNull = backUpSt.pliesSinceNull;
        sideToMove = oppositeColor(turn());
        st->hand = hand[turn()];
    }
}

template void Position::doNullMove<true>(StateInfo&);
template void Position::doNullMove<false>(StateInfo&);
