/*
 * Checks the two-word square set, mostly around its seam: word 0 holds squares 0 to 62 and word 1
 * squares 63 to 80. Many results are read back through squaresOf, which empties a set into a list,
 * so iteration order is tested along with contents. The mask tables are compared square by square
 * with file and rank arithmetic, then some of them with literal words that pin the bit layout.
 */
#include <gtest/gtest.h>

#include <vector>

#include "board/bitboard.hpp"

namespace {

// Taken by value, since the loop clears bits until none is left; the caller's set stays whole.
std::vector<Square> squaresOf(Bitboard b) {
    std::vector<Square> v;
    while (b.isAny()) v.push_back(b.firstOneFromSQ11AndClear());
    return v;
}

TEST(Bitboard, SquareBitsAcrossTheWordBoundary) {
    EXPECT_EQ(SetMaskBB[0], Bitboard(1, 0));
    EXPECT_EQ(SetMaskBB[62], Bitboard(uint64_t(1) << 62, 0));
    EXPECT_EQ(SetMaskBB[63], Bitboard(0, 1));
    // Square 80 is bit 80 - 63 = 17 of the second word.
    EXPECT_EQ(SetMaskBB[80], Bitboard(0, uint64_t(1) << 17));
    Bitboard b;
    for (Square s : {62, 63}) b.set(s);
    EXPECT_TRUE(b.isSet(62) && b.isSet(63) && !b.isSet(61) && !b.isSet(64));
    EXPECT_EQ(squaresOf(b), (std::vector<Square>{62, 63}));
    b.clear(62);
    EXPECT_EQ(b, SetMaskBB[63]);
    EXPECT_EQ(b.firstOneFromSQ11(), 63);
}

TEST(Bitboard, IterationIsAscendingOverAllSquares) {
    std::vector<Square> expected;
    for (Square s = 0; s < SquareCount; ++s) expected.push_back(s);
    EXPECT_EQ(squaresOf(AllSquaresMask), expected);
    EXPECT_EQ(AllSquaresMask.popCount(), 81);
    // Two squares lie in each word, joined out of order: 5 and 62, then 70 and 80.
    Bitboard sparse = SetMaskBB[80] | SetMaskBB[5] | SetMaskBB[70] | SetMaskBB[62];
    EXPECT_EQ(squaresOf(sparse), (std::vector<Square>{5, 62, 70, 80}));
}

TEST(Bitboard, SetOperations) {
    const Bitboard a = SetMaskBB[1] | SetMaskBB[62] | SetMaskBB[63];
    const Bitboard b = SetMaskBB[62] | SetMaskBB[63] | SetMaskBB[80];
    EXPECT_EQ(squaresOf(a & b), (std::vector<Square>{62, 63}));
    EXPECT_EQ(squaresOf(a | b), (std::vector<Square>{1, 62, 63, 80}));
    EXPECT_EQ(squaresOf(a ^ b), (std::vector<Square>{1, 80}));
    // Keeps a's squares that b lacks; with the operands swapped the answer would be 80.
    EXPECT_EQ(squaresOf(a.andNot(b)), (std::vector<Square>{1}));
    EXPECT_TRUE(a.andIsAny(b));
    EXPECT_FALSE(SetMaskBB[1].andIsAny(b));
    EXPECT_TRUE(Bitboard().isEmpty());
    EXPECT_EQ(AllSquaresMask.andNot(Bitboard()), AllSquaresMask);  // complement keeps the unused bits clear
    EXPECT_FALSE(SetMaskBB[63].isMultiple());
    EXPECT_TRUE((SetMaskBB[0] | SetMaskBB[80]).isMultiple());
    // Both bits sit in the second word, so looking at the first alone would miss them.
    EXPECT_TRUE((SetMaskBB[64] | SetMaskBB[80]).isMultiple());
}

// Every mask is checked square by square against its definition.
TEST(Bitboard, MasksMatchTheirDefinitions) {
    for (Square s = 0; s < SquareCount; ++s) {
        const int f = s / 9, r = s % 9;
        EXPECT_EQ(SquareToFile[s], f);
        EXPECT_EQ(SquareToRank[s], r);
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(FileMask[i].isSet(s), f == i);
            EXPECT_EQ(RankMask[i].isSet(s), r == i);
            // The mask excludes rank i itself, so it is empty for Black at i = 0.
            EXPECT_EQ(InFrontMask[Black][i].isSet(s), r < i);
            EXPECT_EQ(InFrontMask[White][i].isSet(s), r > i);
        }
        EXPECT_EQ(InFrontOfRank4Black.isSet(s), isInPromotionZone(Black, static_cast<Rank>(r)));
        EXPECT_EQ(InFrontOfRank6White.isSet(s), isInPromotionZone(White, static_cast<Rank>(r)));
        EXPECT_EQ(InFrontOfRank7Black.isSet(s), r <= 5);
        EXPECT_EQ(InFrontOfRank3White.isSet(s), r >= 3);
    }
    // Seven files of nine squares fill word 0 exactly, so no file is split between the words.
    EXPECT_EQ(FileMask[File8].words[0], 0u);
    EXPECT_EQ(FileMask[File7].words[1], 0u);
    EXPECT_EQ(File2Mask, Bitboard(0x3fe00, 0));
    // One bit every nine: squares 0 to 54 in word 0, then 63 and 72 as bits 0 and 9.
    EXPECT_EQ(Rank1Mask, Bitboard(0x40201008040201ULL, 0x201));
    EXPECT_EQ(Rank9Mask, Bitboard(0x4020100804020100ULL, 0x20100));
    EXPECT_EQ(InFrontOfRank4Black, Bitboard(0x1c0e070381c0e07ULL, 0xe07));
    EXPECT_EQ(InFrontOfRank6White, Bitboard(0x70381c0e070381c0ULL, 0x381c0));
    EXPECT_TRUE(InFrontOfRank1Black.isEmpty());
    EXPECT_TRUE(InFrontOfRank9White.isEmpty());
}

TEST(Bitboard, PromotionZone) {
    EXPECT_TRUE(isInPromotionZone(Black, Rank3));
    EXPECT_TRUE(isInPromotionZone(White, Rank7));
    EXPECT_FALSE(isInPromotionZone(Black, Rank4));
    EXPECT_FALSE(isInPromotionZone(White, Rank6));
}

}  // namespace
