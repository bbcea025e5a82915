#pragma once

// The verdicts of Position::isDraw.

#include <cstdint>

enum RepetitionResult : int32_t {
    NotRepeated,        // no earlier occurrence of this board within the look-back
    DrawByRepetition,   // same position again, no perpetual check
    PerpetualCheckWin,  // same position, and every move of the opponent since then gave check
    PerpetualCheckLoss, // same position, and every move of the side to move since then gave check
    SuperiorHand,       // same board and side, and the side to move holds at least as much as then
    InferiorHand,       // same board and side, and the side to move holds at most as much as then
};
