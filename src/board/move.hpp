#pragma once

// A move in one 32-bit word: everything doMove needs without reading the board.
//   bits 0-6 destination, 7-13 origin (80 + type for a drop), 14 promotion,
//   16-19 moving type (0 for a drop), 20-23 captured type (0 for a drop).

#include <cstdint>
#include <string>

#include "board/hand.hpp"
#include "board/square.hpp"

constexpr uint32_t DropOriginBase = 80;
constexpr uint32_t PromotionBit = 0x4000;
// Where the fields above the destination start.
constexpr int MoveFromShift = 7;
constexpr int MovedTypeShift = 16;
constexpr int CapturedTypeShift = 20;

class Move {
public:
    // Left uninitialised, so a move list on the stack costs nothing to declare;
    // write NoMove (or use Move{}) where a value is needed.
    Move() = default;
    explicit constexpr Move(uint32_t v) : value_(v) {}

    constexpr uint32_t value() const { return value_; }
    constexpr Square to() const { return static_cast<Square>(value_ & 0x7f); }
    constexpr Square from() const { return static_cast<Square>((value_ >> MoveFromShift) & 0x7f); }
    constexpr bool isDrop() const { return from() > static_cast<Square>(DropOriginBase); }
    constexpr bool isPromotion() const { return (value_ & PromotionBit) != 0; }
    constexpr bool isCapture() const { return (value_ & 0xf00000) != 0; }
    constexpr bool isCaptureOrPawnPromotion() const { return isCapture() || (isPromotion() && movedType() == Pawn); }
    // Type of the moving piece before the move (0 for a drop).
    constexpr PieceType movedType() const { return static_cast<PieceType>((value_ >> MovedTypeShift) & 0xf); }
    constexpr PieceType capturedType() const { return static_cast<PieceType>((value_ >> CapturedTypeShift) & 0xf); }
    constexpr PieceType droppedType() const { return static_cast<PieceType>(from() - static_cast<Square>(DropOriginBase)); }
    // Type of the piece standing on the destination after the move.
    constexpr PieceType typeAfterMove() const {
        return isDrop() ? droppedType() : static_cast<PieceType>(movedType() + (isPromotion() ? PromotionOffset : 0));
    }
    // Moving type for a board move, the dropped type for a drop.
    constexpr PieceType pieceTypeFromOrDropped() const { return isDrop() ? droppedType() : movedType(); }
    constexpr HandPiece handPieceDropped() const { return pieceTypeToHandPiece(droppedType()); }

    constexpr bool isNone() const { return value_ == 0; }
    constexpr uint16_t proFromAndTo() const { return static_cast<uint16_t>(value_ & 0x7fff); }

    constexpr bool operator==(Move m) const { return value_ == m.value_; }
    constexpr bool operator!=(Move m) const { return value_ != m.value_; }

    std::string toUSI() const;
    std::string toCSA() const;

private:
    uint32_t value_;
};

inline constexpr Move NoMove(0);
inline constexpr Move NullMove(129);

constexpr Move makeBoardMove(PieceType moved, Square from, Square to, PieceType captured, bool promote) {
    return Move(static_cast<uint32_t>(to) | (static_cast<uint32_t>(from) << MoveFromShift) |
                (promote ? PromotionBit : 0) | (static_cast<uint32_t>(moved) << MovedTypeShift) |
                (static_cast<uint32_t>(captured) << CapturedTypeShift));
}
constexpr Move makeDropMove(PieceType dropped, Square to) {
    return Move(static_cast<uint32_t>(to) | ((DropOriginBase + static_cast<uint32_t>(dropped)) << MoveFromShift));
}

struct ExtMove {
    Move move;
    int32_t score;
};

inline bool operator<(const ExtMove& a, const ExtMove& b) { return a.score < b.score; }

// Text tables: USI drop prefixes by hand kind, CSA names by piece type.
extern const char* const HandPieceToStringTable[HandPieceCount];
extern const char* const PieceTypeToStringTable[PieceTypeCount];

std::string squareToStringUSI(Square sq);
std::string squareToStringCSA(Square sq);
