#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/position.hpp"
#include "search/searchRecords.hpp"
#include "search/tt.hpp"
#include "usi/positionCommand.hpp"

namespace {

using Search::RootMove;

class PvTest : public ::testing::Test {
protected:
    void SetUp() override {
        TT.resize(1);
        TT.clear();
    }

    // Stores each move of the line in the entry of the position before it;
    // the position is back where it started afterwards.
    static void storeLine(Position& pos, const std::vector<Move>& line) {
        std::vector<StateInfo> states(line.size());
        for (size_t i = 0; i < line.size(); ++i) {
            store(pos, line[i]);
            pos.doMove(line[i], states[i]);
        }
        for (size_t i = line.size(); i-- > 0;) pos.undoMove(line[i]);
    }
    static void store(const Position& pos, Move m) {
        bool found;
        TT.probe(pos.getKey(), found)->save(pos.getKey(), 0, ExactBound, 5, m, 0);
    }
    // USI texts read one after another from pos.
    static std::vector<Move> moves(Position& pos, const std::vector<std::string>& texts) {
        std::vector<Move> line;
        std::vector<StateInfo> states(texts.size());
        for (const std::string& t : texts) {
            const Move m = usiToMove(pos, t);
            EXPECT_FALSE(m.isNone()) << t;
            pos.doMove(m, states[line.size()]);
            line.push_back(m);
        }
        for (size_t i = line.size(); i-- > 0;) pos.undoMove(line[i]);
        return line;
    }
    static std::vector<std::string> texts(const std::vector<Move>& pv) {
        std::vector<std::string> out;
        for (Move m : pv) out.push_back(m.toUSI());
        return out;
    }

    Position startPosition() {
        Position pos;
        EXPECT_TRUE(pos.set(DefaultStartPositionSFEN, nullptr));
        return pos;
    }
};

TEST_F(PvTest, FollowsTheStoredLineUntilTheTableMisses) {
    Position pos = startPosition();
    const std::vector<std::string> line = {"7g7f", "3c3d", "8h2b+", "3a2b", "B*4e", "2b3c", "4e3d"};
    const std::vector<Move> ms = moves(pos, line);
    storeLine(pos, ms);

    const Key before = pos.getKey();
    RootMove rm(ms[0]);
    rm.pv.push_back(ms[3]);  // an old PV is replaced
    rm.extractPVFromTT(pos);
    EXPECT_EQ(texts(rm.pv), line);
    EXPECT_EQ(rm.pv, ms);  // whole words: captured and moved types completed
    EXPECT_EQ(pos.getKey(), before);
}

// An entry whose move does not fit the position ends the PV before it.
TEST_F(PvTest, StopsAtAMoveThatIsNotLegalThere) {
    struct Case { const char* what; std::string sfen; std::vector<std::string> line; Move bad; };
    const Case cases[] = {
        {"no piece on the origin", DefaultStartPositionSFEN, {"7g7f", "3c3d"}, makeBoardMove(Pawn, 58, 57, NoType, false)},
        {"a drop without the piece in hand", DefaultStartPositionSFEN, {"7g7f", "3c3d"}, makeDropMove(Gold, 40)},
        {"a pinned piece leaving the line", "4k4/9/4r4/9/9/9/8P/4G4/4K4 b - 1", {"1g1f", "5c5d"},
         makeBoardMove(Gold, 43, 34, NoType, false)},
        {"destination off the board", DefaultStartPositionSFEN, {"7g7f", "3c3d"}, Move(100 | (60 << 7))},
        {"a promoted-pawn drop with a pawn in hand", "4k4/9/9/9/9/9/9/9/4K4 b P 1", {"5i4i", "5a4a"},
         Move(40 | ((80 + 9) << 7))},
    };
    for (const Case& c : cases) {
        TT.clear();
        Position pos;
        ASSERT_TRUE(pos.set(c.sfen, nullptr)) << c.what;
        const std::vector<Move> ms = moves(pos, c.line);
        StateInfo st[2];
        pos.doMove(ms[0], st[0]);
        store(pos, ms[1]);
        pos.doMove(ms[1], st[1]);
        store(pos, c.bad);
        pos.undoMove(ms[1]);
        pos.undoMove(ms[0]);
        RootMove rm(ms[0]);
        rm.extractPVFromTT(pos);
        EXPECT_EQ(rm.pv, ms) << c.what;
    }
}

// Rooks shuttling back and forth: the PV runs into a position it has seen and
// stops there, but only once it holds six moves.
TEST_F(PvTest, StopsAtARepetitionOnceSixMovesLong) {
    Position pos = startPosition();
    const std::vector<Move> cycle = moves(pos, {"2h3h", "8b7b", "3h2h", "7b8b"});
    storeLine(pos, cycle);
    RootMove rm(cycle[0]);
    rm.extractPVFromTT(pos);
    EXPECT_EQ(texts(rm.pv), (std::vector<std::string>{"2h3h", "8b7b", "3h2h", "7b8b", "2h3h", "8b7b"}));
    EXPECT_EQ(pos.getKey(), startPosition().getKey());
}

// Two kings circling rings of twelve squares: the line repeats only after 24
// plies, beyond the 20-ply look-back, so the PV stops at its limit of 128.
TEST_F(PvTest, NeverLongerThan128Moves) {
    auto ring = [](int rank0) {
        std::vector<Square> r;
        for (int f = 5; f <= 8; ++f) r.push_back(f * 9 + rank0);
        for (int k = rank0 + 1; k <= rank0 + 3; ++k) r.push_back(8 * 9 + k);
        for (int f = 7; f >= 5; --f) r.push_back(f * 9 + rank0 + 3);
        for (int k = rank0 + 2; k >= rank0 + 1; --k) r.push_back(5 * 9 + k);
        return r;
    };
    const std::vector<Square> black = ring(5), white = ring(0);  // ranks f-i and a-d of files 6-9
    ASSERT_EQ(black.size(), 12u);
    // Black's king on 6f, White's on 6a.
    Position pos;
    ASSERT_TRUE(pos.set("3k5/9/9/9/9/3K5/9/9/9 b - 1", nullptr));
    std::vector<Move> line;
    for (int i = 0; i < 12; ++i) {
        line.push_back(makeBoardMove(King, black[i], black[(i + 1) % 12], NoType, false));
        line.push_back(makeBoardMove(King, white[i], white[(i + 1) % 12], NoType, false));
    }
    storeLine(pos, line);
    RootMove rm(line[0]);
    rm.extractPVFromTT(pos);
    ASSERT_EQ(rm.pv.size(), 128u);
    for (size_t i = 0; i < rm.pv.size(); ++i) EXPECT_EQ(rm.pv[i], line[i % 24]) << i;
}

TEST_F(PvTest, PonderMoveComesFromTheTableForBoardMovesAndDrops) {
    struct Case { std::string sfen; std::string best; std::string reply; };
    const Case cases[] = {
        {DefaultStartPositionSFEN, "7g7f", "3c3d"},
        {"4k4/9/9/9/9/9/9/9/4K4 b g 1", "5i4i", "G*5e"},
    };
    for (const Case& c : cases) {
        TT.clear();
        Position pos;
        ASSERT_TRUE(pos.set(c.sfen, nullptr));
        const std::vector<Move> ms = moves(pos, {c.best, c.reply});
        const Key before = pos.getKey();
        RootMove rm(ms[0]);
        EXPECT_FALSE(rm.extract_ponder_from_tt(pos)) << "nothing stored";
        EXPECT_EQ(rm.pv.size(), 1u);
        // A reply that is not legal after the best move is not taken.
        StateInfo st;
        pos.doMove(ms[0], st);
        store(pos, makeBoardMove(Pawn, 58, 57, NoType, false));
        pos.undoMove(ms[0]);
        EXPECT_FALSE(rm.extract_ponder_from_tt(pos)) << c.reply;
        pos.doMove(ms[0], st);
        store(pos, ms[1]);
        pos.undoMove(ms[0]);
        EXPECT_TRUE(rm.extract_ponder_from_tt(pos)) << c.reply;
        EXPECT_EQ(rm.pv, ms);
        EXPECT_EQ(pos.getKey(), before);
    }
    Position pos = startPosition();
    RootMove none(NoMove);
    EXPECT_FALSE(none.extract_ponder_from_tt(pos));
}

}  // namespace
