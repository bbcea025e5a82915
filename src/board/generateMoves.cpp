#include "board/generateMoves.hpp"

#include <cassert>

#include "board/attacks.hpp"
#include "board/position.hpp"

// Board moves, evasions, recaptures and the legal filter.  The rules are
// written once for Black's view; the colour template parameter mirrors every
// rank, mask and shift at compile time.

namespace {

// Rank of sq as US sees it: Rank1 is US's last rank.
template <Color US>
inline Rank relativeRankOf(Square sq) {
    return relativeRank(US, static_cast<Rank>(SquareToRank[sq]));
}
template <Color US>
inline bool inZone(Square sq) {
    return isInPromotionZone(US, static_cast<Rank>(SquareToRank[sq]));
}

inline uint32_t originBits(PieceType pt, Square from) {
    return (static_cast<uint32_t>(from) << MoveFromShift) | (static_cast<uint32_t>(pt) << MovedTypeShift);
}

// Destination and captured type; a quiet move is known to land on an empty square.
template <MoveType MT>
inline uint32_t destinationBits(const Position& pos, Square to) {
    if constexpr (MT == QuietsWithoutPawnPromotions)
        return static_cast<uint32_t>(to);
    else
        return static_cast<uint32_t>(to) | (static_cast<uint32_t>(pos.piece(to) & 15) << CapturedTypeShift);
}

inline void put(ExtMove*& ml, uint32_t word) { (ml++)->move = Move(word); }

// The promoting move, then the plain one when `alsoPlain`; never writes past
// the last move it keeps.
inline void putPromotion(ExtMove*& ml, uint32_t word, bool alsoPlain) {
    put(ml, word | PromotionBit);
    if (alsoPlain) put(ml, word);
}

// Calls f on every square of b in ascending order.  One loop per word spares
// the word test of every pop.
template <typename F>
[[gnu::always_inline]] inline void forEachSquare(const Bitboard& b, F&& f) {
    for (uint64_t w = b.words[0]; w != 0; w &= w - 1) f(static_cast<Square>(__builtin_ctzll(w)));
    for (uint64_t w = b.words[1]; w != 0; w &= w - 1) f(static_cast<Square>(63 + __builtin_ctzll(w)));
}

// All pawns step at once: the shift stays inside each word and file because
// no pawn stands on its last rank.
template <MoveType MT, Color US>
[[gnu::always_inline]] inline ExtMove* pawnMoves(ExtMove* ml, const Position& pos, const Bitboard& target) {
    const Bitboard pawns = pos.bbOf(Pawn, US);
    const Bitboard to = (US == Black ? Bitboard(pawns.words[0] >> 1, pawns.words[1] >> 1)
                                     : Bitboard(pawns.words[0] << 1, pawns.words[1] << 1)) &
                        target;
    constexpr Square back = -forwardDelta(US);
    if constexpr (MT != QuietsWithoutPawnPromotions) {  // the quiet list has no zone targets
        forEachSquare(to & promotionZoneMask(US), [&](Square sq) {
            const uint32_t word = originBits(Pawn, sq + back) | destinationBits<MT>(pos, sq);
            if constexpr (MT == AllPseudoLegal)
                putPromotion(ml, word, relativeRankOf<US>(sq) != Rank1);
            else
                put(ml, word | PromotionBit);
        });
    }
    forEachSquare(to.andNot(promotionZoneMask(US)),
                  [&](Square sq) { put(ml, originBits(Pawn, sq + back) | destinationBits<MT>(pos, sq)); });
    return ml;
}

template <PieceType PT, Color US>
inline Bitboard pieceAttacks(Square from, const Bitboard& occupied) {
    if constexpr (PT == Lance) return lanceAttack(US, from, occupied);
    if constexpr (PT == Knight) return knightAttack(US, from);
    if constexpr (PT == Silver) return silverAttack(US, from);
    if constexpr (PT == Bishop) return bishopAttack(from, occupied);
    if constexpr (PT == Rook) return rookAttack(from, occupied);
}

// Moves of every US piece of type PT (Lance, Knight, Silver, Bishop or Rook),
// by ascending origin, then ascending destination, with the promotion rules
// of the list kind.
template <MoveType MT, Color US, PieceType PT>
[[gnu::always_inline]] inline ExtMove* pieceMoves(ExtMove* ml, const Position& pos, const Bitboard& target,
                                                  const Bitboard& occupied) {
    forEachSquare(pos.bbOf(PT, US), [&](Square from) {
        const uint32_t origin = originBits(PT, from);
        const Bitboard to = pieceAttacks<PT, US>(from, occupied) & target;
        if (to.isEmpty()) return;  // blocked, or nothing to capture
        // Silver, Bishop and Rook may promote on leaving the zone as well.
        const Bitboard promotable =
            (PT == Silver || PT == Bishop || PT == Rook) && inZone<US>(from) ? to : to & promotionZoneMask(US);
        if (promotable.isEmpty()) {
            forEachSquare(to, [&](Square sq) { put(ml, origin | destinationBits<MT>(pos, sq)); });
            return;
        }
        forEachSquare(to, [&](Square sq) {
            const uint32_t word = origin | destinationBits<MT>(pos, sq);
            if (!promotable.isSet(sq)) {
                put(ml, word);
            } else if constexpr (PT == Lance) {
                // Last rank: promote.  Second-last: only the full list keeps the
                // plain move.  Third: only the quiet list drops it.
                const Rank r = relativeRankOf<US>(sq);
                putPromotion(ml, word, r == Rank2 ? MT == AllPseudoLegal : r == Rank3 && MT != QuietsWithoutPawnPromotions);
            } else if constexpr (PT == Knight) {
                putPromotion(ml, word, relativeRankOf<US>(sq) == Rank3);
            } else if constexpr (PT == Silver) {
                putPromotion(ml, word, true);
            } else {  // Bishop, Rook: a plain move that could promote only in the full list
                putPromotion(ml, word, MT == AllPseudoLegal);
            }
        });
    });
    return ml;
}

// Gold movers, horses and dragons, taken together by square.
template <MoveType MT, Color US>
[[gnu::always_inline]] inline ExtMove* goldHorseDragonMoves(ExtMove* ml, const Position& pos, const Bitboard& target,
                                                            const Bitboard& occupied) {
    forEachSquare((pos.goldsBB() | pos.bbOf(Horse, Dragon)) & pos.bbOf(US), [&](Square from) {
        const PieceType pt = pieceToPieceType(pos.piece(from));
        const uint32_t origin = originBits(pt, from);
        const Bitboard to = (pt == Horse    ? horseAttack(from, occupied)
                             : pt == Dragon ? dragonAttack(from, occupied)
                                            : goldAttack(US, from)) &
                            target;
        forEachSquare(to, [&](Square sq) { put(ml, origin | destinationBits<MT>(pos, sq)); });
    });
    return ml;
}

template <MoveType MT>
[[gnu::always_inline]] inline ExtMove* kingMoves(ExtMove* ml, const Position& pos, Square from, const Bitboard& to) {
    const uint32_t origin = originBits(King, from);
    forEachSquare(to, [&](Square sq) { put(ml, origin | destinationBits<MT>(pos, sq)); });
    return ml;
}

// Every board move of US in the fixed group order: pawns, lances, knights,
// silvers, bishops, rooks, the gold-like group, and (unless in check) the king.
template <MoveType MT, Color US>
[[gnu::always_inline]] inline ExtMove* boardMoves(ExtMove* ml, const Position& pos, const Bitboard& pawnTarget, const Bitboard& target) {
    const Bitboard occupied = pos.occupiedBB();
    ml = pawnMoves<MT, US>(ml, pos, pawnTarget);
    ml = pieceMoves<MT, US, Lance>(ml, pos, target, occupied);
    ml = pieceMoves<MT, US, Knight>(ml, pos, target, occupied);
    ml = pieceMoves<MT, US, Silver>(ml, pos, target, occupied);
    ml = pieceMoves<MT, US, Bishop>(ml, pos, target, occupied);
    ml = pieceMoves<MT, US, Rook>(ml, pos, target, occupied);
    ml = goldHorseDragonMoves<MT, US>(ml, pos, target, occupied);
    if constexpr (MT != Evasions) {
        const Square k = pos.kingSquareOf(US);
        ml = kingMoves<MT>(ml, pos, k, kingAttack(k) & target);
    }
    return ml;
}

// Squares a checker attacks through the king: the king may not step there.
template <Color US>
Bitboard checkerBan(const Position& pos, Square checker, Square king) {
    constexpr Color Them = oppositeColor(US);
    switch (pieceToPieceType(pos.piece(checker))) {
    case Lance: return lanceAttackToEdge(Them, checker);
    case Silver: return silverAttack(Them, checker);
    case Gold:
    case PromotedPawn:
    case PromotedLance:
    case PromotedKnight:
    case PromotedSilver: return goldAttack(Them, checker);
    case Bishop: return bishopAttackToEdge(checker);
    case Rook: return rookAttackToEdge(checker);
    case Horse: return bishopAttackToEdge(checker) | kingAttack(checker);
    case Dragon:
        // Checking by a diagonal step: its lines do not run through the king,
        // so they follow the real occupancy.
        return (isBishopLine(checker, king) ? rookAttack(checker, pos.occupiedBB()) : rookAttackToEdge(checker)) |
               kingAttack(checker);
    default: return Bitboard();  // pawn, knight
    }
}

template <Color US>
ExtMove* evasions(ExtMove* ml, const Position& pos) {
    const Square k = pos.kingSquareOf(US);
    Bitboard checkers = pos.checkersBB();
    Bitboard banned;
    Square checker = SquareNone;
    int count = 0;
    while (checkers.isAny()) {
        checker = checkers.pop();
        ++count;
        banned |= checkerBan<US>(pos, checker, k);
    }
    ml = kingMoves<Evasions>(ml, pos, k, kingAttack(k).andNot(banned | pos.bbOf(US)));
    if (count != 1) return ml;

    const Bitboard between = betweenBB(checker, k);
    const Bitboard target = between | SetMaskBB[checker];
    ml = boardMoves<Evasions, US>(ml, pos, target, target);
    if (between.isAny()) ml = generateDropMoves<US>(ml, pos, between);
    return ml;
}

// The pseudo-legal list with every illegal move replaced by the then-last move.
template <Color US>
ExtMove* legalMoves(ExtMove* ml, const Position& pos) {
    const Bitboard pinned = pos.pinnedBB();
    ExtMove* end = pos.inCheck() ? GenerateMoves<Evasions, US>()(ml, pos) : GenerateMoves<AllPseudoLegal, US>()(ml, pos);
    assert(end - ml <= MoveListCapacity);
    if (pinned.isEmpty()) {
        // Nothing pinned: only king moves can be illegal, and the move word
        // names the moving type (drops carry none), so the board is not read.
        while (ml != end) {
            if (ml->move.movedType() != King || pos.pseudoLegalMoveIsLegal<true, false>(ml->move, pinned))
                ++ml;
            else
                ml->move = (--end)->move;
        }
        return end;
    }
    while (ml != end) {
        if (pos.pseudoLegalMoveIsLegal<false, false>(ml->move, pinned))
            ++ml;
        else
            ml->move = (--end)->move;
    }
    return end;
}

}  // namespace

template <MoveType MT, Color US>
ExtMove* GenerateMoves<MT, US>::operator()(ExtMove* ml, const Position& pos) const {
    constexpr Color Them = oppositeColor(US);
    assert(pos.turn() == US);
    // In check only the evasions answer it; out of check they mean nothing.
    assert(MT == Drops || MT == AllLegal || pos.inCheck() == (MT == Evasions));
    if constexpr (MT == Drops) {
        return generateDropMoves<US>(ml, pos, pos.emptyBB());
    } else if constexpr (MT == CapturesAndPawnPromotions) {
        const Bitboard enemies = pos.bbOf(Them);
        return boardMoves<MT, US>(ml, pos, enemies | (pos.emptyBB() & promotionZoneMask(US)), enemies);
    } else if constexpr (MT == QuietsWithoutPawnPromotions) {
        constexpr Bitboard outsideZone = US == Black ? InFrontOfRank3White : InFrontOfRank7Black;
        const Bitboard empty = pos.emptyBB();
        return boardMoves<MT, US>(ml, pos, empty & outsideZone, empty);
    } else if constexpr (MT == Evasions) {
        return evasions<US>(ml, pos);
    } else if constexpr (MT == AllPseudoLegal) {
        const Bitboard empty = pos.emptyBB();
        ml = generateDropMoves<US>(ml, pos, empty);
        const Bitboard target = empty | pos.bbOf(Them);
        return boardMoves<MT, US>(ml, pos, target, target);
    } else {
        static_assert(MT == AllLegal, "no per-colour generator for this list kind");
        return legalMoves<US>(ml, pos);
    }
}

template <MoveType MT>
ExtMove* generateMoves(ExtMove* ml, const Position& pos) {
    return pos.turn() == Black ? GenerateMoves<MT, Black>()(ml, pos) : GenerateMoves<MT, White>()(ml, pos);
}

// One move onto `to` for each attacker, whatever its kind; a piece that may
// promote there always does.
template <>
ExtMove* generateMoves<Recaptures>(ExtMove* ml, const Position& pos, Square to) {
    const Color us = pos.turn();
    assert(pos.piece(to) != NoPiece && pieceToColor(pos.piece(to)) != us);
    const uint32_t destination =
        static_cast<uint32_t>(to) | (static_cast<uint32_t>(pos.piece(to) & 15) << CapturedTypeShift);
    const bool toInZone = isInPromotionZone(us, static_cast<Rank>(SquareToRank[to]));
    Bitboard attackers = pos.attackersTo(us, to, pos.occupiedBB());
    while (attackers.isAny()) {
        const Square from = attackers.pop();
        const PieceType pt = pieceToPieceType(pos.piece(from));
        const bool promote = canPromote(pt) && (toInZone || isInPromotionZone(us, static_cast<Rank>(SquareToRank[from])));
        put(ml, originBits(pt, from) | destination | (promote ? PromotionBit : 0));
    }
    return ml;
}

template struct GenerateMoves<Drops, Black>;
template struct GenerateMoves<Drops, White>;
template struct GenerateMoves<CapturesAndPawnPromotions, Black>;
template struct GenerateMoves<CapturesAndPawnPromotions, White>;
template struct GenerateMoves<QuietsWithoutPawnPromotions, Black>;
template struct GenerateMoves<QuietsWithoutPawnPromotions, White>;
template struct GenerateMoves<Evasions, Black>;
template struct GenerateMoves<Evasions, White>;
template struct GenerateMoves<AllPseudoLegal, Black>;
template struct GenerateMoves<AllPseudoLegal, White>;
template struct GenerateMoves<AllLegal, Black>;
template struct GenerateMoves<AllLegal, White>;

template ExtMove* generateMoves<Drops>(ExtMove*, const Position&);
template ExtMove* generateMoves<CapturesAndPawnPromotions>(ExtMove*, const Position&);
template ExtMove* generateMoves<QuietsWithoutPawnPromotions>(ExtMove*, const Position&);
template ExtMove* generateMoves<Evasions>(ExtMove*, const Position&);
template ExtMove* generateMoves<AllPseudoLegal>(ExtMove*, const Position&);
template ExtMove* generateMoves<AllLegal>(ExtMove*, const Position&);
