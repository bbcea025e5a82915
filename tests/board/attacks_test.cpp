#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <random>
#include <vector>

#include "board/attacks.hpp"

// Every table is checked against a reference written here from file/rank
// coordinates, without the table builder's square arithmetic.

namespace {

struct Step {
    int file, rank;
};

bool onBoard(int f, int r) { return 0 <= f && f < 9 && 0 <= r && r < 9; }
Square at(int f, int r) { return f * 9 + r; }

Bitboard bb(std::initializer_list<Square> squares) {
    Bitboard b;
    for (Square s : squares) b.set(s);
    return b;
}

constexpr Step RookSteps[] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
constexpr Step BishopSteps[] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

// Each ray up to the board's edge or its first occupied square, which is included.
template <size_t N>
Bitboard rayWalk(Square s, const Bitboard& occupied, const Step (&steps)[N]) {
    Bitboard result;
    for (const Step& d : steps) {
        for (int f = s / 9 + d.file, r = s % 9 + d.rank; onBoard(f, r); f += d.file, r += d.rank) {
            result.set(at(f, r));
            if (occupied.isSet(at(f, r))) break;
        }
    }
    return result;
}

// A lance advances towards rank index 0 for Black, towards 8 for White.
int forward(Color c) { return c == Black ? -1 : 1; }

Bitboard lanceWalk(Color c, Square s, const Bitboard& occupied) {
    const Step ahead[] = {{0, forward(c)}};
    return rayWalk(s, occupied, ahead);
}

// Squares a stepping piece of colour c reaches from s; steps are written for Black.
Bitboard steps(Color c, Square s, std::initializer_list<Step> blackSteps) {
    Bitboard result;
    for (const Step& d : blackSteps) {
        const int f = s / 9 + d.file, r = s % 9 + (c == Black ? d.rank : -d.rank);
        if (onBoard(f, r)) result.set(at(f, r));
    }
    return result;
}
Bitboard goldSteps(Color c, Square s) { return steps(c, s, {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {0, 1}}); }
Bitboard silverSteps(Color c, Square s) { return steps(c, s, {{-1, -1}, {0, -1}, {1, -1}, {-1, 1}, {1, 1}}); }
Bitboard knightSteps(Color c, Square s) { return steps(c, s, {{-1, -2}, {1, -2}}); }
Bitboard pawnSteps(Color c, Square s) { return steps(c, s, {{0, -1}}); }
Bitboard kingSteps(Square s) {
    return steps(Black, s, {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}});
}

bool inZone(Color c, Square s) { return c == Black ? s % 9 <= 2 : s % 9 >= 6; }

// The squares of a slider's rays that can hide what lies beyond: every ray
// square except the last one before the edge.
template <size_t N>
Bitboard relevantSquares(Square s, const Step (&dirs)[N]) {
    Bitboard result;
    for (const Step& d : dirs) {
        for (int f = s / 9 + d.file, r = s % 9 + d.rank; onBoard(f + d.file, r + d.rank); f += d.file, r += d.rank)
            result.set(at(f, r));
    }
    return result;
}

std::vector<Square> squaresOf(Bitboard b) {
    std::vector<Square> v;
    while (b.isAny()) v.push_back(b.pop());
    return v;
}

Bitboard subsetOf(const std::vector<Square>& squares, uint32_t index) {
    Bitboard b;
    for (size_t j = 0; j < squares.size(); ++j)
        if (index & (1u << j)) b.set(squares[j]);
    return b;
}

Bitboard randomBoard(std::mt19937_64& rng) { return Bitboard(rng(), rng()) & AllSquaresMask; }

// Every subset of the block mask, alone and with random pieces on the squares
// outside the mask (which must not change the answer).
template <typename Lookup, size_t N>
void checkSliderOnEverySubset(const char* name, const Bitboard (&blockMask)[SquareCount], Lookup lookup,
                              const Step (&dirs)[N]) {
    std::mt19937_64 rng(12345);
    int failures = 0;
    for (Square s = 0; s < SquareCount && failures < 5; ++s) {
        ASSERT_EQ(blockMask[s], relevantSquares(s, dirs)) << name << " block mask of square " << s;
        const std::vector<Square> maskSquares = squaresOf(blockMask[s]);
        const Bitboard outside = AllSquaresMask.andNot(blockMask[s]);
        for (uint32_t i = 0; i < (1u << maskSquares.size()) && failures < 5; ++i) {
            const Bitboard subset = subsetOf(maskSquares, i);
            const Bitboard noisy = subset | (randomBoard(rng) & outside);
            if (lookup(s, subset) != rayWalk(s, subset, dirs) || lookup(s, noisy) != rayWalk(s, noisy, dirs)) {
                ADD_FAILURE() << name << " attack of square " << s << " differs on block subset " << i;
                ++failures;
            }
        }
    }
}

TEST(SliderAttacks, RookMatchesRayWalkOnEveryOccupancy) {
    checkSliderOnEverySubset("rook", RookBlockMask, rookAttack, RookSteps);
}

TEST(SliderAttacks, BishopMatchesRayWalkOnEveryOccupancy) {
    checkSliderOnEverySubset("bishop", BishopBlockMask, bishopAttack, BishopSteps);
}

TEST(SliderAttacks, BlockSizesShiftsAndTableLayout) {
    int32_t rookTotal = 0, bishopTotal = 0;
    for (Square s = 0; s < SquareCount; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(RookBlockMask[s].popCount(), RookBlockBits[s]);
        EXPECT_EQ(BishopBlockMask[s].popCount(), BishopBlockBits[s]);
        EXPECT_EQ(RookShiftBits[s], (s == 17 || s == 53) ? 50 : 64 - RookBlockBits[s]);
        EXPECT_EQ(BishopShiftBits[s], 64 - BishopBlockBits[s]);
        EXPECT_EQ(RookAttackIndex[s], rookTotal);
        EXPECT_EQ(BishopAttackIndex[s], bishopTotal);
        rookTotal += 1 << (64 - RookShiftBits[s]);
        bishopTotal += 1 << (64 - BishopShiftBits[s]);
    }
    EXPECT_EQ(rookTotal, RookAttackTableSize);
    EXPECT_EQ(bishopTotal, BishopAttackTableSize);
    // 2i and 6i own 16,384 entries for their 8,192 subsets.
    EXPECT_EQ(RookAttackIndex[18] - RookAttackIndex[17], 16384);
    EXPECT_EQ(RookAttackIndex[54] - RookAttackIndex[53], 16384);
    EXPECT_EQ(RookBlockBits[17], 13);
    EXPECT_EQ(RookBlockBits[53], 13);
    EXPECT_EQ(RookBlockBits[0], 14);
    EXPECT_EQ(RookBlockBits[80], 14);
    EXPECT_EQ(BishopBlockBits[40], 12);
    EXPECT_EQ(BishopBlockBits[0], 7);
    EXPECT_EQ(RookMagic[0], 0x140000400809300ULL);
    EXPECT_EQ(BishopMagic[0], 0x20101042c8200428ULL);
}

TEST(SliderAttacks, LanceMatchesRayWalkOnEveryFileOccupancy) {
    std::mt19937_64 rng(777);
    for (Color c : {Black, White}) {
        for (Square s = 0; s < SquareCount; ++s) {
            const std::vector<Square> file = squaresOf(FileMask[s / 9]);
            // All 512 states of the file, the 128 inner ones among them, each
            // with random pieces on the other files.
            for (uint32_t i = 0; i < 512; ++i) {
                const Bitboard occupied = subsetOf(file, i) | (randomBoard(rng).andNot(FileMask[s / 9]));
                ASSERT_EQ(lanceAttack(c, s, occupied), lanceWalk(c, s, occupied))
                    << "colour " << c << " square " << s << " file state " << i;
            }
            EXPECT_EQ(LanceAttackToEdge[c][s], lanceWalk(c, s, Bitboard()));
        }
    }
}

TEST(SliderAttacks, EdgeCases) {
    const Bitboard empty;
    EXPECT_EQ(rookAttack(40, empty).popCount(), 16);
    EXPECT_EQ(rookAttack(40, bb({38, 58})), bb({38, 39, 41, 42, 43, 44, 4, 13, 22, 31, 49, 58}));
    EXPECT_EQ(rookAttack(0, empty), bb({1, 2, 3, 4, 5, 6, 7, 8, 9, 18, 27, 36, 45, 54, 63, 72}));
    EXPECT_EQ(RookBlockMask[0], bb({1, 2, 3, 4, 5, 6, 7, 9, 18, 27, 36, 45, 54, 63}));
    EXPECT_EQ(bishopAttack(0, empty), bb({10, 20, 30, 40, 50, 60, 70, 80}));
    // Pieces on both words at once: the merged index must still tell them apart.
    EXPECT_EQ(rookAttack(63, bb({0, 9, 65, 72})), bb({9, 18, 27, 36, 45, 54, 64, 65, 72}));
    EXPECT_EQ(bishopAttack(40, bb({30, 60, 64, 16})), bb({30, 50, 60, 32, 24, 16, 48, 56, 64}));
    EXPECT_EQ(lanceAttack(Black, 44, empty), bb({36, 37, 38, 39, 40, 41, 42, 43}));
    EXPECT_EQ(lanceAttack(Black, 44, bb({42})), bb({42, 43}));
    EXPECT_EQ(lanceAttack(White, 72, bb({75})), bb({73, 74, 75}));
    EXPECT_EQ(horseAttack(40, empty), bishopAttack(40, empty) | kingSteps(40));
    EXPECT_EQ(dragonAttack(0, bb({1, 9})), bb({1, 9, 10}));
    EXPECT_EQ(rookAttackToEdge(40), rookAttack(40, empty));
    EXPECT_EQ(bishopAttackToEdge(80), bishopAttack(80, empty));
}

TEST(StepAttacks, MatchStepPatternsOnEverySquare) {
    for (Square s = 0; s < SquareCount; ++s) {
        EXPECT_EQ(kingAttack(s), kingSteps(s)) << s;
        for (Color c : {Black, White}) {
            SCOPED_TRACE(testing::Message() << "colour " << c << " square " << s);
            EXPECT_EQ(goldAttack(c, s), goldSteps(c, s));
            EXPECT_EQ(silverAttack(c, s), silverSteps(c, s));
            EXPECT_EQ(knightAttack(c, s), knightSteps(c, s));
            EXPECT_EQ(pawnAttack(c, s), pawnSteps(c, s));
        }
    }
    EXPECT_EQ(knightAttack(Black, 40), bb({29, 47}));
    EXPECT_EQ(pawnAttack(Black, 40), bb({39}));
    for (int f = 0; f < 9; ++f) {
        EXPECT_TRUE(knightAttack(Black, at(f, 0)).isEmpty());
        EXPECT_TRUE(knightAttack(Black, at(f, 1)).isEmpty());
        EXPECT_TRUE(knightAttack(White, at(f, 7)).isEmpty());
        EXPECT_TRUE(pawnAttack(White, at(f, 8)).isEmpty());
    }
    EXPECT_EQ(knightAttack(Black, 2), bb({9}));  // 1c: only 2a is on the board
    EXPECT_EQ(goldAttack(White, 80), bb({71, 79}));
}

TEST(Lines, RelationAndBetweenMatchAWalkForEveryPair) {
    for (Square a = 0; a < SquareCount; ++a) {
        for (Square b = 0; b < SquareCount; ++b) {
            const int df = b / 9 - a / 9, dr = b % 9 - a % 9;
            int expected = RelationNone;
            if (a != b) {
                if (df == 0) expected = RelationFile;
                else if (dr == 0) expected = RelationRank;
                else if (dr == df) expected = RelationDiagonal;
                else if (dr == -df) expected = RelationAntiDiagonal;
            }
            Bitboard between;
            if (expected != RelationNone) {
                const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
                for (int f = a / 9 + sf, r = a % 9 + sr; at(f, r) != b; f += sf, r += sr) between.set(at(f, r));
            }
            ASSERT_EQ(SquareRelation[a][b], expected) << a << " " << b;
            ASSERT_EQ(betweenBB(a, b), between) << a << " " << b;
            ASSERT_EQ(isRookLine(a, b), expected == RelationFile || expected == RelationRank);
            ASSERT_EQ(isBishopLine(a, b), expected == RelationDiagonal || expected == RelationAntiDiagonal);
        }
    }
}

TEST(Lines, EdgeCases) {
    EXPECT_EQ(betweenBB(0, 80), bb({10, 20, 30, 40, 50, 60, 70}));
    EXPECT_EQ(betweenBB(80, 0), betweenBB(0, 80));
    EXPECT_EQ(betweenBB(8, 72), bb({16, 24, 32, 40, 48, 56, 64}));  // crosses the word boundary
    EXPECT_EQ(betweenBB(4, 76), bb({13, 22, 31, 40, 49, 58, 67}));
    EXPECT_TRUE(betweenBB(0, 1).isEmpty());
    EXPECT_TRUE(betweenBB(0, 11).isEmpty());
    EXPECT_TRUE(betweenBB(40, 40).isEmpty());
    EXPECT_EQ(SquareRelation[0][80], RelationDiagonal);
    EXPECT_EQ(SquareRelation[8][72], RelationAntiDiagonal);
    EXPECT_EQ(SquareRelation[8][9], RelationNone);  // 1i and 2a: consecutive numbers, no line
    EXPECT_EQ(SquareRelation[40][40], RelationNone);
    EXPECT_TRUE(isAligned(0, 80, 40));
    EXPECT_FALSE(isAligned(0, 80, 41));
}

// Brute force on an empty board: the origins from which a piece of colour c,
// not already attacking the king on k, can move once (promoting where allowed)
// to a square from which it attacks k.
enum class Kind { Gold, Silver, Knight };

Bitboard stepMoves(Kind kind, Color c, Square s) {
    switch (kind) {
        case Kind::Gold: return goldSteps(c, s);
        case Kind::Silver: return silverSteps(c, s);
        case Kind::Knight: return knightSteps(c, s);
    }
    return Bitboard();
}

Bitboard trueStepCheckOrigins(Kind kind, Color c, Square k) {
    Bitboard origins;
    for (Square x = 0; x < SquareCount; ++x) {
        if (x == k || stepMoves(kind, c, x).isSet(k)) continue;
        for (Bitboard to = stepMoves(kind, c, x); to.isAny();) {
            const Square s = to.pop();
            const bool mayPromote = kind != Kind::Gold && (inZone(c, x) || inZone(c, s));
            if (stepMoves(kind, c, s).isSet(k) || (mayPromote && goldSteps(c, s).isSet(k))) origins.set(x);
        }
    }
    return origins;
}

// Lance origins, with at most one piece on the lance's file besides the king:
// a lance behind a blocker can capture it and then give check.
Bitboard trueLanceCheckOrigins(Color c, Square k) {
    Bitboard origins;
    for (Square x = 0; x < SquareCount; ++x) {
        if (x == k) continue;
        std::vector<Bitboard> boards{Bitboard()};
        for (Square b : squaresOf(FileMask[x / 9]))
            if (b != x && b != k) boards.push_back(SetMaskBB[b]);
        for (const Bitboard& blockers : boards) {
            const Bitboard occupied = blockers | SetMaskBB[k];
            if (lanceWalk(c, x, occupied).isSet(k)) continue;
            for (Bitboard to = lanceWalk(c, x, occupied); to.isAny();) {
                const Square s = to.pop();
                const bool mayPromote = inZone(c, x) || inZone(c, s);
                if (lanceWalk(c, s, occupied).isSet(k) || (mayPromote && goldSteps(c, s).isSet(k))) origins.set(x);
            }
        }
    }
    return origins;
}

struct CheckCase {
    const char* name;
    const Bitboard (*table)[SquareCount];
    Bitboard (*origins)(Color, Square);
};

const CheckCase CheckCases[] = {
    {"gold", GoldCheckTable, [](Color c, Square k) { return trueStepCheckOrigins(Kind::Gold, c, k); }},
    {"silver", SilverCheckTable, [](Color c, Square k) { return trueStepCheckOrigins(Kind::Silver, c, k); }},
    {"knight", KnightCheckTable, [](Color c, Square k) { return trueStepCheckOrigins(Kind::Knight, c, k); }},
    {"lance", LanceCheckTable, trueLanceCheckOrigins},
};

// Missing an origin would make the mate search miss a mate.
TEST(CheckTables, CoverEveryCheckingMove) {
    for (const CheckCase& cc : CheckCases) {
        for (Color c : {Black, White}) {
            for (Square k = 0; k < SquareCount; ++k) {
                const Bitboard missing = cc.origins(c, k).andNot(cc.table[c][k]);
                EXPECT_TRUE(missing.isEmpty()) << cc.name << " colour " << c << " king " << k << " misses square "
                                               << missing.firstOneFromSQ11();
            }
        }
    }
}

// On an empty board the tables hold nothing else: no square from which no
// such move exists, none that already gives check, never the king's square.
TEST(CheckTables, HoldNoSquareWithoutACheckingMove) {
    for (const CheckCase& cc : CheckCases) {
        for (Color c : {Black, White}) {
            for (Square k = 0; k < SquareCount; ++k) {
                const Bitboard extra = cc.table[c][k].andNot(cc.origins(c, k));
                EXPECT_TRUE(extra.isEmpty()) << cc.name << " colour " << c << " king " << k << " holds square "
                                             << extra.firstOneFromSQ11();
            }
        }
    }
    // King on 4c: a silver on 6d checks only by entering the zone on 5c and promoting.
    EXPECT_TRUE(SilverCheckTable[Black][29].isSet(48));
    EXPECT_TRUE(LanceCheckTable[Black][40].isSet(44));   // 5i behind the king on 5e
    EXPECT_FALSE(LanceCheckTable[Black][40].isSet(41));  // 5f already gives check
}

}  // namespace
