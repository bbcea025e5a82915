#pragma once

// A deliberately naive legal-move generator for checking the engine's: a
// mailbox board, every piece moved by its movement rules step by step, every
// drop by the drop rules, a move kept when the mover's king is not attacked
// afterwards, and a pawn drop refused when it checks and the opponent then has
// no legal reply.  It shares nothing with the engine but the square numbering
// and the move word; it works on the tests' plain board, which also plays the
// moves and writes the positions as SFEN.

#include <vector>

#include "board/move.hpp"
#include "board/position.hpp"
#include "support/plainBoard.hpp"

namespace reference {

struct Step {
    int file, rank;  // for Black; rank -1 is forward
};

using Board = PlainBoard;

inline int fileOf(Square s) { return s / 9; }
inline int rankOf(Square s) { return s % 9; }
inline bool onBoard(int file, int rank) { return 0 <= file && file < 9 && 0 <= rank && rank < 9; }
// Rank as the colour sees it: 0 is its last rank.
inline int relRank(Color c, Square s) { return c == Black ? rankOf(s) : 8 - rankOf(s); }
inline bool inZone(Color c, Square s) { return relRank(c, s) <= 2; }

inline const std::vector<Step>& steps(int pt) {
    static const std::vector<Step> none, pawn = {{0, -1}}, knight = {{-1, -2}, {1, -2}},
                                         silver = {{-1, -1}, {0, -1}, {1, -1}, {-1, 1}, {1, 1}},
                                         gold = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {0, 1}},
                                         king = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}},
                                         orthogonal = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}},
                                         diagonal = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    switch (pt) {
    case Pawn: return pawn;
    case Knight: return knight;
    case Silver: return silver;
    case Gold: case PromotedPawn: case PromotedLance: case PromotedKnight: case PromotedSilver: return gold;
    case King: return king;
    case Horse: return orthogonal;
    case Dragon: return diagonal;
    default: return none;
    }
}

inline const std::vector<Step>& slides(int pt) {
    static const std::vector<Step> none, lance = {{0, -1}}, bishop = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}},
                                         rook = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    switch (pt) {
    case Lance: return lance;
    case Bishop: case Horse: return bishop;
    case Rook: case Dragon: return rook;
    default: return none;
    }
}

inline Step oriented(Step s, Color c) { return c == Black ? s : Step{s.file, -s.rank}; }

inline int colorOf(int piece) { return piece >> 4; }
inline int typeOf(int piece) { return piece & 15; }

// Whether a piece of colour `by` attacks square s.
inline bool attacked(const Board& b, Square s, Color by) {
    static const Step directions[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (const Step d : directions) {
        for (int k = 1;; ++k) {
            const int f = fileOf(s) + d.file * k, r = rankOf(s) + d.rank * k;
            if (!onBoard(f, r)) break;
            const int p = b.piece[f * 9 + r];
            if (p == NoPiece) continue;
            if (colorOf(p) == by) {
                // The attacker reaches s in the direction opposite to d.
                const Step back{-d.file, -d.rank};
                auto has = [&](const std::vector<Step>& set) {
                    for (const Step x : set) {
                        const Step o = oriented(x, by);
                        if (o.file == back.file && o.rank == back.rank) return true;
                    }
                    return false;
                };
                if ((k == 1 && has(steps(typeOf(p)))) || has(slides(typeOf(p)))) return true;
            }
            break;
        }
    }
    for (const Step j : steps(Knight)) {
        const Step o = oriented(j, by);
        const int f = fileOf(s) - o.file, r = rankOf(s) - o.rank;
        if (onBoard(f, r) && b.piece[f * 9 + r] == makePiece(by, Knight)) return true;
    }
    return false;
}

// Whether the piece on `from` attacks square `to`.
inline bool attacksSquare(const Board& b, Square from, Square to) {
    const int p = b.piece[from];
    const Color c = static_cast<Color>(colorOf(p));
    for (const Step st : steps(typeOf(p))) {
        const Step o = oriented(st, c);
        if (fileOf(from) + o.file == fileOf(to) && rankOf(from) + o.rank == rankOf(to)) return true;
    }
    for (const Step st : slides(typeOf(p))) {
        const Step o = oriented(st, c);
        for (int f = fileOf(from) + o.file, r = rankOf(from) + o.rank; onBoard(f, r); f += o.file, r += o.rank) {
            if (f * 9 + r == to) return true;
            if (b.piece[f * 9 + r] != NoPiece) break;
        }
    }
    return false;
}

inline Square kingOf(const Board& b, Color c) {
    for (Square s = 0; s < SquareCount; ++s)
        if (b.piece[s] == makePiece(c, King)) return s;
    return SquareNone;
}

inline bool inCheck(const Board& b) { return attacked(b, kingOf(b, b.side), oppositeColor(b.side)); }

// Every move by the movement and drop rules (two pawns on a file included),
// whether or not it leaves the mover's king attacked or mates by a pawn drop.
inline std::vector<Move> pseudoLegalMoves(const Board& b) {
    const Color us = b.side;
    std::vector<Move> pseudo;
    for (Square from = 0; from < SquareCount; ++from) {
        const int p = b.piece[from];
        if (p == NoPiece || colorOf(p) != us) continue;
        const PieceType pt = static_cast<PieceType>(typeOf(p));
        auto add = [&](Square to) {
            const PieceType captured = static_cast<PieceType>(typeOf(b.piece[to]));
            const bool may = canPromote(pt) && (inZone(us, from) || inZone(us, to));
            const bool must = ((pt == Pawn || pt == Lance) && relRank(us, to) == 0) || (pt == Knight && relRank(us, to) <= 1);
            if (may) pseudo.push_back(makeBoardMove(pt, from, to, captured, true));
            if (!must) pseudo.push_back(makeBoardMove(pt, from, to, captured, false));
        };
        for (const Step st : steps(pt)) {
            const Step o = oriented(st, us);
            const int f = fileOf(from) + o.file, r = rankOf(from) + o.rank;
            if (onBoard(f, r) && (b.piece[f * 9 + r] == NoPiece || colorOf(b.piece[f * 9 + r]) != us)) add(f * 9 + r);
        }
        for (const Step st : slides(pt)) {
            const Step o = oriented(st, us);
            for (int f = fileOf(from) + o.file, r = rankOf(from) + o.rank; onBoard(f, r); f += o.file, r += o.rank) {
                const int q = b.piece[f * 9 + r];
                if (q != NoPiece && colorOf(q) == us) break;
                add(f * 9 + r);
                if (q != NoPiece) break;
            }
        }
    }
    for (const PieceType pt : {Pawn, Lance, Knight, Silver, Gold, Bishop, Rook}) {
        if (b.hand[us][pieceTypeToHandPiece(pt)] == 0) continue;
        for (Square to = 0; to < SquareCount; ++to) {
            if (b.piece[to] != NoPiece) continue;
            if ((pt == Pawn || pt == Lance) && relRank(us, to) == 0) continue;
            if (pt == Knight && relRank(us, to) <= 1) continue;
            if (pt == Pawn) {
                bool twoPawns = false;
                for (int r = 0; r < 9; ++r) twoPawns |= b.piece[fileOf(to) * 9 + r] == makePiece(us, Pawn);
                if (twoPawns) continue;
            }
            pseudo.push_back(makeDropMove(pt, to));
        }
    }
    return pseudo;
}

inline std::vector<Move> legalMoves(const Board& b, bool pawnDropMateRule = true);

inline bool hasLegalMove(const Board& b) { return !legalMoves(b, false).empty(); }

inline std::vector<Move> legalMoves(const Board& b, bool pawnDropMateRule) {
    const Color us = b.side, them = oppositeColor(us);
    std::vector<Move> legal;
    for (const Move m : pseudoLegalMoves(b)) {
        const Board n = b.after(m);
        if (attacked(n, kingOf(n, us), them)) continue;
        if (pawnDropMateRule && m.isDrop() && m.droppedType() == Pawn && inCheck(n) && !hasLegalMove(n)) continue;
        legal.push_back(m);
    }
    return legal;
}

// Non-promotions the engine's evasion list never writes: a pawn into the zone,
// a bishop or rook that may promote, a lance to the second-last rank.
inline bool evasionsOmit(Move m, Color us) {
    if (m.isDrop() || m.isPromotion()) return false;
    const PieceType pt = m.movedType();
    const int toRank = relRank(us, m.to());
    return (pt == Pawn && toRank <= 2) || (pt == Lance && toRank == 1) ||
           ((pt == Bishop || pt == Rook) && (inZone(us, m.from()) || toRank <= 2));
}

}  // namespace reference
