// Repetition verdicts from the chain of state records.

#include <algorithm>

#include "board/position.hpp"

RepetitionResult Position::isDraw(int maxPly) const {
    const StateInfo* const current = currentState;
    // pliesSinceNull never exceeds the records reachable through previous,
    // so the walk below stays inside the chain.
    const int end = std::min(maxPly, current->pliesSinceNull);
    if (end < 4) return NotRepeated;

    const Color us = turn(), them = oppositeColor(us);
    const Key key = current->key();
    const StateInfo* earlier = current->previous->previous;
    // Only even distances keep the same side to move.
    for (int i = 4; i <= end; i += 2) {
        earlier = earlier->previous->previous;
        if (earlier->key() == key) {
            // Our streak first: when both sides checked throughout, we lose.
            if (i <= current->checkStreak[us]) return PerpetualCheckLoss;
            if (i <= current->checkStreak[them]) return PerpetualCheckWin;
            return DrawByRepetition;
        }
        if (earlier->boardKey == current->boardKey) {
            if (current->hand.isEqualOrSuperior(earlier->hand)) return SuperiorHand;
            if (earlier->hand.isEqualOrSuperior(current->hand)) return InferiorHand;
        }
    }
    return NotRepeated;
}
