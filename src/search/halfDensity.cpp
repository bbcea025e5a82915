/*
 * Looks up a repeating row by helper index and a place in it by game ply plus depth, so the answer
 * needs no state shared between threads.
 */
#include "search/halfDensity.hpp"

const HalfDensityRow HalfDensity[HalfDensityRowCount] = {
    {2, {0, 1}},
    {2, {1, 0}},
    {4, {0, 0, 1, 1}},
    {4, {0, 1, 1, 0}},
    {4, {1, 1, 0, 0}},
    {4, {1, 0, 0, 1}},
    {6, {0, 0, 0, 1, 1, 1}},
    {6, {0, 0, 1, 1, 1, 0}},
    {6, {0, 1, 1, 1, 0, 0}},
    {6, {1, 1, 1, 0, 0, 0}},
    {6, {1, 1, 0, 0, 0, 1}},
    {6, {1, 0, 0, 0, 1, 1}},
    {8, {0, 0, 0, 0, 1, 1, 1, 1}},
    {8, {0, 0, 0, 1, 1, 1, 1, 0}},
    {8, {0, 0, 1, 1, 1, 1, 0, 0}},
    {8, {0, 1, 1, 1, 1, 0, 0, 0}},
    {8, {1, 1, 1, 1, 0, 0, 0, 0}},
    {8, {1, 1, 1, 0, 0, 0, 0, 1}},
    {8, {1, 1, 0, 0, 0, 0, 1, 1}},
    {8, {1, 0, 0, 0, 0, 1, 1, 1}},
};

bool helperSkipsDepth(size_t threadIndex, int32_t rootPly, Depth depth) {
    const HalfDensityRow& row = HalfDensity[(threadIndex - 1) % HalfDensityRowCount];
    const int64_t len = static_cast<int64_t>(row.length);
    // Index 3 takes row 2, {0, 0, 1, 1}: at ply 5, depth 1 gives 6 % 4 = 2, a skip. The second
    // remainder keeps a negative sum in range.
    const int64_t at = ((int64_t(rootPly) + depth) % len + len) % len;
    return row.values[at] != 0;
}
