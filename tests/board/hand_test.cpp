/*
 * Checks the packed hand word, the mapping between piece types and hand kinds, and the piece value
 * tables. Hands are filled one piece at a time through plusOne, so the counts, comparisons and
 * guard bits under test come from ordinary increments rather than from hand-written words. The
 * layout constants are checked against each other, while the values are compared with literals.
 */
#include <gtest/gtest.h>

#include "board/hand.hpp"
#include "board/pieceScore.hpp"

namespace {

// Adds each kind n times to a default hand. Repeated kinds add up, and nothing here caps a count,
// so callers must stay within the full set.
Hand handOf(std::initializer_list<std::pair<HandPiece, int>> counts) {
    Hand h;
    for (auto [hp, n] : counts)
        for (int i = 0; i < n; ++i) h.plusOne(hp);
    return h;
}

TEST(Hand, FieldsHoldTheFullSetWithoutSpilling) {
    // All kinds sit at their maximum together, so a carry out of one field would show up in a
    // neighbour's count or a guard bit.
    const Hand h = handOf({{HandPawn, 18}, {HandLance, 4}, {HandKnight, 4}, {HandSilver, 4},
                           {HandGold, 4}, {HandBishop, 2}, {HandRook, 2}});
    const uint32_t expected[HandPieceCount] = {18, 4, 4, 4, 4, 2, 2};
    for (int hp = 0; hp < HandPieceCount; ++hp) EXPECT_EQ(h.numOf(static_cast<HandPiece>(hp)), expected[hp]);
    EXPECT_EQ(h.value() & HandCompareMask, 0u);  // guard bits stay clear
    EXPECT_TRUE(h.exceptPawnExists());

    Hand p = handOf({{HandPawn, 18}, {HandRook, 2}});
    EXPECT_EQ(p.numOf(HandPawn), 18u);
    EXPECT_EQ(p.numOf(HandRook), 2u);
    EXPECT_TRUE(p.exceptPawnExists());
    // Taking both rooks away leaves 18 pawns: the word is still nonzero, yet exceptPawnExists must
    // turn false.
    p.minusOne(HandRook);
    p.minusOne(HandRook);
    EXPECT_FALSE(p.exceptPawnExists());
    EXPECT_TRUE(p.exists(HandPawn));
    EXPECT_FALSE(p.exists(HandRook));
}

TEST(Hand, MasksAgreeWithShiftsAndGuards) {
    uint32_t all = 0;
    for (int hp = 0; hp < HandPieceCount; ++hp) {
        EXPECT_EQ(Hand::HandPieceMask[hp] >> Hand::HandPieceShiftBits[hp], Hand::HandPieceFieldMax[hp]);
        EXPECT_EQ(Hand::HandPieceOne[hp], 1u << Hand::HandPieceShiftBits[hp]);
        EXPECT_EQ(Hand::HandPieceMask[hp] & HandCompareMask, 0u);
        // The guard bit sits directly above each field.
        EXPECT_NE((Hand::HandPieceMask[hp] + Hand::HandPieceOne[hp]) & HandCompareMask, 0u);
        all |= Hand::HandPieceMask[hp];
    }
    // An exact match means the non-pawn mask covers every other field and no stray bit.
    EXPECT_EQ(all & ~Hand::HandPieceMask[HandPawn], HandNonPawnMask);
}

TEST(Hand, Superiority) {
    struct Case {
        Hand a, b;
        // The order is partial: equal hands set both flags, and hands that each lead in some kind
        // set neither.
        bool aOverB, bOverA;
    };
    const Hand gold = handOf({{HandGold, 1}});
    const Case cases[] = {
        {gold, Hand(), true, false},
        {gold, gold, true, true},
        {Hand(), Hand(), true, true},
        {handOf({{HandPawn, 3}}), handOf({{HandPawn, 2}}), true, false},
        // More of one kind, fewer of another: neither is superior.
        {handOf({{HandPawn, 5}}), handOf({{HandRook, 1}}), false, false},
        {handOf({{HandPawn, 18}, {HandRook, 1}}), handOf({{HandPawn, 1}, {HandRook, 2}}), false, false},
        {handOf({{HandBishop, 2}, {HandLance, 4}}), handOf({{HandBishop, 1}, {HandLance, 4}}), true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.isEqualOrSuperior(c.b), c.aOverB) << std::hex << c.a.value() << " vs " << c.b.value();
        EXPECT_EQ(c.b.isEqualOrSuperior(c.a), c.bOverA) << std::hex << c.b.value() << " vs " << c.a.value();
    }
}

TEST(Hand, KindOfPieceTypes) {
    // Promoted types map to their unpromoted kind, as a captured piece loses its promotion.
    EXPECT_EQ(pieceTypeToHandPiece(Horse), HandBishop);
    EXPECT_EQ(pieceTypeToHandPiece(PromotedPawn), HandPawn);
    EXPECT_EQ(pieceTypeToHandPiece(Gold), HandGold);
    EXPECT_EQ(PieceTypeToHandPieceTable[King], 7);
    for (int hp = 0; hp < HandPieceCount; ++hp)
        EXPECT_EQ(pieceTypeToHandPiece(handPieceToPieceType(static_cast<HandPiece>(hp))), hp);
}

TEST(PieceScore, Tables) {
    struct Row {
        PieceType pt;
        Score piece, capture;
    };
    // Capture is the piece's own value plus that of its unpromoted kind: a pawn gives 90 + 90 =
    // 180, a horse 945 + 855 = 1800.
    const Row rows[] = {{Pawn, 90, 180},   {Lance, 315, 630},        {Knight, 405, 810},        {Silver, 495, 990},
                        {Bishop, 855, 1710}, {Rook, 990, 1980},      {Gold, 540, 1080},         {King, 0, 0},
                        {PromotedPawn, 540, 630}, {PromotedLance, 540, 855}, {PromotedKnight, 540, 945},
                        {PromotedSilver, 540, 1035}, {Horse, 945, 1800}, {Dragon, 1395, 2385}};
    for (const auto& r : rows)
        for (Color c : {Black, White}) {
            EXPECT_EQ(PieceScore[makePiece(c, r.pt)], r.piece) << r.pt;
            EXPECT_EQ(CapturePieceScore[makePiece(c, r.pt)], r.capture) << r.pt;
        }
    // Each gain is promoted minus unpromoted value, such as 540 - 90 = 450 for the pawn.
    const Score promote[8] = {0, 450, 225, 135, 45, 90, 405, 0};
    for (int pt = 0; pt < 8; ++pt) EXPECT_EQ(PromotePieceScore[pt], promote[pt]);
    for (int unused : {15, 16, 31}) EXPECT_EQ(PieceScore[unused], 0);
}

}  // namespace
