/*
 * Checks the tests behind mate detection on small hand-placed boards: whether a pawn drop mates,
 * whether a king has a flight, whether another piece can capture on a square and whether a square
 * is defended. Piece lists become SFEN text and then a Position. One table of pawn drops runs
 * twice, as Black and half-turned as White, while the later tests pass the banned squares or
 * pinned pieces by hand, so each helper is judged apart from whatever computes them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/attacks.hpp"
#include "board/mateTests.hpp"
#include "board/position.hpp"
#include "support/boardText.hpp"
#include "support/positionFrom.hpp"

namespace {

Position positionOf(const std::vector<Placed>& pieces, const std::string& side = "b", const std::string& hands = "-") {
    return positionFrom(sfenOf(pieces, side, hands));
}

// Pawn drops in front of White's king, Black to move with a pawn in hand; the
// drop square is the one below the king.
struct DropCase {
    const char* what;
    std::vector<Placed> pieces;
    const char* dropSquare;
    bool mate;
};

// Many rows come in pairs where one piece flips the answer, which shows the rule that decided it.
// In the rook row, the knight on 5c covers 4a and 6a and the rook on 9b defends the pawn on 5b,
// but that pawn stops the rook's line, so the king leaves by 4b.
const std::vector<DropCase> dropCases = {
    {"boxed in the corner, pawn defended",
     {{"1a", "k"}, {"2c", "G"}, {"3c", "N"}, {"5i", "K"}}, "1b", true},
    {"the king takes the undefended pawn", {{"1a", "k"}, {"3c", "N"}, {"3a", "S"}, {"5i", "K"}}, "1b", false},
    {"the king flees to a free square", {{"1a", "k"}, {"2c", "G"}, {"5i", "K"}}, "1b", false},
    {"a free defender takes the pawn although every flight is covered",
     {{"1a", "k"}, {"2a", "g"}, {"2c", "G"}, {"5i", "K"}}, "1b", false},
    {"a defender pinned on a diagonal may not take",
     {{"1a", "k"}, {"2b", "g"}, {"4d", "B"}, {"1c", "G"}, {"3b", "S"}, {"5i", "K"}}, "1b", true},
    {"the same defender unpinned takes",
     {{"1a", "k"}, {"2b", "g"}, {"1c", "G"}, {"3b", "S"}, {"5i", "K"}}, "1b", false},
    {"a defender pinned on the rank may not take",
     {{"1a", "k"}, {"2a", "g"}, {"5a", "R"}, {"1c", "G"}, {"5i", "K"}}, "1b", true},
    {"a defender pinned on the file by a lance takes along the file",
     {{"1a", "k"}, {"1c", "g"}, {"1e", "L"}, {"2c", "G"}, {"3b", "S"}, {"5i", "K"}}, "1b", false},
    {"a defender pinned on the file by a rook takes along the file",
     {{"1a", "k"}, {"1c", "g"}, {"1g", "R"}, {"2c", "G"}, {"3b", "S"}, {"5i", "K"}}, "1b", false},
    {"the pawn blocks our rook's line to a flight",
     {{"5a", "k"}, {"9b", "R"}, {"5c", "N"}, {"5i", "K"}}, "5b", false},
    {"the king takes an undefended piece of ours",
     {{"1a", "k"}, {"2a", "S"}, {"2c", "G"}, {"5i", "K"}}, "1b", false},
    {"our piece next to the king is defended",
     {{"1a", "k"}, {"2a", "S"}, {"2c", "G"}, {"3c", "N"}, {"5i", "K"}}, "1b", true},
    {"mate in the middle of the board",
     {{"5e", "k"}, {"5g", "G"}, {"5c", "+B"}, {"3f", "S"}, {"7f", "S"}, {"5i", "K"}}, "5f", true},
    {"the same with one flight open",
     {{"5e", "k"}, {"5g", "G"}, {"5c", "+B"}, {"3f", "S"}, {"5i", "K"}}, "5f", false},
};

TEST(PawnDropMate, Table) {
    for (const DropCase& c : dropCases) {
        // The pawn stays in hand: the query has to judge 5b or 1b as if the pawn already stood
        // there.
        const Position pos = positionOf(c.pieces, "b", "P");
        EXPECT_EQ(pos.isPawnDropCheckMate(Black, usiSquare(c.dropSquare)), c.mate) << c.what;
    }
}

TEST(PawnDropMate, WhiteDropsMirrorBlack) {
    for (const DropCase& c : dropCases) {
        const Position pos = positionOf(mirrored(c.pieces), "w", "p");
        // Squares count nine to a file, so subtracting from the last index is a half turn: 1b is
        // 1, 80 - 1 = 79, which is 9h.
        const Square sq = SquareCount - 1 - usiSquare(c.dropSquare);
        EXPECT_EQ(pos.isPawnDropCheckMate(White, sq), c.mate) << c.what;
    }
}

TEST(MateTests, CanKingEscape) {
    // White's king on the edge, a Black gold dropped on 5b (not on the board).
    const Square t = usiSquare("5b");
    {
        const Position pos = positionOf({{"5a", "k"}, {"5i", "K"}}, "b", "G");
        // Nothing defends 5b here, yet the answer is still no: the checker's own square is not
        // counted as a flight, so taking the checker is a separate question.
        EXPECT_FALSE(canKingEscape(pos, White, t, GoldAttack[Black][t])) << "every flight banned or the checker";
        EXPECT_TRUE(canKingEscape(pos, White, t, SilverAttack[Black][t])) << "a silver leaves 4b and 6b";
    }
    {
        // Own pieces on every square but the checker's.
        const Position pos = positionOf({{"5a", "k"}, {"4a", "g"}, {"6a", "g"}, {"4b", "s"}, {"6b", "s"}, {"5i", "K"}});
        EXPECT_FALSE(canKingEscape(pos, White, t, Bitboard()));
        const Position open = positionOf({{"5a", "k"}, {"4a", "g"}, {"6a", "g"}, {"6b", "s"}, {"5i", "K"}});
        // Removing the silver frees 4b, and with an empty ban set and no Black attacker nearby
        // that one square is enough.
        EXPECT_TRUE(canKingEscape(open, White, t, Bitboard()));
    }
    {
        // A gold checks from 6b; the rook on 9b would cover 4b but the checker blocks its rank.
        const Square g = usiSquare("6b");
        const Position pos = positionOf({{"5a", "k"}, {"9b", "R"}, {"5c", "N"}, {"5i", "K"}}, "b", "G");
        // The knight covers 4a and 6a and the gold covers 5b. The gold is only in hand, so 4b
        // comes out free only if the square passed in is treated as occupied.
        EXPECT_TRUE(canKingEscape(pos, White, g, GoldAttack[Black][g]));
        // With a lance covering 4b as well, nothing is left.
        const Position covered = positionOf({{"5a", "k"}, {"9b", "R"}, {"5c", "N"}, {"4i", "L"}, {"5i", "K"}}, "b", "G");
        EXPECT_FALSE(canKingEscape(covered, White, g, GoldAttack[Black][g]));
    }
    {
        // White to move, in check from the rook on 5g: the square behind the king
        // is covered through the king's own square.
        const std::vector<Placed> box = {{"5c", "k"}, {"4b", "g"}, {"6b", "g"}, {"4c", "s"}, {"6c", "s"},
                                         {"4d", "g"}, {"6d", "g"}, {"5i", "K"}};
        std::vector<Placed> checked = box;
        checked.push_back({"5g", "R"});
        const Position pos = positionOf(checked, "w");
        // The free neighbours are 5b and 5d. The rook hits 5d directly, but reaches 5b only once
        // the king is lifted off 5c.
        EXPECT_FALSE(canKingEscape(pos, White, usiSquare("5g"), Bitboard()));
        std::vector<Placed> aside = box;
        aside.push_back({"9g", "R"});
        EXPECT_TRUE(canKingEscape(positionOf(aside, "w"), White, usiSquare("9g"), Bitboard()));
    }
}

TEST(MateTests, CanPieceCapture) {
    // White's gold on 5b is pinned on the file by the rook on 5e.
    const Position pos = positionOf({{"5a", "k"}, {"5b", "g"}, {"5e", "R"}, {"9i", "K"}}, "b", "GS");
    // The caller supplies the pinned set. With an empty one the same gold may take on 4c, although
    // the rook still stands behind it on the file.
    const Bitboard pinned = SetMaskBB[usiSquare("5b")];
    EXPECT_TRUE(canPieceCapture(pos, White, usiSquare("5c"), pinned)) << "along the pin line";
    EXPECT_FALSE(canPieceCapture(pos, White, usiSquare("4c"), pinned)) << "off the pin line";
    EXPECT_TRUE(canPieceCapture(pos, White, usiSquare("4c"), Bitboard())) << "not pinned";
    EXPECT_FALSE(canPieceCapture(pos, White, usiSquare("4a"), Bitboard())) << "only the king attacks 4a";
    EXPECT_FALSE(canPieceCapture(pos, White, usiSquare("7c"), Bitboard())) << "no attacker at all";
    // A long-range capturer counts too.
    const Position far = positionOf({{"5a", "k"}, {"1e", "b"}, {"9i", "K"}}, "b", "G");
    // The bishop reaches 4b through the empty squares 2d and 3c.
    EXPECT_TRUE(canPieceCapture(far, White, usiSquare("4b"), Bitboard()));
}

TEST(MateTests, UnDropCheckIsSupported) {
    const Position pos = positionOf({{"5a", "k"}, {"5c", "K"}, {"9b", "R"}, {"7b", "s"}, {"1a", "l"}}, "b", "G");
    EXPECT_TRUE(pos.unDropCheckIsSupported(Black, usiSquare("5b"))) << "the king";
    EXPECT_TRUE(pos.unDropCheckIsSupported(Black, usiSquare("4d"))) << "the king";
    // A line counts up to and including the first piece it meets, here White's silver. Beyond it,
    // 2b is no longer defended.
    EXPECT_TRUE(pos.unDropCheckIsSupported(Black, usiSquare("7b"))) << "the rook";
    EXPECT_FALSE(pos.unDropCheckIsSupported(Black, usiSquare("4a")));
    EXPECT_FALSE(pos.unDropCheckIsSupported(Black, usiSquare("2b"))) << "the rook's rank is blocked";
    EXPECT_TRUE(pos.unDropCheckIsSupported(White, usiSquare("1b"))) << "their lance";
}

}  // namespace
