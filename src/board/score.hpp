#pragma once

// Scores in units where a pawn is 90, from the side to move's view.

#include <cstdint>

using Score = int32_t;

constexpr Score MateScore = 32600;           // minus the ply count: a mate
constexpr Score MateThresholdScore = 32344;  // at least this in magnitude: a mate score
constexpr Score OuterBoundScore = 32601;     // bounds every search window
constexpr Score UnknownScore = 32602;        // no value
constexpr Score ClearWinScore = 15000;

// Mate scores count plies from the root, which has ply 1: a mate delivered n
// plies from the root is MateScore - n, so "mate 1" is a mate in one.
// A node that mates with its own next move:
constexpr Score mateIn(int ply) { return MateScore - ply; }
// A node whose side to move has lost (no legal move): the mate came with the
// move before it.
constexpr Score matedIn(int ply) { return ply - 1 - MateScore; }
