/*
 * Provides the square-set type behind move making and move generation, along with the constant
 * masks built from it. Set operations act on both words side by side, single-square access picks a
 * word by comparing with 63, and loops drain a set by popping its lowest bit until nothing is
 * left. One constant object computes the square, file, rank and in-front tables at compile time;
 * references and named masks then expose them. Each layer is a constant expression reading the one
 * above it, so the declaration order matters.
 */
#pragma once

// A set of squares in two 64-bit words: squares 0..62 (files 1-7) in the first,
// 63..80 (files 8-9) in bits 0..17 of the second.  No file straddles the words.
// All constant masks are constexpr so no static-initialisation order can leave
// one unset.

#include <cassert>
#include <cstdint>

#include "board/square.hpp"

constexpr int popCount64(uint64_t x) {
#if defined(__POPCNT__)
    return __builtin_popcountll(x);
#else
    // Each 2-bit field becomes the count of its own bits: 11 minus 01 gives 10, that is two.
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    // A nibble sum is at most 8 and fits in 4 bits, so masking once after the addition is enough.
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    // The multiplication adds all eight byte counts into the top byte; the total is at most 64, so
    // it cannot overflow.
    return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
#endif
}

class Bitboard {
public:
    uint64_t words[2];

    constexpr Bitboard() : words{0, 0} {}
    constexpr Bitboard(uint64_t w0, uint64_t w1) : words{w0, w1} {}

    static constexpr Bitboard square(Square sq) {
        assert(0 <= sq && sq < SquareCount);
        // Square 62 is bit 62 of the first word, 63 is bit 0 of the second and 80 its bit 17. Bit
        // 63 of the first word stays unused.
        return sq < 63 ? Bitboard(uint64_t(1) << sq, 0) : Bitboard(0, uint64_t(1) << (sq - 63));
    }

    // Squares 0 and 63 both land on bit 0, so the result shows whether the set is empty but not
    // which or how many squares it holds.
    constexpr uint64_t merge() const { return words[0] | words[1]; }
    constexpr bool isAny() const { return (words[0] | words[1]) != 0; }
    constexpr bool isEmpty() const { return !isAny(); }
    constexpr bool andIsAny(const Bitboard& b) const {
        return ((words[0] & b.words[0]) | (words[1] & b.words[1])) != 0;
    }
    constexpr bool isSet(Square sq) const {
        assert(0 <= sq && sq < SquareCount);
        return sq < 63 ? ((words[0] >> sq) & 1) != 0 : ((words[1] >> (sq - 63)) & 1) != 0;
    }
    constexpr void set(Square sq) { *this |= square(sq); }
    // Clearing a square that is not set changes nothing, whereas an XOR would add it.
    constexpr void clear(Square sq) { *this = andNot(square(sq)); }

    constexpr int popCount() const { return popCount64(words[0]) + popCount64(words[1]); }
    // More than one square set.
    constexpr bool isMultiple() const {
        // Two non-empty words already mean two squares. Otherwise w & (w - 1) drops the lowest bit
        // and leaves something only if there was another: 1010 leaves 1000, 1000 leaves 0. A zero
        // word wraps on the subtraction but still yields 0.
        return words[0] && words[1] ? true : ((words[0] & (words[0] - 1)) | (words[1] & (words[1] - 1))) != 0;
    }

    // Lowest square; undefined on an empty bitboard.
    Square firstOneFromSQ11() const {
        assert(isAny());
        return words[0] ? static_cast<Square>(__builtin_ctzll(words[0]))
                        : static_cast<Square>(63 + __builtin_ctzll(words[1]));
    }
    // Pops the lowest square; iteration by popping is in ascending order.
    Square firstOneFromSQ11AndClear() {
        assert(isAny());
        if (words[0]) {
            const Square sq = static_cast<Square>(__builtin_ctzll(words[0]));
            // Removes exactly the bit just found: 1100 returns square 2 and leaves 1000.
            words[0] &= words[0] - 1;
            return sq;
        }
        const Square sq = static_cast<Square>(63 + __builtin_ctzll(words[1]));
        words[1] &= words[1] - 1;
        return sq;
    }
    Square pop() { return firstOneFromSQ11AndClear(); }

    // The argument is the side complemented. Masking with this set keeps the unused high bits
    // zero, which a bare complement would turn on.
    constexpr Bitboard andNot(const Bitboard& b) const {
        return Bitboard(words[0] & ~b.words[0], words[1] & ~b.words[1]);
    }
    constexpr Bitboard& operator&=(const Bitboard& b) { words[0] &= b.words[0]; words[1] &= b.words[1]; return *this; }
    constexpr Bitboard& operator|=(const Bitboard& b) { words[0] |= b.words[0]; words[1] |= b.words[1]; return *this; }
    constexpr Bitboard& operator^=(const Bitboard& b) { words[0] ^= b.words[0]; words[1] ^= b.words[1]; return *this; }
    constexpr Bitboard operator&(const Bitboard& b) const { return Bitboard(words[0] & b.words[0], words[1] & b.words[1]); }
    constexpr Bitboard operator|(const Bitboard& b) const { return Bitboard(words[0] | b.words[0], words[1] | b.words[1]); }
    constexpr Bitboard operator^(const Bitboard& b) const { return Bitboard(words[0] ^ b.words[0], words[1] ^ b.words[1]); }
    // Compares whole words, so equality relies on the unused bits being zero in both operands.
    constexpr bool operator==(const Bitboard& b) const { return words[0] == b.words[0] && words[1] == b.words[1]; }
    constexpr bool operator!=(const Bitboard& b) const { return !(*this == b); }
};

// 63 ones and 18 ones, 81 squares in all.
inline constexpr Bitboard AllSquaresMask(0x7fffffffffffffffULL, 0x3ffffULL);

namespace detail {
struct MaskTables {
    Bitboard setMask[SquareCount];
    Bitboard file[FileCount];
    Bitboard rank[RankCount];
    Bitboard inFront[ColorCount][RankCount];
    // The masks must start empty because the loops OR into them, and setMask must be complete
    // before the file and rank loop reads it.
    constexpr MaskTables() : setMask(), file(), rank(), inFront() {
        for (int s = 0; s < SquareCount; ++s) setMask[s] = Bitboard::square(s);
        for (int s = 0; s < SquareCount; ++s) {
            // Squares run along a file first: 65 is file index 7, rank index 2.
            file[s / 9] |= setMask[s];
            rank[s % 9] |= setMask[s];
        }
        for (int r = 0; r < RankCount; ++r) {
            // Black's front is the lower rank indices, White's the higher: r = 3 gives Black 0..2
            // and White 4..8. Black at index 0 and White at index 8 stay empty.
            for (int q = 0; q < r; ++q) inFront[Black][r] |= rank[q];
            for (int q = r + 1; q < RankCount; ++q) inFront[White][r] |= rank[q];
        }
    }
};
inline constexpr MaskTables maskTables{};
}  // namespace detail

// References keep the array bounds and avoid copying the tables, while still allowing an index
// known only at run time.
inline constexpr const Bitboard (&SetMaskBB)[SquareCount] = detail::maskTables.setMask;
inline constexpr const Bitboard (&FileMask)[FileCount] = detail::maskTables.file;
inline constexpr const Bitboard (&RankMask)[RankCount] = detail::maskTables.rank;
inline constexpr const Bitboard (&InFrontMask)[ColorCount][RankCount] = detail::maskTables.inFront;

inline constexpr Bitboard File1Mask = FileMask[File1];
inline constexpr Bitboard File2Mask = FileMask[File2];
inline constexpr Bitboard File3Mask = FileMask[File3];
inline constexpr Bitboard File4Mask = FileMask[File4];
inline constexpr Bitboard File5Mask = FileMask[File5];
inline constexpr Bitboard File6Mask = FileMask[File6];
inline constexpr Bitboard File7Mask = FileMask[File7];
inline constexpr Bitboard File8Mask = FileMask[File8];
inline constexpr Bitboard File9Mask = FileMask[File9];

inline constexpr Bitboard Rank1Mask = RankMask[Rank1];
inline constexpr Bitboard Rank2Mask = RankMask[Rank2];
inline constexpr Bitboard Rank3Mask = RankMask[Rank3];
inline constexpr Bitboard Rank4Mask = RankMask[Rank4];
inline constexpr Bitboard Rank5Mask = RankMask[Rank5];
inline constexpr Bitboard Rank6Mask = RankMask[Rank6];
inline constexpr Bitboard Rank7Mask = RankMask[Rank7];
inline constexpr Bitboard Rank8Mask = RankMask[Rank8];
inline constexpr Bitboard Rank9Mask = RankMask[Rank9];

// In-front masks named by rank digit and colour: the Black member covers
// ranks 1..N-1, the White member ranks N+1..9.
inline constexpr Bitboard InFrontOfRank1Black = InFrontMask[Black][Rank1];
inline constexpr Bitboard InFrontOfRank4Black = InFrontMask[Black][Rank4];
inline constexpr Bitboard InFrontOfRank6Black = InFrontMask[Black][Rank6];
inline constexpr Bitboard InFrontOfRank7Black = InFrontMask[Black][Rank7];
inline constexpr Bitboard InFrontOfRank8Black = InFrontMask[Black][Rank8];
inline constexpr Bitboard InFrontOfRank2White = InFrontMask[White][Rank2];
// Ranks 4-9, which is also everything outside Black's promotion zone; the quiet-move generator
// uses it for Black despite the White in its name.
inline constexpr Bitboard InFrontOfRank3White = InFrontMask[White][Rank3];
inline constexpr Bitboard InFrontOfRank4White = InFrontMask[White][Rank4];
inline constexpr Bitboard InFrontOfRank6White = InFrontMask[White][Rank6];
inline constexpr Bitboard InFrontOfRank9White = InFrontMask[White][Rank9];

// Promotion zone: ranks 1-3 for Black, 7-9 for White.
constexpr bool isInPromotionZone(Color c, Rank r) { return ((0x1c00007u >> (r + 16 * c)) & 1) != 0; }
// Must agree with isInPromotionZone, whose constant has bits 0-2 for Black and, after the shift of
// 16, bits 22-24 for White's rank indices 6-8.
constexpr Bitboard promotionZoneMask(Color c) { return c == Black ? InFrontOfRank4Black : InFrontOfRank6White; }
