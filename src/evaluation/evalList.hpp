#pragma once

// The feature list: for each of the 38 non-king pieces, its feature number seen
// from Black and from White, and the maps between list slots and places
// (board squares or numbered places in the hands).

#include <cstdint>

#include "board/hand.hpp"
#include "board/square.hpp"

class Position;

constexpr int NonKingPieceCount = 38;

// Places: 0..80 board squares, 81..156 hand places.
using SquareHand = int32_t;
constexpr SquareHand SquareHandCount = 157;

// Feature numbers: 0..89 hand features, 90..1547 board features.
using KppIndex = int32_t;
constexpr KppIndex KppIndexCount = 1548;

// The n-th (from 1) piece of a hand kind of colour c stands at base + n.
inline constexpr int32_t HandPieceToSquareHand[ColorCount][HandPieceCount] = {
    {80, 98, 102, 106, 110, 114, 116},
    {118, 136, 140, 144, 148, 152, 154},
};

// The n-th (from 1) piece of a hand kind of colour c has the feature base + n.
inline constexpr int32_t kppHandArray[ColorCount][HandPieceCount] = {
    {0, 38, 48, 58, 68, 78, 84},
    {19, 43, 53, 63, 73, 81, 87},
};

// First board feature of each piece; the piece on square sq has base + sq.
inline constexpr int32_t kppArray[PieceCodeCount] = {
    0,   90,  252, 414, 576, 900,  1224, 738, 0, 738, 738, 738, 738, 1062, 1386, 0,
    0,   171, 333, 495, 657, 981,  1305, 819, 0, 819, 819, 819, 819, 1143, 1467, 0,
};

// Both views of a board piece and of a hand piece.
constexpr KppIndex kppBlackBoard(Piece p, Square sq) { return kppArray[p] + sq; }
constexpr KppIndex kppWhiteBoard(Piece p, Square sq) { return kppArray[p ^ 16] + (SquareCount - 1 - sq); }
constexpr KppIndex kppBlackHand(Color c, HandPiece hp, int n) { return kppHandArray[c][hp] + n; }
constexpr KppIndex kppWhiteHand(Color c, HandPiece hp, int n) { return kppHandArray[c ^ 1][hp] + n; }

struct EvalList {
    int32_t blackView[NonKingPieceCount];
    int32_t whiteView[NonKingPieceCount];
    int32_t squareHandOfSlot[NonKingPieceCount];
    int32_t slotOfSquareHand[SquareHandCount];

    // Fills the list from the position's board and hands.  Expects a zeroed list.
    void set(const Position& pos);

    // The slot becomes piece p on square sq.
    void setBoardSlot(int slot, Piece p, Square sq) {
        blackView[slot] = kppBlackBoard(p, sq);
        whiteView[slot] = kppWhiteBoard(p, sq);
        squareHandOfSlot[slot] = sq;
        slotOfSquareHand[sq] = slot;
    }
    // The slot becomes hand piece number n (from 1) of kind hp held by c.
    void setHandSlot(int slot, Color c, HandPiece hp, int n) {
        const SquareHand place = HandPieceToSquareHand[c][hp] + n;
        blackView[slot] = kppBlackHand(c, hp, n);
        whiteView[slot] = kppWhiteHand(c, hp, n);
        squareHandOfSlot[slot] = place;
        slotOfSquareHand[place] = slot;
    }
};
