#pragma once

// Material values in score units where a pawn is 90.

#include <cstdint>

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
                const int base = pt > King ? pt - PromotionOffset : pt;
                capture[p] = basePieceScore[pt] + basePieceScore[base];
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
