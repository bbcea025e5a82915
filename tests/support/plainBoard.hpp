#pragma once

// A plain board (piece per square, hand counts, side to move) that tests edit
// by hand and turn into SFEN text.  It knows nothing of the engine's
// incremental bookkeeping, so positions made from it are independent facts to
// compare doMove and the legality tests against.

#include <iostream>
#include <sstream>
#include <string>

#include "board/position.hpp"

struct PlainBoard {
    Piece piece[SquareCount] = {};
    int hand[ColorCount][HandPieceCount] = {};
    Color side = Black;

    static PlainBoard of(const Position& pos) {
        PlainBoard b;
        for (Square sq = 0; sq < SquareCount; ++sq) b.piece[sq] = pos.piece(sq);
        for (Color c : {Black, White})
            for (int hp = 0; hp < HandPieceCount; ++hp)
                b.hand[c][hp] = static_cast<int>(pos.handOf(c).numOf(static_cast<HandPiece>(hp)));
        b.side = pos.turn();
        return b;
    }

    // Plays the move from what stands on the board; the word's type fields are not read.
    PlainBoard after(Move m) const {
        PlainBoard b = *this;
        const Color us = side;
        if (m.isDrop()) {
            --b.hand[us][pieceTypeToHandPiece(m.droppedType())];
            b.piece[m.to()] = makePiece(us, m.droppedType());
        } else {
            const Piece captured = piece[m.to()];
            if (captured != NoPiece) ++b.hand[us][pieceTypeToHandPiece(pieceToPieceType(captured))];
            const Piece mover = piece[m.from()];
            b.piece[m.to()] = m.isPromotion() ? promotePiece(mover) : mover;
            b.piece[m.from()] = NoPiece;
        }
        b.side = oppositeColor(us);
        return b;
    }

    std::string sfen() const {
        static const char letters[] = " PLNSBRGK";
        std::string s;
        for (int r = Rank1; r <= Rank9; ++r) {
            int empty = 0;
            for (int f = File9; f >= File1; --f) {
                const Piece p = piece[makeSquare(static_cast<File>(f), static_cast<Rank>(r))];
                if (p == NoPiece) {
                    ++empty;
                    continue;
                }
                if (empty) s += static_cast<char>('0' + empty);
                empty = 0;
                const PieceType pt = pieceToPieceType(p);
                if (pt > King) s += '+';
                const char letter = letters[unpromotedType(pt)];
                s += pieceToColor(p) == Black ? letter : static_cast<char>(letter - 'A' + 'a');
            }
            if (empty) s += static_cast<char>('0' + empty);
            if (r != Rank9) s += '/';
        }
        s += side == Black ? " b " : " w ";
        static const char handLetters[] = "PLNSGBR";
        std::string hands;
        for (Color c : {Black, White})
            for (int hp = 0; hp < HandPieceCount; ++hp) {
                const int n = hand[c][hp];
                if (n == 0) continue;
                if (n > 1) hands += std::to_string(n);
                hands += c == Black ? handLetters[hp] : static_cast<char>(handLetters[hp] - 'A' + 'a');
            }
        s += hands.empty() ? "-" : hands;
        return s + " 1";
    }
};

inline std::string sfenOf(const Position& pos) { return PlainBoard::of(pos).sfen(); }

// A pawn or lance on its last rank, or a knight on its last two.
inline bool isDeadPiece(Color c, PieceType pt, Square sq) {
    const Rank r = relativeRank(c, makeRank(sq));
    return ((pt == Pawn || pt == Lance) && r == Rank1) || (pt == Knight && r <= Rank2);
}
inline bool leavesDeadPiece(const Position& pos, Move m) { return isDeadPiece(pos.turn(), m.typeAfterMove(), m.to()); }

// Every move word whose origin holds a piece of the side to move (to any
// square, with and without promotion) and every drop of an unpromoted kind to
// any square, type fields filled from the board; most are not pseudo-legal.
template <typename F>
void forEachCandidateWord(const Position& pos, F&& f) {
    const Color us = pos.turn();
    for (Square from = 0; from < SquareCount; ++from) {
        const Piece p = pos.piece(from);
        if (p == NoPiece || pieceToColor(p) != us) continue;
        for (Square to = 0; to < SquareCount; ++to)
            for (bool promote : {false, true})
                f(makeBoardMove(pieceToPieceType(p), from, to, pieceToPieceType(pos.piece(to)), promote));
    }
    for (int pt = Pawn; pt <= Gold; ++pt)
        for (Square to = 0; to < SquareCount; ++to) f(makeDropMove(static_cast<PieceType>(pt), to));
}

// The rules of movement without regard to checks: the piece reaches the square
// (or the hand holds the kind and the square is empty), the square holds no own
// piece, and a promotion is allowed.
inline bool followsMovementRules(const Position& pos, Move m) {
    const Color us = pos.turn();
    const Square to = m.to();
    if (m.isDrop()) return pos.handOf(us).exists(m.handPieceDropped()) && pos.piece(to) == NoPiece;
    const Square from = m.from();
    const PieceType pt = m.movedType();
    if (pos.bbOf(us).isSet(to)) return false;
    if (!Position::attacksFrom(pt, us, from, pos.occupiedBB()).isSet(to)) return false;
    if (m.isPromotion())
        return canPromote(pt) && (isInPromotionZone(us, makeRank(from)) || isInPromotionZone(us, makeRank(to)));
    return true;
}

// Legal in the brute-force sense: it follows the movement rules, and the
// position it leads to is one that the SFEN reader accepts (which refuses a
// position whose side not to move is in check).  Pieces that could never move
// again are refused by the reader too, so callers set those moves aside.
inline bool isLegalByBruteForce(const Position& pos, Move m) {
    if (!followsMovementRules(pos, m)) return false;
    Position after;
    std::ostringstream sink;  // the reader's complaint about refused text
    std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
    const bool ok = after.set(PlainBoard::of(pos).after(m).sfen(), nullptr);
    std::cout.rdbuf(old);
    return ok;
}
