#pragma once

// 64-bit Mersenne Twister streams.  The fixed-seed streams make the Zobrist and
// book keys the same on every run.

#include <cstdint>
#include <random>

class MT64bit : public std::mt19937_64 {
public:
    MT64bit() : std::mt19937_64() {}
    explicit MT64bit(uint64_t seed) : std::mt19937_64(seed) {}
    uint64_t random() { return (*this)(); }
};

// Draws the Zobrist keys; used by nothing else.
extern MT64bit g_mt64bit;
