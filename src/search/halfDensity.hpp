#pragma once

// The depth-skipping pattern of the helper threads in iterative deepening.

#include <cstddef>
#include <cstdint>

#include "search/searchRecords.hpp"

// Helper threads skip depths in fixed patterns so that they spread over
// different depths: a 1 skips the depth.
struct HalfDensityRow {
    size_t length;
    uint8_t values[8];
};
constexpr size_t HalfDensityRowCount = 20;
extern const HalfDensityRow HalfDensity[HalfDensityRowCount];

// Whether the helper thread of this index (1 and up) skips this depth of a
// search from a root position at this game ply.
bool helperSkipsDepth(size_t threadIndex, int32_t rootPly, Depth depth);
