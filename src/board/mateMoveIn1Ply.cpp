// Mate in one ply: drops first, then moves of pieces on the board.  Only
// checks from a square next to their king, and knight checks, are tried; no
// piece can step between such a checker and the king, so three questions
// decide each candidate: is the checker's square defended, can the king flee,
// can another piece of theirs take the checker.  Nothing is played on the
// board: a moving piece is lifted off the bitboards while its targets are
// tested, so that attacks through its origin are seen.

#include <cassert>
#include <tuple>

#include "board/mateTests.hpp"
#include "board/position.hpp"

// Lifts a piece for the life of the object; the destructor puts it back, so
// every return path leaves the bitboards as they were.
class Position::LiftedPiece {
public:
    LiftedPiece(Position& pos, Square sq, PieceType pt, Color c) : pos_(pos), sq_(sq), pt_(pt), c_(c) {
        assert(pos_.piece(sq_) == makePiece(c_, pt_));
        pos_.xorPieceBitboards(sq_, pt_, c_);
    }
    ~LiftedPiece() { pos_.xorPieceBitboards(sq_, pt_, c_); }
    LiftedPiece(const LiftedPiece&) = delete;
    LiftedPiece& operator=(const LiftedPiece&) = delete;

private:
    Position& pos_;
    const Square sq_;
    const PieceType pt_;
    const Color c_;
};

namespace {

// One group of destinations for a lifted piece: whether it promotes there,
// whether the checker needs a defender, and banned(t), what the piece attacks
// from t.
template <typename Banned>
struct TargetGroup {
    Bitboard targets;
    bool promote;
    bool needsDefence;
    Banned banned;
};

template <typename Banned>
TargetGroup<Banned> targetGroup(const Bitboard& targets, bool promote, bool needsDefence, Banned banned) {
    return {targets, promote, needsDefence, banned};
}

}  // namespace

void Position::xorPieceBitboards(Square sq, PieceType pt, Color c) {
    const Bitboard b = SetMaskBB[sq];
    typeBitboards[Occupied] ^= b;
    typeBitboards[pt] ^= b;
    colorBitboards[c] ^= b;
    if (isGoldMover(pt)) goldMovers ^= b;
}

Move Position::mateMoveIn1Ply() {
    // In check the search never asks, and an answer there need not meet the
    // check: a debugging probe must not be shown an illegal move.
    if (inCheck()) return NoMove;
    return turn() == Black ? mateMoveIn1Ply<Black>() : mateMoveIn1Ply<White>();
}

template <Color US>
Move Position::mateMoveIn1Ply() {
    // Only the own-pin test guards legality, which is enough only out of check.
    assert(US == turn() && !inCheck());
    const Move m = mateMoveIn1PlyByDrop<US>();
    return m.isNone() ? mateMoveIn1PlyByBoardMove<US>() : m;
}

template Move Position::mateMoveIn1Ply<Black>();
template Move Position::mateMoveIn1Ply<White>();

template <Color US>
Move Position::mateMoveIn1PlyByDrop() const {
    constexpr Color Them = oppositeColor(US);
    const Hand h = hand[US];
    if (!h.exceptPawnExists()) return NoMove;  // pawn drops that mate are illegal

    const Square k = kingSquare[Them];
    const Rank kingRank = relativeRank(US, makeRank(k));
    const Bitboard empty = emptyBB();
    const Bitboard theirPinned = hiddenCheckers<false, false>();
    const Bitboard orthogonal = goldAttack(Black, k) & goldAttack(White, k);
    const Bitboard diagonal = silverAttack(Black, k) & silverAttack(White, k);
    const bool rook = h.exists(HandRook), bishop = h.exists(HandBishop), gold = h.exists(HandGold);

    // A drop can neither uncover a check nor unpin one of ours.
    auto mates = [&](Square t, const Bitboard& banned, bool needsDefence) {
        return (!needsDefence || unDropCheckIsSupported(US, t)) && !canKingEscape(*this, Them, t, banned) &&
               !canPieceCapture(*this, Them, t, theirPinned);
    };

    if (rook)
        for (Bitboard to = orthogonal & empty; to.isAny();) {
            const Square t = to.pop();
            if (mates(t, rookAttackToEdge(t), true)) return makeDropMove(Rook, t);
        }

    // A rook on the square in front of the king has already done all a lance could.
    if (h.exists(HandLance) && !rook && kingRank <= Rank8) {
        const Square f = k - forwardDelta(US);
        if (piece(f) == NoPiece && mates(f, lanceAttackToEdge(US, f), true)) return makeDropMove(Lance, f);
    }

    if (bishop)
        for (Bitboard to = diagonal & empty; to.isAny();) {
            const Square t = to.pop();
            if (mates(t, bishopAttackToEdge(t), true)) return makeDropMove(Bishop, t);
        }

    if (gold) {
        Bitboard to = goldAttack(Them, k) & empty;
        if (rook) to = to.andNot(pawnAttack(US, k));  // the rook covered the square behind the king
        while (to.isAny()) {
            const Square t = to.pop();
            if (mates(t, goldAttack(US, t), true)) return makeDropMove(Gold, t);
        }
    }

    if (h.exists(HandSilver) && !(gold && bishop)) {
        // Leave out the squares where a gold or a bishop tried above guards all a silver would.
        Bitboard to = silverAttack(Them, k) & empty;
        if (gold) to &= InFrontMask[US][makeRank(k)];
        else if (bishop) to &= goldAttack(Them, k);
        while (to.isAny()) {
            const Square t = to.pop();
            if (mates(t, silverAttack(US, t), true)) return makeDropMove(Silver, t);
        }
    }

    if (h.exists(HandKnight))
        for (Bitboard to = knightAttack(Them, k) & empty; to.isAny();) {
            const Square t = to.pop();
            if (mates(t, Bitboard(), false)) return makeDropMove(Knight, t);
        }

    return NoMove;
}

template <Color US>
Move Position::mateMoveIn1PlyByBoardMove() {
    constexpr Color Them = oppositeColor(US);
    constexpr Bitboard Zone = promotionZoneMask(US);
    const Square k = kingSquare[Them];
    const Square ourKing = kingSquare[US];
    const Rank kingRank = relativeRank(US, makeRank(k));
    const Bitboard nextToKing = kingAttack(k).andNot(colorBitboards[US]);
    // Our pins and discoverers matter only once a candidate is tried, which
    // most calls never reach; liftAndTry fills them before its first lift.
    Bitboard ourPinned, discoverers;
    bool pinsKnown = false;
    const Bitboard orthogonal = goldAttack(Black, k) & goldAttack(White, k);
    const Bitboard diagonal = silverAttack(Black, k) & silverAttack(White, k);
    const Bitboard goldChecks = goldAttack(Them, k);
    const Bitboard silverChecks = silverAttack(Them, k);
    // Their pieces pinned once the moving piece has left its square.
    Bitboard theirPinned;

    // The four tests for the piece lifted from f checking from t.
    auto mates = [&](Square f, Square t, const Bitboard& banned, bool needsDefence) {
        if (needsDefence && !unDropCheckIsSupported(US, t)) return false;
        if (canKingEscape(*this, Them, t, banned)) return false;
        // Leaving the line of one of our sliders gives a double check: taking the checker does not help.
        const bool doubleCheck = discoversCheck(discoverers, f, t, k);
        if (!doubleCheck && canPieceCapture(*this, Them, t, theirPinned)) return false;
        return pinAllowsMove(ourPinned, f, t, ourKing);
    };
    // The targets of one group, ascending.
    auto tryTargets = [&](Square f, PieceType pt, const auto& group) -> Move {
        for (Bitboard targets = group.targets; targets.isAny();) {
            const Square t = targets.pop();
            if (mates(f, t, group.banned(t), group.needsDefence))
                return makeBoardMove(pt, f, t, pieceToPieceType(piece(t)), group.promote);
        }
        return NoMove;
    };
    // Lifts our piece pt off f and tries its groups in order; the first mate wins.
    auto liftAndTry = [&](Square f, PieceType pt, const auto&... groups) -> Move {
        if (!pinsKnown) {
            ourPinned = hiddenCheckers<true, true>();
            discoverers = hiddenCheckers<false, true>();
            pinsKnown = true;
        }
        LiftedPiece lifted(*this, f, pt, US);
        theirPinned = hiddenCheckers<false, false>();
        Move m = NoMove;
        ((m = m.isNone() ? tryTargets(f, pt, groups) : m), ...);
        return m;
    };
    // A dragon's rook lines next to the king may be blocked, so the real occupancy counts.
    auto dragonBanned = [&](Square t) { return kingAttack(t) | rookAttack(t, occupiedBB().andNot(SetMaskBB[k])); };
    auto rookBanned = [](Square t) { return rookAttackToEdge(t); };
    auto horseBanned = [](Square t) { return bishopAttackToEdge(t) | kingAttack(t); };
    auto bishopBanned = [](Square t) { return bishopAttackToEdge(t); };
    auto goldBanned = [](Square t) { return goldAttack(US, t); };
    auto silverBanned = [](Square t) { return silverAttack(US, t); };
    auto nothingBanned = [](Square) { return Bitboard(); };

    // Every piece on `from` in square order, lifted with the target groups
    // that groupsOf gives for its square; one whose groups are all empty is
    // not lifted.  NoType takes the piece type from the board.
    // Inlined into each use: as a call per piece kind it costs a sixth more.
    auto tryPieces = [&](Bitboard from, PieceType pt, auto groupsOf) __attribute__((always_inline)) -> Move {
        while (from.isAny()) {
            const Square f = from.pop();
            const auto groups = groupsOf(f);
            const bool any = std::apply([](const auto&... g) { return (g.targets | ...).isAny(); }, groups);
            if (!any) continue;
            const PieceType mover = pt != NoType ? pt : pieceToPieceType(piece(f));
            const Move m = std::apply([&](const auto&... g) { return liftAndTry(f, mover, g...); }, groups);
            if (!m.isNone()) return m;
        }
        return NoMove;
    };
    const Bitboard occupied = occupiedBB();
    Move m;

    if (!(m = tryPieces(bbOf(Dragon, US), Dragon, [&](Square f) {
              return std::make_tuple(targetGroup(dragonAttack(f, occupied) & nextToKing, false, true, dragonBanned));
          })).isNone())
        return m;

    // A rook starting in the zone, or ending there, is tried promoted only.
    if (!(m = tryPieces(bbOf(Rook, US) & Zone, Rook, [&](Square f) {
              return std::make_tuple(targetGroup(rookAttack(f, occupied) & nextToKing, true, true, dragonBanned));
          })).isNone())
        return m;
    if (!(m = tryPieces(bbOf(Rook, US).andNot(Zone), Rook, [&](Square f) {
              const Bitboard to = rookAttack(f, occupied) & nextToKing & (orthogonal | Zone);
              return std::make_tuple(targetGroup(to & Zone, true, true, dragonBanned),
                                     targetGroup(to.andNot(Zone), false, true, rookBanned));
          })).isNone())
        return m;

    if (!(m = tryPieces(bbOf(Horse, US), Horse, [&](Square f) {
              return std::make_tuple(targetGroup(horseAttack(f, occupied) & nextToKing, false, true, horseBanned));
          })).isNone())
        return m;

    if (!(m = tryPieces(bbOf(Bishop, US) & Zone, Bishop, [&](Square f) {
              return std::make_tuple(targetGroup(bishopAttack(f, occupied) & nextToKing, true, true, horseBanned));
          })).isNone())
        return m;
    if (!(m = tryPieces(bbOf(Bishop, US).andNot(Zone), Bishop, [&](Square f) {
              const Bitboard to = bishopAttack(f, occupied) & nextToKing & (diagonal | Zone);
              return std::make_tuple(targetGroup(to & Zone, true, true, horseBanned),
                                     targetGroup(to.andNot(Zone), false, true, bishopBanned));
          })).isNone())
        return m;

    // Gold movers of every kind together, in square order.
    if (!(m = tryPieces(GoldCheckTable[US][k] & goldMovers & colorBitboards[US], NoType, [&](Square f) {
              return std::make_tuple(targetGroup(goldChecks & goldAttack(US, f) & nextToKing, false, true, goldBanned));
          })).isNone())
        return m;

    // Silvers: those in the zone, those far from it, those on the rank just outside.
    const Bitboard silvers = SilverCheckTable[US][k] & bbOf(Silver, US);
    const Bitboard farFromZone = InFrontMask[Them][relativeRank(US, Rank4)];
    // Unpromoted from the zone only onto the two squares behind the king.
    const Bitboard behindKing = silverChecks.andNot(InFrontMask[Them][makeRank(k)]);
    if (!(m = tryPieces(silvers & Zone, Silver, [&](Square f) {
              const Bitboard to = silverAttack(US, f) & nextToKing;
              return std::make_tuple(targetGroup(to & goldChecks, true, true, goldBanned),
                                     targetGroup(to & behindKing, false, true, silverBanned));
          })).isNone())
        return m;
    if (!(m = tryPieces(silvers & farFromZone, Silver, [&](Square f) {
              return std::make_tuple(
                  targetGroup(silverAttack(US, f) & nextToKing & silverChecks, false, true, silverBanned));
          })).isNone())
        return m;
    if (!(m = tryPieces(silvers.andNot(Zone | farFromZone), Silver, [&](Square f) {
              const Bitboard to = silverAttack(US, f) & nextToKing;
              return std::make_tuple(targetGroup(to & goldChecks & Zone, true, true, goldBanned),
                                     targetGroup(to & silverChecks, false, true, silverBanned));
          })).isNone())
        return m;

    // Knights: promoted next to the king (defended), or a plain jump check that needs no defender.
    if (!(m = tryPieces(KnightCheckTable[US][k] & bbOf(Knight, US), Knight, [&](Square f) {
              const Bitboard to = knightAttack(US, f).andNot(colorBitboards[US]);
              return std::make_tuple(targetGroup(to & goldChecks & Zone, true, true, goldBanned),
                                     targetGroup(to & knightAttack(Them, k), false, false, nothingBanned));
          })).isNone())
        return m;

    // Lances: promoted next to the king, or unpromoted onto the square in front
    // of it when that square lies below our second rank.
    const Square front = k - forwardDelta(US);
    auto lanceBanned = [front](Square) { return lanceAttackToEdge(US, front); };
    if (!(m = tryPieces(LanceCheckTable[US][k] & bbOf(Lance, US), Lance, [&](Square f) {
              const Bitboard to = lanceAttack(US, f, occupied) & nextToKing;
              const bool plain = to.andIsAny(pawnAttack(Them, k) & InFrontMask[Them][relativeRank(US, Rank2)]);
              return std::make_tuple(targetGroup(to & goldChecks & Zone, true, true, goldBanned),
                                     targetGroup(plain ? SetMaskBB[front] : Bitboard(), false, true, lanceBanned));
          })).isNone())
        return m;

    // Pawns: none of ours can check a king on our last two ranks.
    if (kingRank > Rank7) return NoMove;
    const Piece ourPawn = makePiece(US, Pawn);
    if (kingRank <= Rank3)
        for (Bitboard to = goldChecks & Zone & nextToKing; to.isAny();) {
            const Square t = to.pop();
            const Square f = t - forwardDelta(US);
            if (piece(f) != ourPawn) continue;
            if (const Move m = liftAndTry(f, Pawn,
                                          targetGroup(SetMaskBB[t], true, true, goldBanned));
                !m.isNone())
                return m;
        }
    if (kingRank >= Rank3) {
        const Square f = front - forwardDelta(US);
        if (piece(f) == ourPawn && !colorBitboards[US].isSet(front)) {
            if (const Move m = liftAndTry(f, Pawn,
                                          targetGroup(SetMaskBB[front], false, true, nothingBanned));
                !m.isNone())
                return m;
        }
    }
    return NoMove;
}
