#pragma once

// Pieces in hand: seven count fields packed into one 32-bit word.  Each field
// has a guard bit above it, which makes the superiority test one subtraction.

#include <cassert>
#include <cstdint>

#include "board/square.hpp"

enum HandPiece : int32_t {
    HandPawn,
    HandLance,
    HandKnight,
    HandSilver,
    HandGold,
    HandBishop,
    HandRook,
    HandPieceCount,
};

// A promoted type maps to its unpromoted kind; NoType and King map to 7 (no kind).
inline constexpr int32_t PieceTypeToHandPieceTable[PieceTypeCount] = {7, 0, 1, 2, 3, 5, 6, 4, 7, 0, 1, 2, 3, 5, 6};
constexpr HandPiece pieceTypeToHandPiece(PieceType pt) { return static_cast<HandPiece>(PieceTypeToHandPieceTable[pt]); }

// The piece type a hand kind is dropped as.
inline constexpr PieceType HandPieceToPieceTypeTable[HandPieceCount] = {Pawn, Lance, Knight, Silver, Gold, Bishop, Rook};
constexpr PieceType handPieceToPieceType(HandPiece hp) { return HandPieceToPieceTypeTable[hp]; }

constexpr uint32_t HandCompareMask = 0x9222220;
constexpr uint32_t HandNonPawnMask = 0x6ddddc0;

class Hand {
public:
    static constexpr int32_t HandPieceShiftBits[HandPieceCount] = {0, 6, 10, 14, 18, 22, 25};
    static constexpr uint32_t HandPieceMask[HandPieceCount] = {0x1f, 0x1c0, 0x1c00, 0x1c000, 0x1c0000, 0xc00000, 0x6000000};
    static constexpr uint32_t HandPieceOne[HandPieceCount] = {1u << 0, 1u << 6, 1u << 10, 1u << 14, 1u << 18, 1u << 22, 1u << 25};
    // The largest count each field holds.
    static constexpr uint32_t HandPieceFieldMax[HandPieceCount] = {31, 7, 7, 7, 7, 3, 3};

    constexpr Hand() : value_(0) {}
    explicit constexpr Hand(uint32_t v) : value_(v) {}

    constexpr uint32_t value() const { return value_; }
    constexpr uint32_t numOf(HandPiece hp) const { return (value_ & HandPieceMask[hp]) >> HandPieceShiftBits[hp]; }
    constexpr bool exists(HandPiece hp) const { return (value_ & HandPieceMask[hp]) != 0; }
    constexpr bool exceptPawnExists() const { return (value_ & HandNonPawnMask) != 0; }
    // A carry or borrow would change the neighbouring field.
    void plusOne(HandPiece hp) {
        assert(numOf(hp) < HandPieceFieldMax[hp]);
        value_ += HandPieceOne[hp];
    }
    void minusOne(HandPiece hp) {
        assert(exists(hp));
        value_ -= HandPieceOne[hp];
    }
    // Sets a count; the caller keeps it within the field.
    void set(HandPiece hp, uint32_t n) {
        assert(n <= HandPieceFieldMax[hp]);
        value_ = (value_ & ~HandPieceMask[hp]) | (n << HandPieceShiftBits[hp]);
    }
    // True when this hand holds at least as many pieces as `other` of every kind.
    constexpr bool isEqualOrSuperior(Hand other) const { return ((value_ - other.value_) & HandCompareMask) == 0; }

    constexpr bool operator==(Hand other) const { return value_ == other.value_; }
    constexpr bool operator!=(Hand other) const { return value_ != other.value_; }

private:
    uint32_t value_;
};
