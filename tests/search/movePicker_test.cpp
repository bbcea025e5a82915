#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "board/generateMoves.hpp"
#include "board/position.hpp"
#include "search/movePicker.hpp"
#include "search/searchRecords.hpp"
#include "search/thread.hpp"
#include "support/boardText.hpp"

namespace {

std::vector<ExtMove> scored(const std::vector<int32_t>& scores) {
    std::vector<ExtMove> list;
    for (size_t i = 0; i < scores.size(); ++i) list.push_back({Move(static_cast<uint32_t>(i + 1)), scores[i]});
    return list;
}

// Entry i of a list from scored() carries move word i + 1.
std::vector<int> order(const std::vector<ExtMove>& list) {
    std::vector<int> out;
    for (const ExtMove& e : list) out.push_back(static_cast<int>(e.move.value()) - 1);
    return out;
}

TEST(PickerSteps, SelectionTakesTheFirstHighestAndSwapsItToTheCursor) {
    std::vector<ExtMove> list = scored({5, 9, 5, 9, 5});
    std::vector<int> picked;
    for (ExtMove* c = list.data(); c < list.data() + list.size(); ++c)
        picked.push_back(static_cast<int>(pickBest(c, list.data() + list.size())->move.value()) - 1);
    EXPECT_EQ(picked, (std::vector<int>{1, 3, 2, 0, 4}));
}

TEST(PickerSteps, PartitionExchangesFromBothEnds) {
    std::vector<ExtMove> list = scored({0, 5, 0, 7, 0});
    ExtMove* mid = partitionPositive(list.data(), list.data() + list.size());
    EXPECT_EQ(mid - list.data(), 2);
    insertionSort(list.data(), mid);
    EXPECT_EQ(order(list), (std::vector<int>{3, 1, 2, 0, 4}));

    for (const std::vector<int32_t>& scores :
         {std::vector<int32_t>{}, {0, -1, 0}, {3, 1, 2}, {-4, 6}, {1, 0, 0, 2, 0, 3}}) {
        std::vector<ExtMove> l = scored(scores);
        ExtMove* m = partitionPositive(l.data(), l.data() + l.size());
        const auto positive = std::count_if(scores.begin(), scores.end(), [](int32_t s) { return s > 0; });
        EXPECT_EQ(m - l.data(), positive);
        for (const ExtMove& e : l) EXPECT_EQ(e.score > 0, &e < m);
    }
}

TEST(PickerSteps, InsertionSortIsDescendingAndStable) {
    std::vector<ExtMove> list = scored({2, -1, 7, 2, 7, 0, 2});
    insertionSort(list.data(), list.data() + list.size());
    EXPECT_EQ(order(list), (std::vector<int>{2, 4, 0, 3, 6, 5, 1}));
}

// ---- The picker on small positions ----

enum class Kind { Main, Quiescence, ProbCut };

struct HistoryEntry {
    std::string move;
    int32_t score;
};
// A reply-table entry of the record `back` plies before the node.
struct ReplyEntry {
    int back;
    std::string move;
    int32_t score;
};

struct PickerCase {
    const char* name;
    std::string sfen;
    Kind kind;
    Depth depth;
    std::string ttMove;
    std::vector<std::string> killers;  // quiet move words, up to two
    std::string counterMove;           // stored for the previous move onto 5a
    std::vector<HistoryEntry> history;
    std::vector<ReplyEntry> replies;
    std::string recaptureSquare;
    Score threshold;
    std::vector<std::string> expected;
};

// Killers and counter moves are quiet moves: their words carry no captured type.
Move quietWord(const Position& pos, const std::string& text) {
    const Move m = usiMove(pos, text);
    return m.isDrop() ? m : makeBoardMove(m.movedType(), m.from(), m.to(), NoType, m.isPromotion());
}

std::vector<std::string> texts(const std::vector<Move>& moves) {
    std::vector<std::string> out;
    for (Move m : moves) out.push_back(m.toUSI());
    return out;
}

class MovePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(static_cast<void*>(stack), 0, sizeof(stack));
        clearTables();
    }
    void TearDown() override { clearTables(); }
    static void clearTables() {
        Thread* t = Threads.main();
        std::memset(t->fromToHistory, 0, sizeof(t->fromToHistory));
        std::memset(static_cast<void*>(t->counterMoveTable), 0, sizeof(t->counterMoveTable));
    }

    // Every move until the first NoMove; the picker must stay exhausted.
    static std::vector<Move> drain(MovePicker& mp) {
        std::vector<Move> out;
        for (Move m; !(m = mp.nextMove()).isNone();) {
            out.push_back(m);
            if (out.size() > 1000) break;
        }
        for (int i = 0; i < 3; ++i) EXPECT_EQ(mp.nextMove(), NoMove);
        return out;
    }

    Search::Stack stack[8];
    Search::Stack* const ss = stack + 5;
    ReplyHistory replyTables[5] = {};
};

const std::string KingAndGold = sfenOf({{"5a", "k"}, {"5i", "K"}, {"6i", "G"}});
// Quiets in generation order: 5g5f 7g7f 1i1h 1i2h 1i2i.
const std::string FiveQuiets = sfenOf({{"5a", "k"}, {"1i", "K"}, {"5g", "P"}, {"7g", "P"}});

// The rook on 5g checks; the king steps aside or a gold or silver drops on 5h.
const std::string RookChecksFromTwoAway = sfenOf({{"9a", "k"}, {"5g", "r"}, {"5i", "K"}}, "b", "GS");
const std::vector<HistoryEntry> EvasionHistory = {{"G*5h", 70}, {"5i6i", 60}, {"S*5h", 50},
                                                  {"5i4h", 40}, {"5i4i", 30}, {"5i6h", 20}};

const PickerCase PickerCases[] = {
    {"TableMoveThatIsAKillerComesOnceFirst", KingAndGold, Kind::Main, 3, "5i4h", {"5i4h", "6i7i"}, "", {}, {}, "", 0,
     {"5i4h", "6i7i", "6i5h", "6i6h", "6i7h", "5i4i", "5i5h", "5i6h"}},
    {"TableMoveNotPseudoLegalNeverComes", KingAndGold, Kind::Main, 3, "4h4g", {}, "", {}, {}, "", 0,
     {"6i5h", "6i6h", "6i7h", "6i7i", "5i4h", "5i4i", "5i5h", "5i6h"}},
    {"TableDropNotInHandNeverComes", KingAndGold, Kind::Quiescence, 0, "G*5e", {}, "", {}, {}, "", 0, {}},
    {"CounterMoveAfterTheKillers", KingAndGold, Kind::Main, 3, "", {"6i7i"}, "5i5h", {}, {}, "", 0,
     {"6i7i", "5i5h", "6i5h", "6i6h", "6i7h", "5i4h", "5i4i", "5i6h"}},
    {"CounterMoveEqualToAKillerComesOnce", KingAndGold, Kind::Main, 3, "", {"6i7i", "5i4i"}, "6i7i", {}, {}, "", 0,
     {"6i7i", "5i4i", "6i5h", "6i6h", "6i7h", "5i4h", "5i5h", "5i6h"}},
    {"LosingCaptureComesAfterEveryQuiet",
     sfenOf({{"5a", "k"}, {"2b", "p"}, {"2c", "p"}, {"8h", "g"}, {"2h", "R"}, {"5i", "K"}}), Kind::Main, 3, "", {}, "",
     {}, {}, "", 0,
     {"2h8h", "2h1h", "2h2d", "2h2e", "2h2f", "2h2g", "2h2i", "2h3h", "2h4h", "2h5h", "2h6h", "2h7h", "5i4h", "5i4i",
      "5i5h", "5i6h", "5i6i", "2h2c+"}},
    {"KillerOntoAnOccupiedSquareIsNotOffered", sfenOf({{"5a", "k"}, {"6h", "p"}, {"5i", "K"}, {"6i", "G"}}),
     Kind::Main, 3, "", {"6i6h"}, "", {}, {}, "", 0,
     {"6i6h", "5i6h", "6i5h", "6i7h", "6i7i", "5i4h", "5i4i", "5i5h"}},
    // Board moves before drops among equal scores; the one pawn file left for drops is 9.
    {"EqualQuietsKeepGenerationOrder",
     sfenOf({{"5a", "k"}, {"1g", "P"}, {"2g", "P"}, {"3g", "P"}, {"4g", "P"}, {"5g", "P"}, {"6g", "P"}, {"7g", "P"},
             {"8g", "P"}, {"5i", "K"}},
            "b", "P"),
     Kind::Main, 3, "", {}, "", {{"6g6f", 3}, {"P*9e", 3}, {"5i4i", 1}}, {}, "", 0,
     {"6g6f", "P*9e", "5i4i", "1g1f", "2g2f", "3g3f", "4g4f", "5g5f", "7g7f", "8g8f", "5i4h", "5i5h", "5i6h", "5i6i",
      "P*9b", "P*9c", "P*9d", "P*9f", "P*9g", "P*9h", "P*9i"}},
    {"ShallowQuietsOrderOnlyThePositiveOnes", FiveQuiets, Kind::Main, 2, "", {}, "",
     {{"5g5f", 0}, {"7g7f", 5}, {"1i1h", -2}, {"1i2h", 7}, {"1i2i", 0}}, {}, "", 0,
     {"1i2h", "7g7f", "1i1h", "5g5f", "1i2i"}},
    {"DeepQuietsAreAllSorted", FiveQuiets, Kind::Main, 3, "", {}, "",
     {{"5g5f", 0}, {"7g7f", 5}, {"1i1h", -2}, {"1i2h", 7}, {"1i2i", 0}}, {}, "", 0,
     {"1i2h", "7g7f", "5g5f", "1i2i", "1i1h"}},
    // Reply tables 1, 2 and 4 count; the one 3 plies back does not.
    {"QuietsAddReplyTablesOneTwoAndFour", FiveQuiets, Kind::Main, 3, "", {}, "",
     {{"7g7f", 5}, {"1i1h", -2}, {"1i2h", 7}},
     {{1, "5g5f", 10}, {2, "1i1h", 4}, {4, "1i2i", 20}, {3, "7g7f", 1000}}, "", 0,
     {"1i2i", "5g5f", "1i2h", "7g7f", "1i1h"}},
    // Ties among captures fall as the exchanges of the selection leave them:
    // the non-promoting lance capture overtakes the promoting one.
    {"CapturesByVictimThenAttacker",
     sfenOf({{"5a", "k"}, {"9c", "p"}, {"5e", "r"}, {"8e", "g"}, {"1e", "R"}, {"5f", "P"}, {"8f", "S"}, {"9i", "L"},
             {"5i", "K"}}),
     Kind::Quiescence, 0, "", {}, "", {}, {}, "", 0, {"5f5e", "1e5e", "8f8e", "9i9c", "9i9c+"}},
    {"RecapturesOnlyFromDepthMinusFive",
     sfenOf({{"5a", "k"}, {"1c", "p"}, {"1d", "P"}, {"5e", "s"}, {"9e", "R"}, {"4f", "G"}, {"5f", "P"}, {"6g", "N"},
             {"5i", "K"}}),
     Kind::Quiescence, -5, "1d1c+", {}, "", {}, {}, "5e", 0, {"5f5e", "6g5e", "4f5e", "9e5e"}},
    {"CapturesWithTheTableMoveFirstAboveDepthMinusFive",
     sfenOf({{"5a", "k"}, {"1c", "p"}, {"1d", "P"}, {"5e", "s"}, {"9e", "R"}, {"4f", "G"}, {"5f", "P"}, {"6g", "N"},
             {"5i", "K"}}),
     Kind::Quiescence, -4, "1d1c+", {}, "", {}, {}, "5e", 0, {"1d1c+", "5f5e", "6g5e", "4f5e", "9e5e"}},
    // The silver wins the pawn and its place in hand: exchange value 180.
    {"ProbCutRefusesAnExchangeEqualToTheThreshold", sfenOf({{"5a", "k"}, {"5e", "p"}, {"5f", "S"}, {"5i", "K"}}),
     Kind::ProbCut, 0, "5f5e", {}, "", {}, {}, "", 180, {}},
    {"ProbCutReturnsAnExchangeAboveTheThreshold", sfenOf({{"5a", "k"}, {"5e", "p"}, {"5f", "S"}, {"5i", "K"}}),
     Kind::ProbCut, 0, "", {}, "", {}, {}, "", 179, {"5f5e"}},
    {"ProbCutTableMoveComesOnce", sfenOf({{"5a", "k"}, {"5e", "p"}, {"5f", "S"}, {"5i", "K"}}), Kind::ProbCut, 0,
     "5f5e", {}, "", {}, {}, "", 179, {"5f5e"}},
    {"ProbCutIgnoresAQuietTableMove", sfenOf({{"5a", "k"}, {"5e", "p"}, {"5f", "S"}, {"5i", "K"}}), Kind::ProbCut, 0,
     "5i4h", {}, "", {}, {}, "", -1000, {"5f5e"}},
    // In check the main picker gives evasions: captures first, then by history.
    {"EvasionsCapturesFirstThenHistory", sfenOf({{"5a", "k"}, {"4h", "s"}, {"5i", "K"}}), Kind::Main, 3, "", {}, "",
     {{"5i5h", 5}, {"5i6h", 9}, {"5i6i", 9}}, {}, "", 0, {"5i4h", "5i6h", "5i6i", "5i5h"}},
    {"EvasionTableMoveFirst", sfenOf({{"5a", "k"}, {"4h", "s"}, {"5i", "K"}}), Kind::Main, 3, "5i6i", {}, "",
     {{"5i5h", 5}, {"5i6h", 9}, {"5i6i", 9}}, {}, "", 0, {"5i6i", "5i4h", "5i6h", "5i5h"}},
    // Drops that interpose are ordered among the king steps by their own
    // from-to entries (origin 80 + dropped type).
    {"EvasionDropsByHistory", RookChecksFromTwoAway, Kind::Main, 3, "", {}, "", EvasionHistory, {}, "", 0,
     {"G*5h", "5i6i", "S*5h", "5i4h", "5i4i", "5i6h"}},
    // In check the quiescence picker gives evasions, table move first, at any depth.
    {"QuiescenceInCheckGivesEvasionsEvenAtDepthMinusFive", RookChecksFromTwoAway, Kind::Quiescence, -5, "5i4i", {},
     "", EvasionHistory, {}, "5g", 0, {"5i4i", "G*5h", "5i6i", "S*5h", "5i4h", "5i6h"}},
};

class PickerOrder : public MovePickerTest, public ::testing::WithParamInterface<PickerCase> {};

TEST_P(PickerOrder, MovesComeInSearchOrder) {
    const PickerCase& c = GetParam();
    Position pos;
    ASSERT_TRUE(pos.set(c.sfen, Threads.main()));
    Thread* thread = Threads.main();
    for (const HistoryEntry& h : c.history) {
        const Move m = usiMove(pos, h.move);
        thread->fromToHistory[pos.turn()][m.from()][m.to()] = h.score;
    }
    for (const ReplyEntry& r : c.replies) {
        const Move m = usiMove(pos, r.move);
        (ss - r.back)->replyHistory = &replyTables[r.back];
        replyTables[r.back][pos.movedPiece(m)][m.to()] = r.score;
    }
    for (size_t i = 0; i < c.killers.size(); ++i) ss->killers[i] = quietWord(pos, c.killers[i]);
    // The previous move lands on 5a, where White's king stands in every case.
    const Square prevSq = usiSquare("5a");
    (ss - 1)->currentMove = makeBoardMove(King, usiSquare("5b"), prevSq, NoType, false);
    if (!c.counterMove.empty()) thread->counterMoveTable[pos.piece(prevSq)][prevSq] = quietWord(pos, c.counterMove);
    const Move tt = c.ttMove.empty() ? NoMove : usiMove(pos, c.ttMove);

    std::vector<Move> got;
    if (c.kind == Kind::Main) {
        MovePicker mp(pos, tt, c.depth, ss);
        got = drain(mp);
    } else if (c.kind == Kind::Quiescence) {
        MovePicker mp(pos, tt, c.depth, c.recaptureSquare.empty() ? Square(0) : usiSquare(c.recaptureSquare));
        got = drain(mp);
    } else {
        MovePicker mp(pos, tt, c.threshold);
        got = drain(mp);
    }
    EXPECT_EQ(texts(got), c.expected);
    // Full words: a capture carries its captured type, a quiet move none.
    std::vector<Move> expectedWords;
    for (const std::string& t : c.expected) expectedWords.push_back(usiMove(pos, t));
    EXPECT_EQ(got, expectedWords);
}

INSTANTIATE_TEST_SUITE_P(Cases, PickerOrder, ::testing::ValuesIn(PickerCases),
                         [](const ::testing::TestParamInfo<PickerCase>& info) { return info.param.name; });

// The counter move is looked up at the destination field of the previous
// move as it stands: square 0 at the root (NoMove), square 1 after a null move.
TEST_F(MovePickerTest, CounterMoveOfTheRootAndOfANullMove) {
    Position pos;
    ASSERT_TRUE(pos.set(KingAndGold, Threads.main()));
    Thread* thread = Threads.main();
    for (const Move previous : {NoMove, NullMove}) {
        clearTables();
        const Square prevSq = previous == NoMove ? Square(0) : Square(1);
        ASSERT_EQ(pos.piece(prevSq), NoPiece);
        thread->counterMoveTable[NoPiece][prevSq] = quietWord(pos, "6i7h");
        (ss - 1)->currentMove = previous;
        MovePicker mp(pos, NoMove, 3, ss);
        EXPECT_EQ(mp.nextMove(), quietWord(pos, "6i7h")) << previous.value();
        const std::vector<Move> rest = drain(mp);
        EXPECT_EQ(std::count(rest.begin(), rest.end(), quietWord(pos, "6i7h")), 0);
        EXPECT_EQ(rest.size(), 7u);
    }
}

// Every kind in hand, dragon, horse, three silvers and three lances on the
// board, the rest in the opponent's hand: about as many captures, quiets and
// drops as one position can have.  Each comes exactly once.
TEST_F(MovePickerTest, CrowdedListFitsAndEveryMoveComesOnce) {
    Position pos;
    ASSERT_TRUE(pos.set(sfenOf({{"1a", "k"}, {"5e", "+R"}, {"5g", "+B"}, {"2c", "S"}, {"5c", "S"}, {"8c", "S"},
                                {"3i", "L"}, {"4i", "L"}, {"9i", "L"}, {"7h", "K"}, {"4d", "p"}, {"6c", "p"}},
                               "b", "RBGSNLPgggnnn15p"),
                        Threads.main()));
    ASSERT_FALSE(pos.inCheck());
    ExtMove lists[3][MoveListCapacity];
    const size_t expected = (generateMoves<CapturesAndPawnPromotions>(lists[0], pos) - lists[0]) +
                            (generateMoves<QuietsWithoutPawnPromotions>(lists[1], pos) - lists[1]) +
                            (generateMoves<Drops>(lists[2], pos) - lists[2]);
    EXPECT_GT(expected, 500u);
    MovePicker mp(pos, NoMove, 3, ss);
    const std::vector<Move> got = drain(mp);
    EXPECT_EQ(got.size(), expected);
    std::set<uint32_t> distinct;
    for (Move m : got) distinct.insert(m.value());
    EXPECT_EQ(distinct.size(), got.size());
}

}  // namespace
