#pragma once

// The rays of the long-range pieces walked square by square, and the block
// masks of the magic lookups.  The attack tables are built from these, and so
// is the offline search for the magic multipliers.

#include <cstddef>

#include "board/bitboard.hpp"

// Each slider's rays, as one line (two opposite rays) or all four.
inline constexpr Square FileDeltas[2] = {DeltaN, DeltaS};
inline constexpr Square RankDeltas[2] = {DeltaE, DeltaW};
inline constexpr Square DiagonalDeltas[2] = {DeltaNE, DeltaSW};
inline constexpr Square AntiDiagonalDeltas[2] = {DeltaSE, DeltaNW};
inline constexpr Square RookDeltas[4] = {DeltaN, DeltaS, DeltaE, DeltaW};
inline constexpr Square BishopDeltas[4] = {DeltaNE, DeltaSE, DeltaSW, DeltaNW};

inline int rankDistance(Square a, Square b) {
    const int d = SquareToRank[a] - SquareToRank[b];
    return d < 0 ? -d : d;
}

// Attack of a slider from s: each ray up to the edge or the first occupied
// square, which is included.  A step whose rank jumps by 2 or more has wrapped
// into the next file and ends the ray.
template <size_t N>
Bitboard slidingAttack(Square s, const Bitboard& occupied, const Square (&deltas)[N]) {
    Bitboard result;
    for (const Square d : deltas) {
        for (Square from = s, to = s + d; isSquare(to) && rankDistance(from, to) <= 1; from = to, to += d) {
            result.set(to);
            if (occupied.isSet(to)) break;
        }
    }
    return result;
}

// The squares whose occupancy can change a rook's or bishop's attack from s:
// its rays without their last square.
inline Bitboard makeRookBlockMask(Square s) {
    const File f = makeFile(s);
    const Rank r = makeRank(s);
    Bitboard m = (FileMask[f] | RankMask[r]).andNot(SetMaskBB[s]);
    if (f != File1) m = m.andNot(File1Mask);
    if (f != File9) m = m.andNot(File9Mask);
    if (r != Rank1) m = m.andNot(Rank1Mask);
    if (r != Rank9) m = m.andNot(Rank9Mask);
    return m;
}

inline Bitboard makeBishopBlockMask(Square s) {
    const Bitboard edge = File1Mask | File9Mask | Rank1Mask | Rank9Mask;
    return slidingAttack(s, Bitboard(), BishopDeltas).andNot(edge);
}
