/*
 * Checks what a position holds once it is set from SFEN text: side, ply, hands, keys, material,
 * checkers and the evaluation list. Stored values are compared with fixed numbers or with
 * functions that compute the same value afresh. Tests of refused and accepted text call set
 * directly, because they need its return value and what it prints. Squares run down each file
 * starting from 1a, so a square is 9 * (file - 1) + (rank - 1): 5a is 36, 5e is 40 and 5i is 44.
 * The list tests rely on hand pieces taking the first slots and board pieces the following ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "board/mt64bit.hpp"
#include "board/position.hpp"
#include "support/boardText.hpp"
#include "support/capture.hpp"
#include "support/positionFrom.hpp"

namespace {

TEST(Position, StartPosition) {
    const Position pos = positionFrom(DefaultStartPositionSFEN);
    // A literal key catches a change in the random numbers or in the order they are drawn. The sum
    // checked at the end of the test would not, since both of its sides would change together.
    EXPECT_EQ(pos.getKey(), 16732684942872435170ULL);
    EXPECT_EQ(pos.occupiedBB().popCount(), 40);
    EXPECT_EQ(pos.handOf(Black).value(), 0u);
    EXPECT_EQ(pos.handOf(White).value(), 0u);
    EXPECT_EQ(pos.turn(), Black);
    EXPECT_EQ(pos.gamePly(), 0);
    EXPECT_EQ(pos.kingSquareOf(Black), 44);
    EXPECT_EQ(pos.kingSquareOf(White), 36);
    EXPECT_EQ(pos.material(), 0);
    EXPECT_EQ(pos.computeMaterial(), 0);
    EXPECT_FALSE(pos.inCheck());
    EXPECT_EQ(pos.state()->previous, nullptr);
    EXPECT_EQ(pos.state()->pliesSinceNull, 0);
    // The full key is the plain sum of a board part and a hand part, so either part can be
    // replaced without touching the other.
    EXPECT_EQ(pos.getKey(), pos.computeBoardKey() + pos.computeHandKey());
}

// The low bit of a piece's number is cleared because the key keeps the side to move there: White
// to move adds 1. If a piece number were odd, adding it would flip that bit and mix up the two
// sides.
TEST(Position, ZobristKeysComeFromTheFixedSeed) {
    MT64bit fresh(5489);
    EXPECT_EQ(fresh.random(), 14514284786278117030ULL);
    // The entry for no piece on square 0 takes the first number drawn, so the table is filled
    // starting from this entry.
    EXPECT_EQ(Position::zobrist(NoType, 0, Black), 14514284786278117030ULL & ~1ULL);
    for (int pt = 0; pt < PieceTypeCount; ++pt)
        for (Square sq = 0; sq < SquareCount; ++sq)
            for (Color c : {Black, White}) EXPECT_EQ(Position::zobrist(static_cast<PieceType>(pt), sq, c) & 1, 0u);
}

// The ply counts from zero and is 2 * (number - 1), plus 1 when White is to move. Move 5 with
// Black to move gives 8, and move 2 with White to move gives 3. Numbers below 1 count as 1, which
// is why 0 and -7 both give ply 0, and huge numbers are cut to 1000000. The ply has no influence
// on the key.
TEST(Position, SideAndMoveNumber) {
    struct Case {
        std::string sfen;
        Color side;
        int ply;
        Key keyOffset;  // from the start position's key
    };
    const std::string board = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL";
    const Case cases[] = {
        {board + " w - 1", White, 1, 1},
        {board + " w - 2", White, 3, 1},
        {board + " b - 0", Black, 0, 0},
        {board + " b - 5", Black, 8, 0},
        {board, Black, 0, 0},  // board only: Black to move, empty hands
        {board + " b - -7", Black, 0, 0},
        {board + " b - 99999999999999999999999", Black, 2 * 1000000 - 2, 0},  // clamped, no overflow
        {board + " w - 99999999999999999999999", White, 2 * 1000000 - 1, 1},
        {board + " w - 1 x", White, 1, 1},  // text after the move number is not read
    };
    for (const auto& c : cases) {
        const Position pos = positionFrom(c.sfen);
        EXPECT_EQ(pos.turn(), c.side) << c.sfen;
        EXPECT_EQ(pos.gamePly(), c.ply) << c.sfen;
        EXPECT_EQ(pos.getKey(), 16732684942872435170ULL + c.keyOffset) << c.sfen;
    }
}

TEST(Position, HandsAndPromotedPieces) {
    // Pieces are taken off the board so that the hands can hold them without going over the full
    // set: with the 18 pawns gone, a hand of 18p is still legal.
    const std::string noPawns = "lnsgkgsnl/1r5b1/9/9/9/9/9/1B5R1/LNSGKGSNL";
    const std::string noBishops = "lnsgkg1nl/9/9/9/9/9/9/9/LNSGKG1NL";  // nor rooks, nor pawns
    struct Case {
        std::string board, hands;
        std::vector<std::pair<HandPiece, uint32_t>> black, white;
    };
    const Case cases[] = {
        {noPawns, "2P", {{HandPawn, 2}}, {}},
        {noBishops, "S2b3p", {{HandSilver, 1}}, {{HandBishop, 2}, {HandPawn, 3}}},
        {noPawns, "P2", {{HandPawn, 1}}, {}},  // a trailing count has no effect
        {noPawns, "-", {}, {}},
        {noPawns, "18p", {}, {{HandPawn, 18}}},
        {noPawns, "2P3P", {{HandPawn, 5}}, {}},  // repeated letters add up
        {noBishops, "RBrb", {{HandRook, 1}, {HandBishop, 1}}, {{HandRook, 1}, {HandBishop, 1}}},
    };
    for (const auto& c : cases) {
        const Position pos = positionFrom(c.board + " b " + c.hands + " 1");
        // The expected hands are built from empty ones with set, independently of the text reader,
        // so a wrong letter or count in the reader cannot hide in both sides of the comparison.
        Hand black, white;
        for (auto [hp, n] : c.black) black.set(hp, n);
        for (auto [hp, n] : c.white) white.set(hp, n);
        EXPECT_EQ(pos.handOf(Black), black) << c.hands;
        EXPECT_EQ(pos.handOf(White), white) << c.hands;
        // The state record stores the hand of the side to move, which is Black in all these cases.
        // The position with White to move further down covers the other side.
        EXPECT_EQ(pos.state()->hand, pos.handOf(Black));
        EXPECT_EQ(pos.getKey(), pos.computeBoardKey() + pos.computeHandKey());
        EXPECT_EQ(pos.material(), pos.computeMaterial());
    }
    const Position pro = positionFrom("4k4/9/9/9/4+P4/9/9/9/4K4 b - 1");
    // The promoted pawn keeps its own piece code but is also counted in the gold bitboard, because
    // it moves like a gold.
    EXPECT_EQ(pro.piece(40), BlackProPawn);
    EXPECT_TRUE(pro.goldsBB().isSet(40));
    EXPECT_EQ(pro.material(), 540);
    const Position white = positionFrom("4k4/9/9/9/9/9/9/9/4K4 w 2P 3");
    EXPECT_EQ(white.state()->hand, white.handOf(White));
    // Material is counted from Black's side whoever is to move: two black pawns in hand give 2 *
    // 90 = 180 here although it is White's turn.
    EXPECT_EQ(white.material(), 180);
}

// Everything a refused text could have disturbed, compared field by field.
struct Snapshot {
    // Both records are compared by address, not by content. A refused set that switched to another
    // record with equal values would therefore still be noticed.
    const StateInfo* state;
    const StateInfo* previous;
    Key key;
    int ply;
    int32_t material;
    Bitboard checkers;
    // The printed text stands in for the board, both hands and the side to move, so these need no
    // fields of their own.
    std::string printed;
    std::vector<int32_t> evalList;

    explicit Snapshot(const Position& pos)
        : state(pos.state()), previous(pos.state()->previous), key(pos.getKey()), ply(pos.gamePly()),
          material(pos.material()), checkers(pos.checkersBB()), printed(captureStdout([&] { pos.print(); })) {
        // The three arrays are joined at full length, unused slots included, and are not sorted. A
        // list with the same pieces in other slots therefore counts as changed.
        const EvalList& l = pos.getEvalList();
        evalList.insert(evalList.end(), l.blackView, l.blackView + NonKingPieceCount);
        evalList.insert(evalList.end(), l.whiteView, l.whiteView + NonKingPieceCount);
        evalList.insert(evalList.end(), l.squareHandOfSlot, l.squareHandOfSlot + NonKingPieceCount);
    }
    bool operator==(const Snapshot& o) const {
        return state == o.state && previous == o.previous && key == o.key && ply == o.ply && material == o.material &&
               checkers == o.checkers && printed == o.printed && evalList == o.evalList;
    }
};

// Every refused text leaves the previous position exactly as it was, even
// one that has moved on from its own record into a caller's.
TEST(Position, RefusedTextKeepsThePreviousPosition) {
    // A complete start board, to which many rows append a faulty tail. Since all 18 pawns, both
    // bishops and all four golds are already on it, one more of them in hand is enough for a
    // refusal.
    const std::string start = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL";
    const struct {
        std::string sfen;
        const char* why;
    } refused[] = {
        {"", "empty text"},
        {"9/9/9/9/9/9/9/9/9 b - 1", "empty board: no kings"},
        {start + "/9 b - 1", "a tenth rank"},
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1 b - 1", "eight ranks"},
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNLP b - 1", "ten squares in a rank"},
        {"lnsgkgsnl/1r5b1/ppppppppp/9/55/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", "ten empty squares in a rank"},
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R/LNSGKGSNL b - 1", "eight squares in a rank"},
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPxPP/1B5R1/LNSGKGSNL b - 1", "unknown letter"},
        {"lnsg+kgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", "promoted king"},
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNS+GKGSNL b - 1", "promoted gold"},
        {"lnsgkgsnl/1r5b1/ppppppppp/9/+9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", "+ before a digit"},
        {"lnsgkgsnl/1r5b1/ppppppppp/9/4++P4/9/PPPPPPPP1/1B5R1/LNSGKGSNL b - 1", "doubled +"},
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSN+ b - 1", "dangling +"},
        {start + " x - 1", "side letter"},
        {start + " bw - 1", "side letters"},
        {start + " B - 1", "upper-case side letter"},
        {start + "  b - 1", "empty side field"},
        {start + " b  1", "empty hand field"},
        {start + " b K 1", "black king in hand"},
        {"lnsgkgsnl/1r5b1/9/9/9/9/9/1B5R1/LNSGKGSNL b k 1", "white king in hand"},
        {start + " b P 1", "a 19th pawn: board and hand"},
        {"lnsgkgsnl/1r5b1/ppppppppp/9/4+p4/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", "a 19th pawn, promoted, on the board"},
        {"+b3k4/9/9/9/9/9/9/9/B3K3B b - 1", "three bishops on the board, one promoted"},
        {"4k4/9/9/9/9/9/9/9/4K4 b 40p 1", "a count past the field"},
        {"4k4/9/9/9/9/9/9/9/4K4 b 10P10p 1", "20 pawns in the two hands"},
        {start + " b x 1", "hand letter"},
        {start + " b b 1", "a third bishop"},
        {start + " b G 1", "a fifth gold"},
        {"4k4/9/9/9/9/9/9/9/4K4 b 3r 1", "three rooks"},
        {start + " b +P 1", "+ in the hand field"},
        {"4k4/9/9/9/9/9/9/9/4K4 b -P 1", "- mixed with pieces"},
        {"4k4/9/9/9/9/9/9/9/4K3K b - 1", "two black kings"},
        {"4k3k/9/9/9/9/9/9/9/4K4 b - 1", "two white kings"},
        {"4k4/9/9/9/9/9/9/9/9 b - 1", "no black king"},
        {"9/9/9/9/9/9/9/9/4K4 b - 1", "no white king"},
        {"P3k4/9/9/9/9/9/9/9/4K4 b - 1", "black pawn on its last rank"},
        {"L3k4/9/9/9/9/9/9/9/4K4 b - 1", "black lance on its last rank"},
        {"N3k4/9/9/9/9/9/9/9/4K4 b - 1", "black knight on its last rank"},
        {"4k4/N8/9/9/9/9/9/9/4K4 b - 1", "black knight on its last but one rank"},
        {"4k4/9/9/9/9/9/9/8n/4K4 b - 1", "white knight on its last but one rank"},
        {"4k4/9/9/9/9/9/9/9/p3K4 b - 1", "white pawn on its last rank"},
        {"4k4/9/9/9/9/9/9/9/l3K4 b - 1", "white lance on its last rank"},
        {"4k4/4R4/9/9/9/9/9/9/4K4 b - 1", "white, not to move, in check"},
        {"4k4/9/9/9/9/9/9/4g4/4K4 w - 1", "black, not to move, in check"},
        {"9/9/9/9/4k4/4K4/9/9/9 b - 1", "kings side by side"},
    };
    // A position played on by one move, so its current record is the caller's.
    Position pos = positionFrom("4k4/9/9/9/9/9/9/9/4K4 b 2Ps 5");
    // The position keeps pointing at this record after the move, so it has to stay alive as long
    // as the position is used.
    StateInfo st;
    pos.doMove(usiMove(pos, "P*5e"), st);
    const Snapshot before(pos);
    // Makes sure the test really starts from a record owned by the caller. Otherwise the pointer
    // comparison in the loop would not cover that case.
    ASSERT_EQ(before.state, &st);
    // One position goes through all the rows and is compared with the same early snapshot each
    // time, so damage done by one row cannot be taken for the normal state in the next.
    for (const auto& r : refused) {
        bool ok = true;
        const std::string out = captureStdout([&] { ok = pos.set(r.sfen, nullptr); });
        EXPECT_FALSE(ok) << r.why;
        // A refusal prints exactly one line holding the whole text as given, even when the fault
        // lies in a single field.
        EXPECT_EQ(out, "incorrect SFEN string : " + r.sfen + "\n") << r.why;
        EXPECT_TRUE(Snapshot(pos) == before) << r.why;
    }
}

// The cases next to the refused ones that must still be accepted.
TEST(Position, AcceptedNextToTheRefusalRules) {
    for (const char* sfen : {
             "+P3k4/9/9/9/9/9/9/9/4K4 b - 1",       // a promoted pawn on the last rank
             "4k4/9/N8/9/9/9/9/9/4K4 b - 1",         // a knight two ranks from the edge
             "4k4/9/9/9/9/9/9/9/4K3+l w - 1",        // a promoted white lance on rank 9
             "4k4/9/9/9/9/9/9/4r4/4K4 b - 1",        // the side to move in check
             "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPP1/1B5R1/LNSGKGSNL b P 1",  // exactly 18 pawns
             "8k/9/9/9/9/9/9/9/K8 b 9P9p 1",         // 18 pawns, all in hand
         }) {
        std::string out;
        bool ok = false;
        // Each text is set on a new position, so nothing left from an earlier row can help it to
        // be accepted. Accepted text prints nothing.
        out = captureStdout([&] {
            Position pos;
            ok = pos.set(sfen, nullptr);
        });
        EXPECT_TRUE(ok) << sfen;
        EXPECT_EQ(out, "") << sfen;
    }
}

// The board print with promoted pieces, both hands and White to move: one hand
// line per kind held, in hand order, Black's first.
TEST(Position, PrintWritesBoardHandsSideAndKey) {
    const Position pos = positionFrom("4k4/9/4+P4/9/9/9/2+r6/9/4K4 w 2PSb2g 5");
    // A hand line repeats its piece code once per piece, so two pawns give 00FU00FU. Golds come
    // before the bishop although the text says b2g, because the order is that of the hand and not
    // of the input. The single minus line means White is to move, and files run from 9 down to 1
    // as on a diagram.
    const std::string expected =
        "'  9  8  7  6  5  4  3  2  1\n"
        "P1 *  *  *  * -OU *  *  *  * \n"
        "P2 *  *  *  *  *  *  *  *  * \n"
        "P3 *  *  *  * +TO *  *  *  * \n"
        "P4 *  *  *  *  *  *  *  *  * \n"
        "P5 *  *  *  *  *  *  *  *  * \n"
        "P6 *  *  *  *  *  *  *  *  * \n"
        "P7 *  * -RY *  *  *  *  *  * \n"
        "P8 *  *  *  *  *  *  *  *  * \n"
        "P9 *  *  *  * +OU *  *  *  * \n"
        "P+00FU00FU\n"
        "P+00GI\n"
        "P-00KI00KI\n"
        "P-00KA\n"
        "-\n"
        "\n"
        "key = " + std::to_string(pos.computeBoardKey() + pos.computeHandKey()) + "\n";
    EXPECT_EQ(captureStdout([&] { pos.print(); }), expected);
}

TEST(Position, CheckersOfTheSideToMove) {
    const Position pos = positionFrom("4k4/9/9/9/9/9/9/4r4/4K4 b - 1");
    // The whole set is compared rather than one bit: the rook on 5h, square 43, has to be the sole
    // checker.
    EXPECT_EQ(pos.checkersBB(), SetMaskBB[43]);
    const Position quiet = positionFrom("4k4/9/9/9/9/9/9/9/4K4 b - 1");
    EXPECT_FALSE(quiet.inCheck());
}

// A copy gets a state record of its own but links to the same earlier record as its source. The
// earlier records are shared, not cloned, so they must outlive all the copies. Node counts are not
// history and start again from zero.
TEST(Position, CopyContinuesTheHistoryChain) {
    Position src = positionFrom(DefaultStartPositionSFEN);
    StateInfo earlier{};
    earlier.boardKey = 42;
    src.state()->previous = &earlier;  // stand-in for a record of an earlier ply
    src.setNodesSearched(17);
    const Position copy(src);
    EXPECT_EQ(copy.nodesSearched(), 0u);
    EXPECT_NE(copy.state(), src.state());
    EXPECT_EQ(copy.state()->previous, &earlier);
    EXPECT_EQ(copy.getKey(), src.getKey());
    // Assignment to an existing position is checked separately from copy construction and has to
    // follow the same rules.
    Position assigned;
    assigned = src;
    EXPECT_EQ(assigned.state()->previous, &earlier);
    EXPECT_EQ(assigned.getKey(), src.getKey());
    EXPECT_EQ(assigned.nodesSearched(), 0u);
}

TEST(Position, AttackQueries) {
    Bitboard all = AllSquaresMask;
    // With all squares occupied, the diagonal slide from 1a stops on its first square, 2b (10).
    // The single steps add 1b (1) and 2a (9), and the other directions leave the board.
    EXPECT_EQ(Position::attacksFrom(Horse, Black, 0, all), SetMaskBB[1] | SetMaskBB[9] | SetMaskBB[10]);
    EXPECT_TRUE(Position::attacksFrom(NoType, Black, 40, all).isEmpty());
    const Position pos = positionFrom("4k4/9/9/9/9/9/9/3+r5/4K4 b - 1");
    // The white dragon on 6h (square 52) attacks the black king on 5i (44) by a diagonal step.
    EXPECT_TRUE(pos.attackersToExceptKing(White, 44).isSet(52));
    const Position hp = positionFrom("4k4/9/9/9/9/9/9/4+b4/4K4 b - 1");
    // The promoted bishop on 5h reaches the king on 5i by its straight step, which an unpromoted
    // bishop does not have.
    EXPECT_TRUE(hp.attackersToExceptKing(White, 44).isSet(43));
    // The king is an attacker for attackersTo but not for attackersToExceptKing.
    const Position kings = positionFrom("9/9/9/9/4k4/9/4K4/9/9 b - 1");
    // Square 41 lies between the white king on 40 and the black king on 42. The form with a colour
    // is asked for White's king, while the form without one has to return both.
    EXPECT_TRUE(kings.attackersTo(White, 41, kings.occupiedBB()).isSet(40));
    EXPECT_FALSE(kings.attackersToExceptKing(White, 41).isAny());
    EXPECT_TRUE(kings.attackersTo(41, kings.occupiedBB()).isSet(40));
    EXPECT_TRUE(kings.attackersTo(41, kings.occupiedBB()).isSet(42));
}

TEST(EvalList, StartPositionSlots) {
    const Position pos = positionFrom(DefaultStartPositionSFEN);
    const EvalList& l = pos.getEvalList();
    // Each row holds the square, the view from Black and the view from White. Slots follow rising
    // square numbers and skip empty squares, so 1b (1) is missing between 1a (0) and 1c (2).
    // Black's pawn on 1g (6) has base 90 and gives 90 + 6 = 96. Seen from White it is an enemy
    // pawn with base 171 on the turned square 80 - 6 = 74, which gives 245.
    const int expected[][3] = {{0, 333, 332}, {2, 173, 168}, {6, 96, 245}, {8, 260, 405}};
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(l.squareHandOfSlot[s], expected[s][0]);
        EXPECT_EQ(l.blackView[s], expected[s][1]);
        EXPECT_EQ(l.whiteView[s], expected[s][2]);
    }
}

// Worked out by hand from the feature tables: hands first (pawns, then the
// bishop), then the board.
TEST(EvalList, HandMadePositionExactly) {
    const Position pos = positionFrom("4k4/9/9/9/4+P4/9/9/9/4K4 b 2Pb 1");
    const EvalList& l = pos.getEvalList();
    // Places 0 to 80 are board squares and hand places start at 81, so the two pawns take 81 and
    // 82. The centre square 40 turns into itself, so both views of the promoted pawn add 40: 738 +
    // 40 = 778 and 819 + 40 = 859.
    const int places[] = {81, 82, 153, 40};
    const int blackViews[] = {1, 2, 82, 778};   // pawns 1 and 2, white bishop 1, tokin on 5e (as a gold)
    const int whiteViews[] = {20, 21, 79, 859};  // the same seen from White
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(l.squareHandOfSlot[s], places[s]) << s;
        // The map from place to slot has to be the exact inverse of the map from slot to place, so
        // that a piece can be found from either side.
        EXPECT_EQ(l.slotOfSquareHand[places[s]], s) << s;
        EXPECT_EQ(l.blackView[s], blackViews[s]) << s;
        EXPECT_EQ(l.whiteView[s], whiteViews[s]) << s;
    }
    // Slots without a piece hold 0 in both views. The bitwise or is 0 just when both are.
    for (int s = 4; s < NonKingPieceCount; ++s) EXPECT_EQ(l.blackView[s] | l.whiteView[s], 0) << s;
}

// Seen from White, a position is its half-turned, colour-exchanged twin seen
// from Black: each view of one must be the other view of the twin.
TEST(EvalList, WhiteViewIsTheBlackViewOfTheMirroredPosition) {
    struct Case {
        std::vector<Placed> pieces;
        std::string hands;
    };
    // The second case has 35 pieces in hand and three on the board, which makes all 38 pieces
    // other than kings and leaves no slot unused. The last case has bare kings, so its list is
    // empty.
    const Case cases[] = {
        {{{"5i", "K"}, {"5a", "k"}, {"1a", "l"}, {"9i", "L"}, {"5e", "+P"}, {"3c", "+b"}, {"7g", "R"}}, "2PSb2g"},
        {{{"1i", "K"}, {"9a", "k"}, {"2f", "+r"}, {"8b", "+s"}, {"4d", "n"}}, "RBGSNLPb3g2s2n3l17p"},
        {{{"5i", "K"}, {"5a", "k"}}, "-"},
    };
    // Slots follow the square order, which the half turn reverses. The views are therefore
    // compared as sorted sets and not slot by slot.
    auto sorted = [](const int32_t* v) {
        std::vector<int32_t> out(v, v + NonKingPieceCount);
        std::sort(out.begin(), out.end());
        return out;
    };
    for (const auto& c : cases) {
        // Both sides to move are tried, since the list must not depend on whose turn it is.
        for (const char* side : {"b", "w"}) {
            const std::string other = side[0] == 'b' ? "w" : "b";
            const Position pos = positionFrom(sfenOf(c.pieces, side, c.hands));
            const Position twin = positionFrom(sfenOf(mirrored(c.pieces), other, swappedCase(c.hands)));
            const EvalList& a = pos.getEvalList();
            const EvalList& b = twin.getEvalList();
            EXPECT_EQ(sorted(a.whiteView), sorted(b.blackView)) << c.hands << " " << side;
            EXPECT_EQ(sorted(a.blackView), sorted(b.whiteView)) << c.hands << " " << side;
        }
    }
}

// The list matches the board and the hands from both sides: each piece appears
// once, with the white view equal to the black view of the rotated position.
TEST(EvalList, MatchesBoardAndHandsFromBothSides) {
    const std::string sfens[] = {
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1",
        "4k4/9/9/9/4+P4/9/9/9/4K4 b 2Pb 1",
        "ln1g1g1nl/1r1sk2b1/p1pppp1pp/9/1p4p2/2P6/PP1PPPP1P/1BS4R1/LN1GKGSNL w SP 12",
        "8k/9/9/9/9/9/9/9/K8 b RBGSNLPrb3g3s3n3l17p 1",
    };
    for (const auto& sfen : sfens) {
        const Position pos = positionFrom(sfen);
        const EvalList& l = pos.getEvalList();
        std::vector<int> black, white;
        // Kings have no slot in the list, so they are taken out before the pieces are counted.
        Bitboard pieces = pos.occupiedBB().andNot(pos.bbOf(King));
        const int onBoard = pieces.popCount();
        while (pieces.isAny()) {
            const Square sq = pieces.pop();
            black.push_back(kppArray[pos.piece(sq)] + sq);
            // Flipping bit 16 of the piece code exchanges its colour, and 80 - sq turns the board
            // by half. Together they give the piece as White sees it.
            white.push_back(kppArray[pos.piece(sq) ^ 16] + 80 - sq);
        }
        int inHand = 0;
        for (Color c : {Black, White})
            for (int hp = 0; hp < HandPieceCount; ++hp)
                for (uint32_t n = 1; n <= pos.handOf(c).numOf(static_cast<HandPiece>(hp)); ++n, ++inHand) {
                    // Each piece in hand has a number of its own, counted from 1: two black pawns
                    // add base + 1 and base + 2, not one entry for the total. With bases 0 and 19
                    // they are 1 and 2 for Black, 20 and 21 for White.
                    black.push_back(kppHandArray[c][hp] + static_cast<int>(n));
                    white.push_back(kppHandArray[c ^ 1][hp] + static_cast<int>(n));
                }
        // The list is filled without gaps, so its used part is exactly the first onBoard + inHand
        // slots. Both lists are then sorted, because the expected one is built board first and the
        // real one hands first.
        std::vector<int> listBlack(l.blackView, l.blackView + onBoard + inHand);
        std::vector<int> listWhite(l.whiteView, l.whiteView + onBoard + inHand);
        std::sort(black.begin(), black.end());
        std::sort(white.begin(), white.end());
        std::sort(listBlack.begin(), listBlack.end());
        std::sort(listWhite.begin(), listWhite.end());
        EXPECT_EQ(listBlack, black) << sfen;
        EXPECT_EQ(listWhite, white) << sfen;
        for (int s = onBoard + inHand; s < NonKingPieceCount; ++s) EXPECT_EQ(l.blackView[s] | l.whiteView[s], 0);
        for (int s = 0; s < onBoard + inHand; ++s) EXPECT_EQ(l.slotOfSquareHand[l.squareHandOfSlot[s]], s);
    }
    // With bare kings on the board the list holds just the three hand pieces. Slot 2 goes to the
    // white bishop, after both black pawns.
    const Position hands = positionFrom("4k4/9/9/9/9/9/9/9/4K4 b 2Pb 1");
    const EvalList& l = hands.getEvalList();
    EXPECT_EQ(l.squareHandOfSlot[0], 81);
    EXPECT_EQ(l.blackView[0], 1);
    EXPECT_EQ(l.whiteView[0], 20);
    EXPECT_EQ(l.squareHandOfSlot[2], 153);
    EXPECT_EQ(l.blackView[2], 82);
    EXPECT_EQ(l.whiteView[2], 79);
}

}  // namespace
