#pragma once

// A fixed scrambler for filling tables with reproducible noise: the finaliser
// of SplitMix64, so neighbouring inputs give unrelated outputs.

#include <cstdint>

inline uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}
