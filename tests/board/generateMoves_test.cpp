#include "board/generateMoves.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "board/position.hpp"
#include "support/positionFrom.hpp"
#include "support/referenceMoves.hpp"

namespace {

std::vector<Move> toMoves(const ExtMove* begin, const ExtMove* end) {
    std::vector<Move> moves;
    for (const ExtMove* m = begin; m != end; ++m) moves.push_back(m->move);
    return moves;
}

template <MoveType MT>
std::vector<Move> generate(const Position& pos) {
    ExtMove list[MoveListCapacity];
    return toMoves(list, generateMoves<MT>(list, pos));
}

std::vector<Move> recaptures(const Position& pos, Square to) {
    ExtMove list[MoveListCapacity];
    return toMoves(list, generateMoves<Recaptures>(list, pos, to));
}

std::vector<std::string> usi(const std::vector<Move>& moves) {
    std::vector<std::string> out;
    for (const Move m : moves) out.push_back(m.toUSI());
    return out;
}

template <MoveType MT>
std::vector<std::string> usiOf(const std::string& sfen) {
    return usi(generate<MT>(positionFrom(sfen)));
}

// The moves of one list that start on `from` (a USI square such as "1e"), in list order.
template <MoveType MT>
std::vector<std::string> usiFrom(const std::string& sfen, const std::string& from) {
    std::vector<std::string> out;
    for (const std::string& m : usiOf<MT>(sfen))
        if (m.compare(0, from.size(), from) == 0) out.push_back(m);
    return out;
}

Square squareOf(const std::string& usiSquare) { return (usiSquare[0] - '1') * 9 + (usiSquare[1] - 'a'); }

const std::vector<std::string> StartPositionMoves = {
    "1g1f", "2g2f", "3g3f", "4g4f", "5g5f", "6g6f", "7g7f", "8g8f", "9g9f", "1i1h", "9i9h", "3i3h", "3i4h", "7i6h", "7i7h",
    "2h1h", "2h3h", "2h4h", "2h5h", "2h6h", "2h7h", "4i3h", "4i4h", "4i5h", "6i5h", "6i6h", "6i7h", "5i4h", "5i5h", "5i6h"};

TEST(MoveListOrder, StartPosition) {
    const Position pos = positionFrom(DefaultStartPositionSFEN);
    EXPECT_EQ(usi(generate<AllPseudoLegal>(pos)), StartPositionMoves);
    EXPECT_EQ(usi(generate<QuietsWithoutPawnPromotions>(pos)), StartPositionMoves);
    EXPECT_EQ(usi(generate<AllLegal>(pos)), StartPositionMoves);
    EXPECT_TRUE(generate<CapturesAndPawnPromotions>(pos).empty());
    EXPECT_TRUE(generate<Drops>(pos).empty());
}

// Which moves each list writes for one piece, and in which order.
TEST(MoveListOrder, PromotionsByListKind) {
    struct Case {
        const char* what;
        std::string sfen, from;
        std::vector<std::string> captures, quiets, all;
    };
    const Case cases[] = {
        {"lance to an enemy piece on 1a", "4k3s/9/9/9/8L/9/9/9/4K4 b - 1", "1e",
         {"1e1a+"}, {"1e1b+", "1e1c+", "1e1d"}, {"1e1a+", "1e1b+", "1e1b", "1e1c+", "1e1c", "1e1d"}},
        {"pawn into the zone", "8k/9/9/4P4/9/9/9/9/K8 b - 1", "5d", {"5d5c+"}, {}, {"5d5c+", "5d5c"}},
        {"pawn to the last rank", "8k/4P4/9/9/9/9/9/9/K8 b - 1", "5b", {"5b5a+"}, {}, {"5b5a+"}},
        {"knight to the third rank", "8k/9/9/9/7N1/9/9/9/K8 b - 1", "2e",
         {}, {"2e1c+", "2e1c", "2e3c+", "2e3c"}, {"2e1c+", "2e1c", "2e3c+", "2e3c"}},
        {"knight to the second rank", "k8/9/9/7N1/9/9/9/9/8K b - 1", "2d", {}, {"2d1b+", "2d3b+"}, {"2d1b+", "2d3b+"}},
        {"silver leaving the zone", "k8/9/4S4/9/9/9/9/9/8K b - 1", "5c4d", {}, {"5c4d+", "5c4d"}, {"5c4d+", "5c4d"}},
        {"bishop entering the zone", "1k7/9/9/9/4B4/9/9/9/8K b - 1", "5e3c", {}, {"5e3c+"}, {"5e3c+", "5e3c"}},
        {"white pawn, mirrored ranks", "8k/9/9/9/9/9/4p4/9/K8 w - 1", "5g", {"5g5h+"}, {}, {"5g5h+", "5g5h"}},
        {"white lance, mirrored ranks", "4k3l/9/9/9/9/9/9/9/K7S w - 1", "1a", {"1a1i+"},
         {"1a1b", "1a1c", "1a1d", "1a1e", "1a1f", "1a1g+", "1a1h+"},
         {"1a1b", "1a1c", "1a1d", "1a1e", "1a1f", "1a1g+", "1a1g", "1a1h+", "1a1h", "1a1i+"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(usiFrom<CapturesAndPawnPromotions>(c.sfen, c.from), c.captures);
        EXPECT_EQ(usiFrom<QuietsWithoutPawnPromotions>(c.sfen, c.from), c.quiets);
        EXPECT_EQ(usiFrom<AllPseudoLegal>(c.sfen, c.from), c.all);
    }
}

TEST(MoveListOrder, PawnsIntoTheZoneComeFirst) {
    // 9c is square 74 and 1f square 5: the zone move still comes first.
    EXPECT_EQ(usiFrom<AllPseudoLegal>("4k4/9/9/P8/9/9/8P/9/4K4 b - 1", ""),
              (std::vector<std::string>{"9d9c+", "9d9c", "1g1f", "5i4h", "5i4i", "5i5h", "5i6h", "5i6i"}));
}

TEST(MoveListOrder, GoldLikeGroupIsOrderedBySquare) {
    // Gold on 1f (square 5) before the horse on 2b (square 10), whatever their kinds.
    const std::vector<std::string> moves = usiOf<AllPseudoLegal>("k8/7+B1/9/9/9/8G/9/9/8K b - 1");
    std::vector<char> origins;  // 'g' or 'h' for each move of the two pieces, in list order
    for (const std::string& m : moves)
        if (m.rfind("1f", 0) == 0 || m.rfind("2b", 0) == 0) origins.push_back(m[0] == '1' ? 'g' : 'h');
    ASSERT_FALSE(origins.empty());
    EXPECT_TRUE(std::is_sorted(origins.begin(), origins.end()));
    EXPECT_EQ(origins.front(), 'g');
    EXPECT_EQ(origins.back(), 'h');
}

TEST(MoveListOrder, RecapturesOnePerAttackerBySquare) {
    // Onto 4c, which a white gold defends: the king (3d), a knight (3e) and a
    // silver (5d) take back, by square; the knight and silver promote only.
    const Position pos = positionFrom("k8/5g3/5p3/4S1K2/6N2/9/9/9/9 b - 1");
    EXPECT_EQ(usi(recaptures(pos, squareOf("4c"))), (std::vector<std::string>{"3d4c", "3e4c+", "5d4c+"}));
    // Outside the zone every move is plain, also for White.
    const Position white = positionFrom("4k4/9/9/3sp4/4P4/9/9/9/4K4 w - 1");
    EXPECT_EQ(usi(recaptures(white, squareOf("5e"))), (std::vector<std::string>{"5d5e", "6d5e"}));
}

// Drop lists -------------------------------------------------------------

std::vector<std::string> pawnDropsOn(const std::vector<Square>& squares) {
    std::vector<std::string> out;
    for (const Square s : squares) out.push_back(makeDropMove(Pawn, s).toUSI());
    return out;
}

TEST(DropList, PawnFilesAndRanks) {
    // A pawn of ours on file 5 bars the file; a promoted one does not.  No pawn on rank 1.
    struct Case {
        std::string sfen;
        bool fileFiveOpen;
    };
    for (const Case& c : {Case{"8k/9/9/9/9/9/4P4/9/K8 b P 1", false}, Case{"8k/9/9/9/9/9/4+P4/9/K8 b P 1", true}}) {
        const Position pos = positionFrom(c.sfen);
        std::vector<Square> expected;
        // White's king on 1a: the check square 1b comes first, and is no mate.
        expected.push_back(squareOf("1b"));
        for (Square s = 0; s < SquareCount; ++s)
            if (pos.piece(s) == NoPiece && s % 9 != 0 && s != squareOf("1b") && (c.fileFiveOpen || s / 9 != 4))
                expected.push_back(s);
        EXPECT_EQ(usi(generate<Drops>(pos)), pawnDropsOn(expected)) << c.sfen;
    }
}

TEST(DropList, PawnDropMateIsLeftOut) {
    // White king 5a between its own lances on 4a and 6a.  With our gold on 5c,
    // P*5b is defended and every flight is covered: mate, so it is not written.
    const Position mate = positionFrom("3lkl3/9/4G4/9/9/9/9/9/K8 b P 1");
    std::vector<Square> others;
    for (Square s = 0; s < SquareCount; ++s)
        if (mate.piece(s) == NoPiece && s % 9 != 0 && s != squareOf("5b")) others.push_back(s);
    EXPECT_EQ(usi(generate<Drops>(mate)), pawnDropsOn(others));

    // Without the gold the king takes the pawn: P*5b is legal and written first.
    const std::vector<std::string> open = usiOf<Drops>("3lkl3/9/9/9/9/9/9/9/K8 b P 1");
    ASSERT_FALSE(open.empty());
    EXPECT_EQ(open.front(), "P*5b");
    EXPECT_EQ(std::count(open.begin(), open.end(), "P*5b"), 1);
}

TEST(DropList, KingOnTheDroppersBackRankHasNoCheckSquare) {
    // The square "in front" of such a king lies off the board or on the next
    // file's last rank: every pawn drop is plain and ascending.
    for (const std::string sfen : {"9/9/9/9/9/9/9/9/k7K b P 1", "k7K/9/9/9/9/9/9/9/9 w p 1"}) {
        const Position pos = positionFrom(sfen);
        const int lastRank = pos.turn() == Black ? 0 : 8;
        std::vector<Square> expected;
        for (Square s = 0; s < SquareCount; ++s)
            if (pos.piece(s) == NoPiece && s % 9 != lastRank) expected.push_back(s);
        EXPECT_EQ(usi(generate<Drops>(pos)), pawnDropsOn(expected)) << sfen;
    }
}

TEST(DropList, KindOrderAndRankRegions) {
    // Knight, lance and gold in hand: the last rank first (gold only), then the
    // second-last (lance, gold), then every other square (knight, lance, gold).
    for (const Color us : {Black, White}) {
        const Position pos = positionFrom(us == Black ? "k8/9/9/9/9/9/9/9/8K b NLG 1" : "k8/9/9/9/9/9/9/9/8K w nlg 1");
        const int last = us == Black ? 0 : 8, secondLast = us == Black ? 1 : 7;
        std::vector<Move> expected;
        for (Square s = last; s < SquareCount; s += 9)
            if (pos.piece(s) == NoPiece) expected.push_back(makeDropMove(Gold, s));
        for (Square s = secondLast; s < SquareCount; s += 9)
            if (pos.piece(s) == NoPiece)
                for (const PieceType pt : {Lance, Gold}) expected.push_back(makeDropMove(pt, s));
        for (Square s = 0; s < SquareCount; ++s)
            if (pos.piece(s) == NoPiece && s % 9 != last && s % 9 != secondLast)
                for (const PieceType pt : {Knight, Lance, Gold}) expected.push_back(makeDropMove(pt, s));
        EXPECT_EQ(usi(generate<Drops>(pos)), usi(expected)) << us;
    }
}

// Evasions ---------------------------------------------------------------

TEST(EvasionList, RookCheckAlongAFile) {
    // Rook 5e checks the king on 5h over 5f and 5g; 5i behind the king is banned.
    // King moves first, then board moves onto the line, then drops on it.
    EXPECT_EQ(usiOf<Evasions>("8k/9/9/9/4r4/5G3/9/4K4/9 b SP 1"),
              (std::vector<std::string>{"5h4g", "5h4h", "5h4i", "5h6g", "5h6h", "5h6i", "4f5e", "4f5f", "P*5f", "P*5g",
                                        "S*5f", "S*5g"}));
}

TEST(EvasionList, EveryGroupInOrderWithItsPromotions) {
    // Rook 6c checks the king on 1c along the third rank (2c banned).  Every
    // group answers on 2c-5c or takes on 6c: the pawn promotes only, the lance
    // and knight on the third rank both ways, the silver both ways, bishop and
    // rook promote only, the gold plain.  File 3 holds a pawn: no P*3c.
    EXPECT_EQ(usiOf<Evasions>("k8/9/3r4K/3GS1P2/5LN2/B8/9/7R1/9 b GP 1"),
              (std::vector<std::string>{"1c1b", "1c1d", "1c2b", "1c2d", "3d3c+", "4e4c+", "4e4c", "3e2c+", "3e2c",
                                        "3e4c+", "3e4c", "5d4c+", "5d4c", "5d5c+", "5d5c", "5d6c+", "5d6c", "9f6c+",
                                        "2h2c+", "6d5c", "6d6c", "P*2c", "P*4c", "P*5c", "G*2c", "G*3c", "G*4c",
                                        "G*5c"}));
}

TEST(EvasionList, OnlyKingMovesInDoubleCheck) {
    // Rook 5e on the file and bishop 1e on the diagonal: 5h and 4h are banned.
    EXPECT_EQ(usiOf<Evasions>("8k/9/9/9/4r3b/9/G8/9/4K4 b G 1"), (std::vector<std::string>{"5i4i", "5i6h", "5i6i"}));
}

TEST(EvasionList, NoDropsAgainstAContactCheck) {
    // A knight check: the silver takes it, nothing is dropped.
    EXPECT_EQ(usiOf<Evasions>("k8/9/9/9/9/9/5n3/5S3/4K4 b G 1"),
              (std::vector<std::string>{"5i4i", "5i5h", "5i6h", "5i6i", "4h4g"}));
    // A pawn check: captured by the king or the gold.
    EXPECT_EQ(usiOf<Evasions>("k8/9/9/9/9/9/9/4p4/3GK4 b G 1"),
              (std::vector<std::string>{"5i4h", "5i4i", "5i5h", "5i6h", "6i5h"}));
}

TEST(EvasionList, DragonBanFollowsTheBoardOnlyOnADiagonal) {
    // Dragon 3c checks 2d diagonally; the silver on 3d blocks its file, so 3e is free.
    const std::vector<std::string> diagonal = usiOf<Evasions>("k8/9/6+r2/6SK1/9/9/9/9/9 b - 1");
    EXPECT_NE(std::find(diagonal.begin(), diagonal.end(), "2d3e"), diagonal.end());
    // Dragon 2b checks along the file: 2e, behind the king, is banned.
    const std::vector<std::string> file = usiOf<Evasions>("k8/7+r1/9/6SK1/9/9/9/9/9 b - 1");
    EXPECT_EQ(std::find(file.begin(), file.end(), "2d2e"), file.end());
    EXPECT_NE(std::find(file.begin(), file.end(), "2d1e"), file.end());
}

TEST(LegalList, CaptureOfTheCheckerFromTheZonePromotes) {
    const std::vector<std::string> legal = usiOf<AllLegal>("8k/9/2B6/9/4r4/9/9/9/4K4 b - 1");
    EXPECT_NE(std::find(legal.begin(), legal.end(), "7c5e+"), legal.end());
    EXPECT_EQ(std::find(legal.begin(), legal.end(), "7c5e"), legal.end());
}

TEST(LegalList, IllegalMovesAreReplacedByTheLastMove) {
    // The rook on 5f is pinned on file 5.  Each of its moves off the file is
    // replaced by the move that is last at that moment (king moves first).
    EXPECT_EQ(usiOf<AllLegal>("4r3k/9/9/9/9/4R4/9/9/4K4 b - 1"),
              (std::vector<std::string>{"5i6i", "5i6h", "5i5h", "5i4i", "5f5a+", "5f5a", "5f5b+", "5f5b", "5f5c+",
                                        "5f5c", "5f5d", "5f5e", "5f5g", "5f5h", "5i4h"}));
}

// Each generator writes the move words of its own entries and nothing else:
// the scores stay as they were, and so does every entry past the returned end
// (for AllLegal, past the end of the pseudo-legal list it filtered).
TEST(GenerateMoves, WritesOnlyTheMoveWordsOfItsList) {
    const Position quiet = positionFrom("l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1");
    const Position check = positionFrom("8k/9/9/9/4r4/5G3/9/4K4/9 b SP 1");
    const Position recapture = positionFrom("k8/5g3/5p3/4S1K2/6N2/9/9/9/9 b - 1");
    const Position pinned = positionFrom("4r3k/9/9/9/9/4R4/9/9/4K4 b - 1");
    struct Run {
        std::function<ExtMove*(ExtMove*)> generate;
        size_t untouchedFrom;
    };
    const Run runs[] = {
        {[&](ExtMove* l) { return generateMoves<Drops>(l, quiet); }, 0},
        {[&](ExtMove* l) { return generateMoves<CapturesAndPawnPromotions>(l, quiet); }, 0},
        {[&](ExtMove* l) { return generateMoves<QuietsWithoutPawnPromotions>(l, quiet); }, 0},
        {[&](ExtMove* l) { return generateMoves<AllPseudoLegal>(l, quiet); }, 0},
        {[&](ExtMove* l) { return generateMoves<AllLegal>(l, quiet); }, generate<AllPseudoLegal>(quiet).size()},
        {[&](ExtMove* l) { return generateMoves<Evasions>(l, check); }, 0},
        {[&](ExtMove* l) { return generateMoves<AllLegal>(l, check); }, generate<Evasions>(check).size()},
        {[&](ExtMove* l) { return generateMoves<AllLegal>(l, pinned); }, generate<AllPseudoLegal>(pinned).size()},
        {[&](ExtMove* l) { return generateMoves<Recaptures>(l, recapture, squareOf("4c")); }, 0},
    };
    for (const Run& run : runs) {
        ExtMove list[MoveListCapacity];
        for (int i = 0; i < MoveListCapacity; ++i) list[i] = {Move(0xdead0000u + i), -i};
        const size_t length = static_cast<size_t>(run.generate(list) - list);
        ASSERT_GT(length, 0u);
        const size_t untouchedFrom = std::max(length, run.untouchedFrom);
        for (int i = 0; i < MoveListCapacity; ++i) {
            EXPECT_EQ(list[i].score, -i);
            if (static_cast<size_t>(i) >= untouchedFrom) {
                EXPECT_EQ(list[i].move.value(), 0xdead0000u + i) << i;
            }
        }
    }
}

// Capacity ---------------------------------------------------------------

TEST(MoveListCapacity, LargestKnownListFits) {
    // The position with the most legal moves known, 593.
    const Position pos = positionFrom("R8/2K1S1SSk/4B4/9/9/9/9/9/1L1L1L3 b RBGSNLP3g3n17p 1");
    EXPECT_EQ(generate<AllLegal>(pos).size(), 593u);
    EXPECT_LE(generate<AllPseudoLegal>(pos).size(), static_cast<size_t>(MoveListCapacity));
    const size_t searchLists = generate<CapturesAndPawnPromotions>(pos).size() +
                               generate<QuietsWithoutPawnPromotions>(pos).size() + generate<Drops>(pos).size();
    EXPECT_LE(searchLists, static_cast<size_t>(MoveListCapacity));
}

// Comparison with the naive generator over random games --------------------

using Words = std::vector<uint32_t>;

Words sorted(const std::vector<Move>& moves) {
    Words w;
    for (const Move m : moves) w.push_back(m.value());
    std::sort(w.begin(), w.end());
    return w;
}

bool hasDuplicates(const Words& sortedWords) {
    return std::adjacent_find(sortedWords.begin(), sortedWords.end()) != sortedWords.end();
}

Words without(const Words& words, const std::function<bool(Move)>& drop) {
    Words out;
    for (const uint32_t w : words)
        if (!drop(Move(w))) out.push_back(w);
    return out;
}

// The three search lists also leave out a quiet lance move to the third rank.
bool searchListsOmit(Move m, Color us) {
    return reference::evasionsOmit(m, us) || (!m.isDrop() && !m.isPromotion() && !m.isCapture() && m.movedType() == Lance &&
                                   reference::relRank(us, m.to()) == 2);
}

// The evasion list by its definition: king steps to squares no checker attacks
// once the king is lifted, and against one checker the board moves onto it or
// between it and the king (less the omitted non-promotions) and the drops
// between (less a mating pawn drop).
Words expectedEvasions(const reference::Board& board, const Words& refPseudo, const Words& refLegal) {
    const Color us = board.side;
    const Square k = reference::kingOf(board, us);
    std::vector<Square> checkers;
    for (Square s = 0; s < SquareCount; ++s)
        if (board.piece[s] != NoPiece && reference::colorOf(board.piece[s]) != us && reference::attacksSquare(board, s, k))
            checkers.push_back(s);
    reference::Board lifted = board;
    lifted.piece[k] = NoPiece;
    Words expected;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = reference::fileOf(k) + df, r = reference::rankOf(k) + dr;
            if ((df == 0 && dr == 0) || !reference::onBoard(f, r)) continue;
            const Square e = f * 9 + r;
            if (board.piece[e] != NoPiece && reference::colorOf(board.piece[e]) == us) continue;
            bool banned = false;
            for (const Square c : checkers) banned |= reference::attacksSquare(lifted, c, e);
            if (!banned) expected.push_back(makeBoardMove(King, k, e, pieceToPieceType(board.piece[e]), false).value());
        }
    if (checkers.size() == 1) {
        const Square c = checkers[0];
        std::vector<Square> between;
        const int df = reference::fileOf(c) - reference::fileOf(k), dr = reference::rankOf(c) - reference::rankOf(k);
        if (df == 0 || dr == 0 || df == dr || df == -dr) {
            const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
            for (Square e = k + sf * 9 + sr; e != c; e += sf * 9 + sr) between.push_back(e);
        }
        auto isBetween = [&](Square e) { return std::find(between.begin(), between.end(), e) != between.end(); };
        for (const uint32_t w : refPseudo) {
            const Move m(w);
            if (m.isDrop()) {
                const bool mates = m.droppedType() == Pawn && !std::binary_search(refLegal.begin(), refLegal.end(), w);
                if (isBetween(m.to()) && !mates) expected.push_back(w);
            } else if (m.movedType() != King && (m.to() == c || isBetween(m.to())) && !reference::evasionsOmit(m, us)) {
                expected.push_back(w);
            }
        }
    }
    std::sort(expected.begin(), expected.end());
    return expected;
}

struct Coverage {
    int positions = 0, inCheck = 0, matingPawnDrops = 0, omittedEvasions = 0;
};

void compareWithReference(const reference::Board& board, Coverage& coverage) {
    const std::string sfen = board.sfen();
    SCOPED_TRACE(sfen);
    Position pos;
    ASSERT_TRUE(pos.set(sfen, nullptr));
    const Color us = pos.turn();
    const Words refPseudo = sorted(reference::pseudoLegalMoves(board));
    const Words refLegal = sorted(reference::legalMoves(board));
    const Words legal = sorted(generate<AllLegal>(pos));
    ASSERT_EQ(pos.inCheck(), reference::inCheck(board));
    EXPECT_FALSE(hasDuplicates(legal));
    ++coverage.positions;

    if (pos.inCheck()) {
        ++coverage.inCheck;
        const Words expected = without(refLegal, [us](Move m) { return reference::evasionsOmit(m, us); });
        EXPECT_EQ(legal, expected);
        coverage.omittedEvasions += static_cast<int>(refLegal.size() - expected.size());
        const Words evasions = sorted(generate<Evasions>(pos));
        EXPECT_FALSE(hasDuplicates(evasions));
        EXPECT_EQ(evasions, expectedEvasions(board, refPseudo, refLegal));
        return;
    }

    EXPECT_EQ(legal, refLegal);
    // The full pseudo-legal list is every move by the rules but the mating pawn drops.
    const Words refDrops = without(refPseudo, [](Move m) { return !m.isDrop(); });
    const Words mating = without(refDrops, [&](Move m) { return std::binary_search(refLegal.begin(), refLegal.end(), m.value()); });
    coverage.matingPawnDrops += static_cast<int>(mating.size());
    const Words pseudo = sorted(generate<AllPseudoLegal>(pos));
    EXPECT_FALSE(hasDuplicates(pseudo));
    EXPECT_EQ(pseudo, without(refPseudo, [&](Move m) { return std::binary_search(mating.begin(), mating.end(), m.value()); }));

    // The search's three lists: disjoint, each of its own kind, together the
    // full list less the named non-promotions.
    const std::vector<Move> captures = generate<CapturesAndPawnPromotions>(pos);
    const std::vector<Move> quiets = generate<QuietsWithoutPawnPromotions>(pos);
    const std::vector<Move> drops = generate<Drops>(pos);
    for (const Move m : captures) EXPECT_TRUE(!m.isDrop() && m.isCaptureOrPawnPromotion()) << m.toUSI();
    for (const Move m : quiets) EXPECT_TRUE(!m.isDrop() && !m.isCaptureOrPawnPromotion()) << m.toUSI();
    for (const Move m : drops) EXPECT_TRUE(m.isDrop()) << m.toUSI();
    std::vector<Move> all = captures;
    all.insert(all.end(), quiets.begin(), quiets.end());
    all.insert(all.end(), drops.begin(), drops.end());
    const Words search = sorted(all);
    EXPECT_FALSE(hasDuplicates(search));
    EXPECT_EQ(search, without(pseudo, [us](Move m) { return searchListsOmit(m, us); }));

    // Recaptures onto every enemy piece: one move per attacker, promoting when it may.
    for (Square to = 0; to < SquareCount; ++to) {
        if (pos.piece(to) == NoPiece || pieceToColor(pos.piece(to)) == us) continue;
        const Words onto = without(refPseudo, [to](Move m) { return m.isDrop() || m.to() != to; });
        const Words expected = without(onto, [&](Move m) {
            return !m.isPromotion() && std::binary_search(onto.begin(), onto.end(), m.value() | PromotionBit);
        });
        EXPECT_EQ(sorted(recaptures(pos, to)), expected) << "recaptures onto " << to;
    }
}

TEST(GenerateMoves, MatchesNaiveGeneratorOverRandomGames) {
    const std::string starts[] = {
        DefaultStartPositionSFEN,
        // Middle games with many pieces in hand.
        "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1",
        "lnsgk4/9/9/9/9/9/9/9/4KGSNL b RBGSNL9Prbgsnl9p 1",
        "4k4/9/9/9/9/9/9/9/4K4 b RB2G2S2N2L9Prb2g2s2n2l9p 1",
        // Kings, rooks, bishops and pawns inside their own promotion zones: checks
        // answered there are where the evasion list leaves non-promotions out.
        "9/1R2K2B1/PPP3PPP/9/9/9/ppp3ppp/1b2k2r1/9 b 2G2S2N2L3P2g2s2n2l3p 1",
    };
    std::mt19937 rng(20240611);
    Coverage coverage;
    for (const std::string& start : starts) {
        for (int game = 0; game < 10; ++game) {
            reference::Board board = PlainBoard::of(positionFrom(start));
            for (int ply = 0; ply < 160; ++ply) {
                compareWithReference(board, coverage);
                if (::testing::Test::HasFatalFailure() || ::testing::Test::HasFailure()) return;
                const std::vector<Move> legal = reference::legalMoves(board);
                if (legal.empty()) break;
                // Every other move a check when there is one: evasions are the rarer lists.
                std::vector<Move> checks;
                if (ply % 2 == 0)
                    for (const Move m : legal)
                        if (reference::inCheck(board.after(m))) checks.push_back(m);
                const std::vector<Move>& choice = checks.empty() ? legal : checks;
                board = board.after(choice[rng() % choice.size()]);
            }
        }
    }
    // The games must have reached what the comparison is about.
    EXPECT_GT(coverage.positions, 3000);
    EXPECT_GT(coverage.inCheck, 100);
    EXPECT_GT(coverage.omittedEvasions, 0);
    RecordProperty("positions", coverage.positions);
    RecordProperty("inCheck", coverage.inCheck);
    RecordProperty("matingPawnDrops", coverage.matingPawnDrops);
    RecordProperty("omittedEvasions", coverage.omittedEvasions);
}

}  // namespace
