#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/position.hpp"
#include "search/nyugyoku.hpp"
#include "support/boardText.hpp"

namespace {

// Black's king on 5b with ten pieces in the camp: rook and bishop (5 each)
// and eight small pieces (1 each), 18 points.
const std::vector<Placed> camp = {
    {"5b", "K"}, {"1c", "R"}, {"9c", "B"}, {"4a", "G"}, {"6a", "G"}, {"4c", "S"},
    {"6c", "S"}, {"2c", "+P"}, {"3c", "+P"}, {"7c", "+P"}, {"8c", "+P"}, {"5i", "k"},
};

bool declares(const std::vector<Placed>& pieces, const std::string& side, const std::string& hands) {
    Position pos;
    const std::string sfen = sfenOf(pieces, side, hands);
    EXPECT_TRUE(pos.set(sfen, nullptr)) << sfen;
    return nyugyoku(pos);
}

std::vector<Placed> with(std::vector<Placed> pieces, const Placed& extra) {
    pieces.push_back(extra);
    return pieces;
}

std::vector<Placed> without(std::vector<Placed> pieces, const std::string& square) {
    for (auto it = pieces.begin(); it != pieces.end(); ++it)
        if (it->square == square) {
            pieces.erase(it);
            break;
        }
    return pieces;
}

TEST(Nyugyoku, BlackNeedsTwentyEightWhiteTwentySeven) {
    EXPECT_TRUE(declares(camp, "b", "RB"));    // 18 + 10
    EXPECT_FALSE(declares(camp, "b", "B4P"));  // 18 + 9
    EXPECT_TRUE(declares(mirrored(camp), "w", "b4p"));
    EXPECT_FALSE(declares(mirrored(camp), "w", "b3p"));  // 26
    // The opponent's hand and the other side to move count nothing.
    EXPECT_FALSE(declares(camp, "b", "rb"));
    EXPECT_FALSE(declares(camp, "w", "RB"));
}

TEST(Nyugyoku, PromotedPiecesCountAsTheirKind) {
    // Dragon and horse count 5, the small promoted pieces 1.
    const std::vector<Placed> promoted = {
        {"5b", "K"},  {"1c", "+R"}, {"9c", "+B"}, {"4a", "+P"}, {"6a", "+P"}, {"4c", "+P"},
        {"6c", "+P"}, {"2c", "+P"}, {"3c", "+P"}, {"7c", "+P"}, {"8c", "+P"}, {"5i", "k"},
    };
    EXPECT_TRUE(declares(promoted, "b", "RB"));
    EXPECT_FALSE(declares(promoted, "b", "R4P"));
}

TEST(Nyugyoku, KingPiecesAndCheck) {
    // The king outside the camp.
    EXPECT_FALSE(declares(with(without(camp, "5b"), {"5d", "K"}), "b", "RB2G"));
    // Nine pieces besides the king in the camp (17 points) and 11 in hand: too few pieces.
    EXPECT_FALSE(declares(with(without(camp, "8c"), {"8d", "P"}), "b", "RBP"));
    // An eleventh piece in the camp makes up the point a weaker hand lacks.
    EXPECT_TRUE(declares(with(camp, {"5c", "+P"}), "b", "R4P"));
    // In check.
    EXPECT_FALSE(declares(with(camp, {"5a", "g"}), "b", "RB"));
}

}  // namespace
