#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board/mt64bit.hpp"
#include "board/position.hpp"
#include "support/capture.hpp"

namespace {

Position positionFrom(const std::string& sfen) {
    Position pos;
    EXPECT_TRUE(pos.set(sfen, nullptr)) << sfen;
    return pos;
}

TEST(Position, StartPosition) {
    const Position pos = positionFrom(DefaultStartPositionSFEN);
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
    EXPECT_EQ(pos.getKey(), pos.computeBoardKey() + pos.computeHandKey());
}

TEST(Position, ZobristKeysComeFromTheFixedSeed) {
    MT64bit fresh(5489);
    EXPECT_EQ(fresh.random(), 14514284786278117030ULL);
    EXPECT_EQ(Position::zobrist(NoType, 0, Black), 14514284786278117030ULL & ~1ULL);
    for (int pt = 0; pt < PieceTypeCount; ++pt)
        for (Square sq = 0; sq < SquareCount; ++sq)
            for (Color c : {Black, White}) EXPECT_EQ(Position::zobrist(static_cast<PieceType>(pt), sq, c) & 1, 0u);
}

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
    };
    for (const auto& c : cases) {
        const Position pos = positionFrom(c.sfen);
        EXPECT_EQ(pos.turn(), c.side) << c.sfen;
        EXPECT_EQ(pos.gamePly(), c.ply) << c.sfen;
        EXPECT_EQ(pos.getKey(), 16732684942872435170ULL + c.keyOffset) << c.sfen;
    }
}

TEST(Position, HandsAndPromotedPieces) {
    const std::string board = "lnsgkgsnl/1r5b1/9/9/9/9/9/1B5R1/LNSGKGSNL";
    struct Case {
        std::string hands;
        std::vector<std::pair<HandPiece, uint32_t>> black, white;
    };
    const Case cases[] = {
        {"2P", {{HandPawn, 2}}, {}},
        {"S2b3p", {{HandSilver, 1}}, {{HandPawn, 3}}},  // the board already holds two bishops: see below
        {"P2", {{HandPawn, 1}}, {}},                    // a trailing count has no effect
        {"-", {}, {}},
        {"18p", {}, {{HandPawn, 18}}},
    };
    for (const auto& c : cases) {
        std::string b = board;
        if (c.hands == "S2b3p") {
            b = "lnsgkg1nl/9/9/9/9/9/9/9/LNSGKG1NL";  // room for two bishops in hand
        }
        const Position pos = positionFrom(b + " b " + c.hands + " 1");
        for (auto [hp, n] : c.black) EXPECT_EQ(pos.handOf(Black).numOf(hp), n) << c.hands;
        for (auto [hp, n] : c.white) EXPECT_EQ(pos.handOf(White).numOf(hp), n) << c.hands;
        if (c.hands == "S2b3p") {
            EXPECT_EQ(pos.handOf(White).numOf(HandBishop), 2u);
        }
        EXPECT_EQ(pos.state()->hand, pos.handOf(Black));
        EXPECT_EQ(pos.getKey(), pos.computeBoardKey() + pos.computeHandKey());
        EXPECT_EQ(pos.material(), pos.computeMaterial());
    }
    const Position pro = positionFrom("4k4/9/9/9/4+P4/9/9/9/4K4 b - 1");
    EXPECT_EQ(pro.piece(40), BlackProPawn);
    EXPECT_TRUE(pro.goldsBB().isSet(40));
    EXPECT_EQ(pro.material(), 540);
    const Position white = positionFrom("4k4/9/9/9/9/9/9/9/4K4 w 2P 3");
    EXPECT_EQ(white.state()->hand, white.handOf(White));
    EXPECT_EQ(white.material(), 180);
}

// Every refused text leaves the previous position exactly as it was.
TEST(Position, RefusedTextKeepsThePreviousPosition) {
    const std::string refused[] = {
        "",
        "9/9/9/9/9/9/9/9/9 b - 1",                                             // no kings
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL/9 b - 1",   // a tenth rank
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1 b - 1",               // eight ranks
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNLP b - 1",    // ten squares in a rank
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R/LNSGKGSNL b - 1",      // eight squares in a rank
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPxPP/1B5R1/LNSGKGSNL b - 1",     // unknown letter
        "lnsg+kgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1",    // promoted king
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNS+GKGSNL b - 1",     // promoted gold
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSN+ b - 1",     // dangling +
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL x - 1",     // side letter
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL bw - 1",    // side letters
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b K 1",     // king in hand
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b P 1",     // a 19th pawn
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b 40p 1",   // a count past the field
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b x 1",     // hand letter
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b b 1",     // a third bishop
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b G 1",     // a fifth gold
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b 3r 1",    // rooks
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b +P 1",    // + in the hand field
        "4k4/9/9/9/9/9/9/9/4K3K b - 1",                                        // two black kings
        "4k4/9/9/9/9/9/9/9/9 b - 1",                                           // no black king
        "P3k4/9/9/9/9/9/9/9/4K4 b - 1",                                        // pawn on its last rank
        "L3k4/9/9/9/9/9/9/9/4K4 b - 1",                                        // lance on its last rank
        "4k4/N8/9/9/9/9/9/9/4K4 b - 1",                                        // knight on its last two ranks
        "4k4/9/9/9/9/9/9/8n/4K4 b - 1",                                        // white knight on rank 8
        "4k4/9/9/9/9/9/9/9/p3K4 b - 1",                                        // white pawn on rank 9
        "4k4/4R4/9/9/9/9/9/9/4K4 b - 1",                                       // the side not to move is in check
        "4k4/9/9/9/9/9/9/9/4K4 w - 1 x",                                       // fine: text after the number is ignored
    };
    Position pos = positionFrom("4k4/9/9/9/9/9/9/9/4K4 b 2P 1");
    const Key before = pos.getKey();
    const std::string printedBefore = captureStdout([&] { pos.print(); });
    for (size_t i = 0; i + 1 < std::size(refused); ++i) {
        const auto& sfen = refused[i];
        std::string out;
        bool ok = true;
        out = captureStdout([&] { ok = pos.set(sfen, nullptr); });
        EXPECT_FALSE(ok) << sfen;
        EXPECT_EQ(out, "incorrect SFEN string : " + sfen + "\n");
        EXPECT_EQ(pos.getKey(), before) << sfen;
        EXPECT_EQ(captureStdout([&] { pos.print(); }), printedBefore) << sfen;
    }
    EXPECT_TRUE(pos.set(refused[std::size(refused) - 1], nullptr));
}

TEST(Position, CheckersOfTheSideToMove) {
    const Position pos = positionFrom("4k4/9/9/9/9/9/9/4r4/4K4 b - 1");
    EXPECT_EQ(pos.checkersBB(), SetMaskBB[43]);
    const Position quiet = positionFrom("4k4/9/9/9/9/9/9/9/4K4 b - 1");
    EXPECT_FALSE(quiet.inCheck());
}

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
    Position assigned;
    assigned = src;
    EXPECT_EQ(assigned.state()->previous, &earlier);
    EXPECT_EQ(assigned.getKey(), src.getKey());
    EXPECT_EQ(assigned.nodesSearched(), 0u);
}

TEST(Position, AttackQueries) {
    Bitboard all = AllSquaresMask;
    EXPECT_EQ(Position::attacksFrom(Horse, Black, 0, all), SetMaskBB[1] | SetMaskBB[9] | SetMaskBB[10]);
    EXPECT_TRUE(Position::attacksFrom(NoType, Black, 40, all).isEmpty());
    const Position pos = positionFrom("4k4/9/9/9/9/9/9/3+r5/4K4 b - 1");
    // The white dragon on 6h (square 52) attacks the black king on 5i (44) by a diagonal step.
    EXPECT_TRUE(pos.attackersToExceptKing(White, 44).isSet(52));
    const Position hp = positionFrom("4k4/9/9/9/9/9/9/4+b4/4K4 b - 1");
    EXPECT_TRUE(hp.attackersToExceptKing(White, 44).isSet(43));
    // The king is an attacker for attackersTo but not for attackersToExceptKing.
    const Position kings = positionFrom("9/9/9/9/4k4/9/4K4/9/9 b - 1");
    EXPECT_TRUE(kings.attackersTo(White, 41, kings.occupiedBB()).isSet(40));
    EXPECT_FALSE(kings.attackersToExceptKing(White, 41).isAny());
    EXPECT_TRUE(kings.attackersTo(41, kings.occupiedBB()).isSet(40));
    EXPECT_TRUE(kings.attackersTo(41, kings.occupiedBB()).isSet(42));
}

TEST(EvalList, StartPositionSlots) {
    const Position pos = positionFrom(DefaultStartPositionSFEN);
    const EvalList& l = pos.getEvalList();
    const int expected[][3] = {{0, 333, 332}, {2, 173, 168}, {6, 96, 245}, {8, 260, 405}};
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(l.squareHandOfSlot[s], expected[s][0]);
        EXPECT_EQ(l.blackView[s], expected[s][1]);
        EXPECT_EQ(l.whiteView[s], expected[s][2]);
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
        Bitboard pieces = pos.occupiedBB().andNot(pos.bbOf(King));
        const int onBoard = pieces.popCount();
        while (pieces.isAny()) {
            const Square sq = pieces.pop();
            black.push_back(kppArray[pos.piece(sq)] + sq);
            white.push_back(kppArray[pos.piece(sq) ^ 16] + 80 - sq);
        }
        int inHand = 0;
        for (Color c : {Black, White})
            for (int hp = 0; hp < HandPieceCount; ++hp)
                for (uint32_t n = 1; n <= pos.handOf(c).numOf(static_cast<HandPiece>(hp)); ++n, ++inHand) {
                    black.push_back(kppHandArray[c][hp] + static_cast<int>(n));
                    white.push_back(kppHandArray[c ^ 1][hp] + static_cast<int>(n));
                }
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
