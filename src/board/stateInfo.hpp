#pragma once

// The per-ply record of a position.  Each record points to the one of the ply
// before, so the chain reaches back to the position set from SFEN; the
// repetition test walks it.  Records belong to whoever passes them to doMove.

#include <cstdint>

#include "board/bitboard.hpp"
#include "board/hand.hpp"

using Key = uint64_t;

// One changed feature-list slot: its views after and before the move.
struct EvalListChange {
    int32_t newBlackView;
    int32_t newWhiteView;
    int32_t oldBlackView;
    int32_t oldWhiteView;
};

struct EvalListChanges {
    // [0] the moved or dropped piece (not written for a king move), [1] the captured piece.
    EvalListChange changes[2];
    int32_t changedSlots[2];
    uint64_t changeCount;  // 1 for every move, 2 for a capture
};

struct StateInfo {
    int32_t material;        // Black minus White, hands included
    int32_t pliesSinceNull;  // bounds the repetition look-back
    int32_t checkStreak[ColorCount];  // twice the consecutive checking moves of each colour
    Key boardKey;            // bit 0 set when White is to move
    Key handKey;
    Bitboard checkers;       // pieces giving check to the side to move
    StateInfo* previous;
    Hand hand;               // hand of the side to move
    EvalListChanges evalChanges;

    Key key() const { return boardKey + handKey; }
};
