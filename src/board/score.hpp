#pragma once

// Scores in units where a pawn is 90, from the side to move's view.

#include <cstdint>

using Score = int32_t;

constexpr Score MateScore = 32600;           // minus the ply count: a mate
constexpr Score MateThresholdScore = 32344;  // at least this in magnitude: a mate score
constexpr Score OuterBoundScore = 32601;     // bounds every search window
constexpr Score UnknownScore = 32602;        // no value
constexpr Score ClearWinScore = 15000;
