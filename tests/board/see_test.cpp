/*
 * Checks the value of a capture sequence on one square, as returned by see and by its shortcut
 * seeSign. Each case is a small piece list turned into SFEN text, set on a new position and asked
 * about one USI move. The table is run twice, as written and with colours exchanged, so a rule
 * that holds for one side alone makes the second run fail. The shortcut has its own table, since
 * it may answer without working out the exchange.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/position.hpp"
#include "support/boardText.hpp"

namespace {

// The score is seen from the side that moves. A captured piece counts twice, because one side
// loses it and the other gains it in hand: a gold is 1080 and a rook 1980. A rook that takes a
// gold and is retaken scores 1080 - 1980 = -900. A promotion adds the difference in value, for a
// pawn 540 - 90 = 450.
struct SeeCase {
    const char* what;
    std::vector<Placed> pieces;
    const char* side;
    const char* hands;
    const char* move;
    Score expected;
};

// Kings stay in the corners, away from every exchange.
const std::vector<SeeCase> seeCases = {
    {"quiet move, square not attacked", {{"9i", "K"}, {"1a", "k"}, {"2h", "R"}}, "b", "-", "2h2d", 0},
    {"drop, square not attacked", {{"9i", "K"}, {"1a", "k"}}, "b", "G", "G*5e", 0},
    {"undefended capture", {{"9i", "K"}, {"1a", "k"}, {"2h", "R"}, {"2d", "g"}}, "b", "-", "2h2d", 1080},
    {"undefended capture with promotion", {{"9i", "K"}, {"1a", "k"}, {"8h", "B"}, {"3c", "s"}}, "b", "-",
     "8h3c+", 990 + 90},
    {"quiet pawn promotion", {{"9i", "K"}, {"1a", "k"}, {"3d", "P"}}, "b", "-", "3d3c+", 450},
    {"pawn takes a rook defended by a pawn", {{"9i", "K"}, {"1a", "k"}, {"5f", "P"}, {"5e", "r"}, {"5d", "p"}},
     "b", "-", "5f5e", 1800},
    {"gold dropped where a pawn takes it", {{"9i", "K"}, {"1a", "k"}, {"5d", "p"}}, "b", "G", "G*5e", -1080},
    {"rook takes a gold the king defends, lance behind: no king recapture",
     {{"9i", "K"}, {"4b", "k"}, {"5c", "g"}, {"9c", "R"}, {"5e", "L"}}, "b", "-", "9c5c", 1080},
    {"rook takes a gold the king defends, nothing behind", {{"9i", "K"}, {"4b", "k"}, {"5c", "g"}, {"9c", "R"}},
     "b", "-", "9c5c", 1080 - 1980},
    {"pawn recapturing in its zone counts promoted",
     {{"9i", "K"}, {"1a", "k"}, {"5f", "p"}, {"4h", "S"}}, "b", "G", "G*5g", -450},
    {"silver recapturing out of its zone counts promoted",
     {{"9i", "K"}, {"1a", "k"}, {"5d", "P"}, {"6c", "g"}, {"4c", "S"}, {"5c", "p"}}, "w", "-", "6c5d", 135},
    {"bishop recapturing into its zone counts promoted",
     {{"9i", "K"}, {"1a", "k"}, {"5c", "P"}, {"5a", "r"}, {"7e", "B"}, {"6b", "s"}}, "w", "-", "5a5c", 0},
    {"two rooks stacked behind the capturing pawn both join",
     {{"9i", "K"}, {"1a", "k"}, {"5d", "g"}, {"5e", "P"}, {"5f", "R"}, {"5g", "R"}, {"5c", "s"}, {"4c", "g"}},
     "b", "-", "5e5d", 990},
    {"their pawn uncovers our rook behind it",
     {{"9i", "K"}, {"1a", "k"}, {"5d", "p"}, {"5b", "R"}}, "b", "G", "G*5e", -900},
    {"our rook uncovers their lance in front of it",
     {{"9i", "K"}, {"1a", "k"}, {"5e", "g"}, {"5f", "P"}, {"4d", "s"}, {"5b", "R"}, {"5a", "l"}}, "b", "-",
     "5f5e", 900},
    {"our silver uncovers our bishop behind it",
     {{"9i", "K"}, {"1a", "k"}, {"5e", "g"}, {"5f", "P"}, {"5d", "p"}, {"4f", "S"}, {"3g", "B"}, {"6d", "s"}},
     "b", "-", "5f5e", 1080},
};

TEST(StaticExchange, Table) {
    for (const SeeCase& c : seeCases) {
        Position pos;
        const std::string sfen = sfenOf(c.pieces, c.side, c.hands);
        ASSERT_TRUE(pos.set(sfen, nullptr)) << c.what;
        const Move m = usiMove(pos, c.move);
        EXPECT_EQ(pos.see(m), c.expected) << c.what << "  " << sfen << "  " << c.move;
    }
}

// The same exchanges with colours exchanged give the same values.
TEST(StaticExchange, ColourMirror) {
    // Turning the board and exchanging the colours must leave the score unchanged, because it
    // belongs to the mover and not to Black.
    for (const SeeCase& c : seeCases) {
        Position pos;
        const std::string side = std::string(c.side) == "b" ? "w" : "b";
        const std::string sfen = sfenOf(mirrored(c.pieces), side, swappedCase(c.hands));
        ASSERT_TRUE(pos.set(sfen, nullptr)) << c.what;
        std::string move = c.move;
        // Rewrites the two characters of a square in place, so a promotion sign at the end
        // survives. For 2h2d, 2h is 16 and becomes 80 - 16 = 64, which is 8b; 2d becomes 8f, so
        // the move reads 8b8f.
        auto flip = [&move](size_t i) {
            const Square sq = SquareCount - 1 - usiSquare(move.substr(i, 2));
            move.replace(i, 2, squareToStringUSI(sq));
        };
        // A drop has a piece letter and a star where other moves have their origin, so just its
        // target is turned. The letter stays upper case for White too.
        if (move[1] != '*') flip(0);
        flip(2);
        EXPECT_EQ(pos.see(usiMove(pos, move)), c.expected) << c.what << "  " << sfen << "  " << move;
    }
}

// When the moving piece is worth no more than the captured one, the move cannot lose material and
// seeSign returns 15000 at once. This is a marker and not a value: the first row would really come
// to 180 - 180 = 0. In the other cases the result equals the full exchange.
TEST(StaticExchange, SeeSignShortcut) {
    struct Case {
        std::vector<Placed> pieces;
        const char* move;
        Score expected;
    };
    const Case cases[] = {
        // Pawn takes a pawn defended twice: answered at once.
        {{{"9i", "K"}, {"1a", "k"}, {"5f", "P"}, {"5e", "p"}, {"5d", "s"}, {"4d", "g"}}, "5f5e", 15000},
        // Silver takes a defended gold: the gold is worth more.
        {{{"9i", "K"}, {"1a", "k"}, {"5f", "S"}, {"5e", "g"}, {"5d", "p"}}, "5f5e", 15000},
        // King takes a pawn: the king is worth nothing to capture.
        {{{"5f", "K"}, {"1a", "k"}, {"5e", "p"}}, "5f5e", 15000},
        // Rook takes a pawn a pawn defends: the full exchange.
        {{{"9i", "K"}, {"1a", "k"}, {"5g", "R"}, {"5e", "p"}, {"5d", "p"}}, "5g5e", -1800},
        // A drop never takes the shortcut.
        {{{"9i", "K"}, {"1a", "k"}, {"5d", "p"}}, "G*5e", -1080},
    };
    for (const Case& c : cases) {
        Position pos;
        // All cases share one gold in Black's hand, which the drop needs. It has no effect on the
        // board moves, as the exchange is fought with pieces on the board.
        const std::string sfen = sfenOf(c.pieces, "b", "G");
        ASSERT_TRUE(pos.set(sfen, nullptr)) << sfen;
        EXPECT_EQ(pos.seeSign(usiMove(pos, c.move)), c.expected) << sfen << "  " << c.move;
    }
}

}  // namespace
