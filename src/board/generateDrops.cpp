#include "board/generateMoves.hpp"

#include "board/position.hpp"

namespace {

// Every file that holds a square of b, filled: per 9-bit file field, adding
// 0xff to the ranks 1-8 carries into the rank-9 bit exactly when one of them is
// set (never beyond the field), and that bit is then spread down the file.
inline uint64_t fillFiles(uint64_t w, uint64_t rank9) {
    const uint64_t low8 = (rank9 >> 8) * 0xff;  // ranks 1-8 of every file of the word
    const uint64_t top = (((w & low8) + low8) | w) & rank9;
    return (top - (top >> 8)) | top;
}
inline Bitboard filesOf(const Bitboard& b) {
    return Bitboard(fillFiles(b.words[0], Rank9Mask.words[0]), fillFiles(b.words[1], Rank9Mask.words[1]));
}

inline uint32_t dropOrigin(PieceType pt) { return (DropOriginBase + static_cast<uint32_t>(pt)) << MoveFromShift; }

// N drops on every square of `to`, in the order of `kinds`, with no test per kind.
template <int N>
ExtMove* dropsOn(ExtMove* ml, Bitboard to, const uint32_t* kinds) {
    uint32_t k[N];
    for (int i = 0; i < N; ++i) k[i] = kinds[i];
    while (to.isAny()) {
        const uint32_t sq = static_cast<uint32_t>(to.pop());
        for (int i = 0; i < N; ++i) ml[i].move = Move(k[i] | sq);
        ml += N;
    }
    return ml;
}

ExtMove* dropsOn(ExtMove* ml, const Bitboard& to, const uint32_t* kinds, int n) {
    switch (n) {
    case 1: return dropsOn<1>(ml, to, kinds);
    case 2: return dropsOn<2>(ml, to, kinds);
    case 3: return dropsOn<3>(ml, to, kinds);
    case 4: return dropsOn<4>(ml, to, kinds);
    case 5: return dropsOn<5>(ml, to, kinds);
    case 6: return dropsOn<6>(ml, to, kinds);
    default: return ml;
    }
}

}  // namespace

template <Color US>
ExtMove* generateDropMoves(ExtMove* ml, const Position& pos, const Bitboard& target) {
    constexpr Color Them = oppositeColor(US);
    constexpr Bitboard lastRank = US == Black ? Rank1Mask : Rank9Mask;
    constexpr Bitboard secondLastRank = US == Black ? Rank2Mask : Rank8Mask;
    const Hand hand = pos.handOf(US);

    if (hand.exists(HandPawn)) {
        Bitboard squares = target.andNot(lastRank).andNot(filesOf(pos.bbOf(Pawn, US)));
        // The only square where a pawn drop checks, and so the only one that can mate.
        const Square k = pos.kingSquareOf(Them);
        if (relativeRank(US, static_cast<Rank>(SquareToRank[k])) != Rank9) {
            const Square front = k - forwardDelta(US);
            if (squares.isSet(front)) {
                if (!pos.isPawnDropCheckMate(US, front)) (ml++)->move = makeDropMove(Pawn, front);
                squares.clear(front);
            }
        }
        const uint32_t origin = dropOrigin(Pawn);
        while (squares.isAny()) (ml++)->move = Move(origin | static_cast<uint32_t>(squares.pop()));
    }

    if (hand.exceptPawnExists()) {
        // Knight and lance first, so that each rank region drops a suffix of the list.
        uint32_t kinds[6];
        int n = 0;
        if (hand.exists(HandKnight)) kinds[n++] = dropOrigin(Knight);
        const int withoutKnight = n;
        if (hand.exists(HandLance)) kinds[n++] = dropOrigin(Lance);
        const int withoutKnightAndLance = n;
        if (hand.exists(HandSilver)) kinds[n++] = dropOrigin(Silver);
        if (hand.exists(HandGold)) kinds[n++] = dropOrigin(Gold);
        if (hand.exists(HandBishop)) kinds[n++] = dropOrigin(Bishop);
        if (hand.exists(HandRook)) kinds[n++] = dropOrigin(Rook);

        ml = dropsOn(ml, target & lastRank, kinds + withoutKnightAndLance, n - withoutKnightAndLance);
        ml = dropsOn(ml, target & secondLastRank, kinds + withoutKnight, n - withoutKnight);
        ml = dropsOn(ml, target.andNot(lastRank | secondLastRank), kinds, n);
    }
    return ml;
}

template ExtMove* generateDropMoves<Black>(ExtMove*, const Position&, const Bitboard&);
template ExtMove* generateDropMoves<White>(ExtMove*, const Position&, const Bitboard&);
