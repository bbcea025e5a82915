#pragma once

// Move generation by list kind.  Every generator writes the move word of one
// ExtMove after the other into the caller's array and returns one past the
// last entry written; it never allocates and never checks the capacity.  The
// order of every list is fixed: the move ordering breaks score ties by list
// position, so a change of order changes what the search plays.

#include "board/bitboard.hpp"
#include "board/move.hpp"
#include "board/square.hpp"

class Position;

enum MoveType : int32_t {
    Drops = 2,                        // every drop onto an empty square
    CapturesAndPawnPromotions = 3,    // captures, and non-capturing pawn moves into the zone
    QuietsWithoutPawnPromotions = 4,  // the other non-capturing board moves
    Recaptures = 5,                   // every board move onto one square
    Evasions = 6,                     // answers to a check (in check only)
    AllPseudoLegal = 7,               // drops, then every board move (not in check)
    AllLegal = 8,                     // the legal moves
};

// 593 is the most legal moves known for any shogi position; one entry to spare.
constexpr int MoveListCapacity = 594;

// Drops, CapturesAndPawnPromotions, QuietsWithoutPawnPromotions, Evasions,
// AllPseudoLegal and AllLegal.
template <MoveType MT>
ExtMove* generateMoves(ExtMove* moveList, const Position& pos);

// Recaptures onto `to`, which holds a piece of the opponent.
template <MoveType MT>
ExtMove* generateMoves(ExtMove* moveList, const Position& pos, Square to);
template <>
ExtMove* generateMoves<Recaptures>(ExtMove* moveList, const Position& pos, Square to);

// The per-colour generators behind the entry points, so that every colour
// dependent mask, shift and rank test is a compile-time constant.
template <MoveType MT, Color US>
struct GenerateMoves {
    ExtMove* operator()(ExtMove* moveList, const Position& pos) const;
};

// Drops of US onto the squares of `target`, which must all be empty.
template <Color US>
ExtMove* generateDropMoves(ExtMove* moveList, const Position& pos, const Bitboard& target);
