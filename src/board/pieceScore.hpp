#pragma once

// Material values in score units where a pawn is 90.

#include <cstdint>

#include "board/move.hpp"
#include "board/score.hpp"
#include "board/square.hpp"


namespace detail {
constexpr Score basePieceScore[PieceTypeCount] = {
    0, 90, 315, 405, 495, 855, 990, 540, 0, 540, 540, 540, 540, 945, 1395,
};

struct PieceScoreTables {
    Score piece[PieceCodeCount];
    Score capture[PieceCodeCount];
    Score promote[8];
    constexpr PieceScoreTables() : piece(), capture(), promote() {
        for (int c = 0; c < ColorCount; ++c) {
            for (int pt = 0; pt < PieceTypeCount; ++pt) {
                const int p = c * 16 + pt;
                piece[p] = basePieceScore[pt];
                // A capture removes the piece and puts its unpromoted kind in the capturer's hand.
                capture[p] = basePieceScore[pt] + basePieceScore[unpromotedType(static_cast<PieceType>(pt))];
            }
        }
        for (int pt = Pawn; pt <= Rook; ++pt) promote[pt] = basePieceScore[pt + PromotionOffset] - basePieceScore[pt];
    }
};
inline constexpr PieceScoreTables pieceScoreTables{};
}  // namespace detail

inline constexpr const Score (&PieceScore)[PieceCodeCount] = detail::pieceScoreTables.piece;
inline constexpr const Score (&CapturePieceScore)[PieceCodeCount] = detail::pieceScoreTables.capture;
inline constexpr const Score (&PromotePieceScore)[8] = detail::pieceScoreTables.promote;

// Material a board move wins on its own: the captured piece off the board and
// into the mover's hand, and the promotion.  0 for a drop.
inline Score captureAndPromotionGain(Move m) {
    return CapturePieceScore[m.capturedType()] + (m.isPromotion() ? PromotePieceScore[m.movedType()] : 0);
}
