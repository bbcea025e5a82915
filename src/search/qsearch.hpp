#pragma once

// The quiescence search below the horizon of the alpha-beta search: stand
// pat, mate in one, captures and pawn promotions (only recaptures from depth
// -5 on), or every evasion when in check.

#include "board/position.hpp"
#include "board/score.hpp"
#include "search/nodeType.hpp"
#include "search/searchRecords.hpp"

// After a null move the side to move's evaluation is taken as this minus the
// opponent's, saving an evaluation; the alpha-beta search does the same.
constexpr Score NullMoveTempo = 40;

// InCheck must be true exactly when the side to move is in check; depth <= 0.
// The caller has made the move into ss-1 and marked ss's evaluation record not
// computed (or calls it on a node's own entry, whose record is computed).
template <NodeType NT, bool InCheck>
Score qsearch(Position& pos, Search::Stack* ss, Score alpha, Score beta, Depth depth);
