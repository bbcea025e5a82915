// Static exchange evaluation.

#include <algorithm>
#include <cassert>

#include "board/position.hpp"

namespace {

// Longest exchange on one square: the eight neighbours, four knight squares
// and the eight long-range pieces of the whole set stay well below this.
constexpr int SwapListSize = 32;

// Cheapest capturer first.  The capture ordering's LVATable (movePicker.hpp)
// differs on purpose (silver before the promoted minors, rook before horse):
// each order is fixed for its own user, and making them one would change
// every exchange value or every move order.
constexpr PieceType CapturerOrder[] = {
    Pawn, Lance, Knight, PromotedPawn, PromotedLance, PromotedKnight, Silver,
    PromotedSilver, Gold, Bishop, Horse, Rook, Dragon,
};

}  // namespace

Score Position::seeSign(Move m) const {
    if (m.isCapture() && CapturePieceScore[piece(m.to())] >= CapturePieceScore[m.movedType()]) return ClearWinScore;
    return see(m);
}

Score Position::see(Move m) const {
    const Color us = turn(), them = oppositeColor(us);
    const Square to = m.to();
    const bool drop = m.isDrop();
    assert(drop ? piece(to) == NoPiece : piece(m.from()) == makePiece(us, m.movedType()));

    Bitboard occupied = occupiedBB();
    if (!drop) occupied.clear(m.from());

    // Both sides' attackers at once: the slider look-ups are shared.
    Bitboard attackers = attackersTo(to, occupied);
    Bitboard sideAttackers = attackers & bbOf(them);
    const Score firstGain = drop ? 0 : captureAndPromotionGain(m);
    if (sideAttackers.isEmpty()) return firstGain;

    Score swapList[SwapListSize];
    swapList[0] = firstGain;
    PieceType onTo = m.typeAfterMove();
    Color side = them;
    int n = 1;
    for (;;) {
        swapList[n] = CapturePieceScore[onTo] - swapList[n - 1];

        PieceType capturer = King;
        for (const PieceType pt : CapturerOrder) {
            if (sideAttackers.andIsAny(bbOf(pt))) {
                capturer = pt;
                break;
            }
        }
        const Square from = (sideAttackers & bbOf(capturer)).firstOneFromSQ11();

        if (capturer != King) {
            occupied.clear(from);
            // The only lines the capturer can have screened are those through
            // its own square, so look along the lines it may stand on.
            const Color other = oppositeColor(side);
            const Bitboard behind = lanceAttack(other, to, occupied);  // the file behind `to` for side
            const Bitboard ahead = lanceAttack(side, to, occupied);    // the file in front of `to` for side
            switch (capturer) {
            case Pawn:
            case Lance:
                attackers |= behind & (bbOf(Rook, Dragon) | bbOf(Lance, side));
                break;
            case Knight:
                break;
            case Silver:
                attackers |= (bishopAttack(to, occupied) & bbOf(Bishop, Horse)) |
                             (rookAttack(to, occupied) & bbOf(Rook, Dragon)) | (behind & bbOf(Lance, side));
                break;
            case Bishop:
                attackers |= bishopAttack(to, occupied) & bbOf(Bishop, Horse);
                break;
            case Rook:
                attackers |= (rookAttack(to, occupied) & bbOf(Rook, Dragon)) | (behind & bbOf(Lance, side)) |
                             (ahead & bbOf(Lance, other));
                break;
            default:  // gold movers, horse, dragon
                attackers |= (bishopAttack(to, occupied) & bbOf(Bishop, Horse)) |
                             (rookAttack(to, occupied) & bbOf(Rook, Dragon)) | (behind & bbOf(Lance, side)) |
                             (ahead & bbOf(Lance, other));
                break;
            }
        }

        // A capturer that may promote is counted promoted.
        const bool toInZone = isInPromotionZone(side, makeRank(to));
        const bool eitherInZone = toInZone || isInPromotionZone(side, makeRank(from));
        switch (capturer) {
        case Pawn:
        case Lance:
        case Knight: onTo = toInZone ? promotedType(capturer) : capturer; break;
        case Silver:
        case Bishop:
        case Rook: onTo = eitherInZone ? promotedType(capturer) : capturer; break;
        default: onTo = capturer; break;
        }

        attackers &= occupied;
        side = oppositeColor(side);
        sideAttackers = attackers & bbOf(side);
        ++n;
        if (sideAttackers.isEmpty()) break;
        if (capturer == King) {
            // The king may not capture into an attacked square.
            --n;
            break;
        }
    }

    while (--n) swapList[n - 1] = std::min(swapList[n - 1], static_cast<Score>(-swapList[n]));
    return swapList[0];
}
