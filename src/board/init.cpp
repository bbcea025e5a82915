// The computed attack, line and check tables and initTable(), which fills them
// once at start-up.  The constant data (multipliers, shifts, block sizes) is in
// magics.cpp.

#include "board/attacks.hpp"
#include "board/sliderRays.hpp"
#include "usi/book.hpp"

#include <initializer_list>

Bitboard RookBlockMask[SquareCount];
Bitboard BishopBlockMask[SquareCount];
int32_t RookAttackIndex[SquareCount];
int32_t BishopAttackIndex[SquareCount];
Bitboard RookAttack[RookAttackTableSize];
Bitboard BishopAttack[BishopAttackTableSize];

Bitboard LanceAttack[ColorCount][SquareCount][128];

Bitboard KingAttack[SquareCount];
Bitboard GoldAttack[ColorCount][SquareCount];
Bitboard SilverAttack[ColorCount][SquareCount];
Bitboard KnightAttack[ColorCount][SquareCount];
Bitboard PawnAttack[ColorCount][SquareCount];

int32_t SquareRelation[SquareCount][SquareCount];
Bitboard BetweenBB[SquareCount][SquareCount];

Bitboard RookAttackToEdge[SquareCount];
Bitboard BishopAttackToEdge[SquareCount];
Bitboard LanceAttackToEdge[ColorCount][SquareCount];

Bitboard GoldCheckTable[ColorCount][SquareCount];
Bitboard SilverCheckTable[ColorCount][SquareCount];
Bitboard KnightCheckTable[ColorCount][SquareCount];
Bitboard LanceCheckTable[ColorCount][SquareCount];

namespace {

// The subset of mask holding its j-th lowest square exactly when bit j of index is set.
Bitboard indexToOccupied(uint32_t index, Bitboard mask) {
    Bitboard result;
    for (int j = 0; mask.isAny(); ++j) {
        const Square sq = mask.pop();
        if (index & (1u << j)) result.set(sq);
    }
    return result;
}

// The attack of a slider is the union of its two lines' attacks (file and
// rank, or the two diagonals), and each line's part depends only on the pieces
// on that line.  So each line is walked once per subset of its block squares
// and every combination of the two is stored: the same table as walking every
// subset of the whole block mask, at a fraction of the start-up time.
struct LinePart {
    Bitboard occupied;
    Bitboard attack;
};

// Fills parts with every subset of the line's block squares and its attack; returns the count.
int lineParts(Square s, const Bitboard& lineBlock, const Square (&deltas)[2], LinePart* parts) {
    const int count = 1 << lineBlock.popCount();
    for (int i = 0; i < count; ++i) {
        parts[i].occupied = indexToOccupied(static_cast<uint32_t>(i), lineBlock);
        parts[i].attack = slidingAttack(s, parts[i].occupied, deltas);
    }
    return count;
}

template <typename IndexFn>
void initSlider(Bitboard (&blockMask)[SquareCount], const int32_t (&shiftBits)[SquareCount],
                int32_t (&attackIndex)[SquareCount], Bitboard* attack, const Square (&line1)[2],
                const Square (&line2)[2], Bitboard (*makeMask)(Square), IndexFn indexOf) {
    // A line of a 9x9 board holds at most 7 block squares.
    LinePart parts1[128], parts2[128];
    int32_t total = 0;
    for (Square s = 0; s < SquareCount; ++s) {
        blockMask[s] = makeMask(s);
        attackIndex[s] = total;
        const int n1 = lineParts(s, blockMask[s] & slidingAttack(s, Bitboard(), line1), line1, parts1);
        const int n2 = lineParts(s, blockMask[s] & slidingAttack(s, Bitboard(), line2), line2, parts2);
        for (int i = 0; i < n1; ++i)
            for (int j = 0; j < n2; ++j)
                attack[total + indexOf(s, parts1[i].occupied | parts2[j].occupied)] =
                    parts1[i].attack | parts2[j].attack;
        total += int32_t(1) << (64 - shiftBits[s]);
    }
}

// Union of table[s] over the squares s of from.
Bitboard unionOver(Bitboard from, const Bitboard* table) {
    Bitboard result;
    while (from.isAny()) result |= table[from.pop()];
    return result;
}

Bitboard unionOver(Bitboard from, const Bitboard* table, const Bitboard& within) {
    return unionOver(from, table) & within;
}

}  // namespace

void initTable() {
    initSlider(RookBlockMask, RookShiftBits, RookAttackIndex, RookAttack, FileDeltas, RankDeltas, makeRookBlockMask,
               rookAttackIndex);
    initSlider(BishopBlockMask, BishopShiftBits, BishopAttackIndex, BishopAttack, DiagonalDeltas, AntiDiagonalDeltas,
               makeBishopBlockMask, bishopAttackIndex);

    // Under a full board every ray stops at its first square: the neighbours.
    for (Square s = 0; s < SquareCount; ++s)
        KingAttack[s] = bishopAttack(s, AllSquaresMask) | rookAttack(s, AllSquaresMask);

    for (Color c : {Black, White}) {
        for (Square s = 0; s < SquareCount; ++s) {
            const Bitboard ahead = InFrontMask[c][makeRank(s)];
            GoldAttack[c][s] = (ahead & KingAttack[s]) | rookAttack(s, AllSquaresMask);
        }
    }
    for (Color c : {Black, White}) {
        for (Square s = 0; s < SquareCount; ++s) {
            const Bitboard ahead = InFrontMask[c][makeRank(s)];
            SilverAttack[c][s] = (ahead & KingAttack[s]) | bishopAttack(s, AllSquaresMask);
        }
    }
    for (Color c : {Black, White})
        for (Square s = 0; s < SquareCount; ++s)
            PawnAttack[c][s] = SilverAttack[c][s] ^ bishopAttack(s, AllSquaresMask);
    // The knight lands on the two squares diagonally in front of the pawn's square.
    for (Color c : {Black, White}) {
        for (Square s = 0; s < SquareCount; ++s) {
            KnightAttack[c][s] = Bitboard();
            if (PawnAttack[c][s].isEmpty()) continue;
            const Square f = PawnAttack[c][s].firstOneFromSQ11();
            KnightAttack[c][s] = InFrontMask[c][makeRank(s)] & SilverAttack[Black][f] & SilverAttack[White][f];
        }
    }

    // Only rank indices 1..7 can block a lance; the lookup takes those seven bits of the file.
    for (Color c : {Black, White}) {
        for (Square s = 0; s < SquareCount; ++s) {
            const Bitboard ahead = InFrontMask[c][makeRank(s)];
            const Bitboard inner = FileMask[makeFile(s)].andNot(Rank1Mask | Rank9Mask);
            for (uint32_t k = 0; k < 128; ++k)
                LanceAttack[c][s][k] = rookAttack(s, indexToOccupied(k, inner)) & ahead;
        }
    }

    for (Square a = 0; a < SquareCount; ++a) {
        for (Square b = 0; b < SquareCount; ++b) {
            const int df = SquareToFile[a] - SquareToFile[b];
            const int dr = SquareToRank[a] - SquareToRank[b];
            int32_t relation = RelationNone;
            if (a == b) relation = RelationNone;
            else if (df == 0) relation = RelationFile;
            else if (dr == 0) relation = RelationRank;
            else if (dr == df) relation = RelationDiagonal;
            else if (dr == -df) relation = RelationAntiDiagonal;
            SquareRelation[a][b] = relation;
        }
    }

    for (Square s = 0; s < SquareCount; ++s) {
        RookAttackToEdge[s] = rookAttack(s, Bitboard());
        BishopAttackToEdge[s] = bishopAttack(s, Bitboard());
    }
    for (Color c : {Black, White})
        for (Square s = 0; s < SquareCount; ++s) LanceAttackToEdge[c][s] = LanceAttack[c][s][0];

    for (Square a = 0; a < SquareCount; ++a) {
        for (Square b = 0; b < SquareCount; ++b) {
            Bitboard between;
            if (a != b) {
                if (SquareRelation[a][b] & 2)
                    between = rookAttack(b, SetMaskBB[a]) & rookAttack(a, SetMaskBB[b]);
                else if (SquareRelation[a][b] & 4)
                    between = bishopAttack(b, SetMaskBB[a]) & bishopAttack(a, SetMaskBB[b]);
            }
            BetweenBB[a][b] = between;
        }
    }

    // The opponent's step patterns are the mover's turned by half a turn, so
    // X[them][k] is where a mover's piece of kind X attacks k from.
    for (Color c : {Black, White}) {
        const Color them = oppositeColor(c);
        const Bitboard zone = promotionZoneMask(c);
        for (Square k = 0; k < SquareCount; ++k) {
            GoldCheckTable[c][k] = unionOver(GoldAttack[them][k], GoldAttack[them])
                                       .andNot(GoldAttack[them][k] | SetMaskBB[k]);
        }
        for (Square k = 0; k < SquareCount; ++k) {
            const Bitboard goldChecks = GoldAttack[them][k];
            const Bitboard edgeOfZone = c == Black ? Rank4Mask : Rank6Mask;
            const Bitboard plain = unionOver(SilverAttack[them][k], SilverAttack[them]);
            const Bitboard promoteInZone = unionOver(goldChecks, SilverAttack[them], zone);
            const Bitboard promoteEntering = unionOver(goldChecks & zone, SilverAttack[them], edgeOfZone);
            SilverCheckTable[c][k] =
                (plain | promoteInZone | promoteEntering).andNot(SilverAttack[them][k] | SetMaskBB[k]);
        }
        for (Square k = 0; k < SquareCount; ++k) {
            KnightCheckTable[c][k] = unionOver(KnightAttack[them][k], KnightAttack[them])
                                     | unionOver(GoldAttack[them][k] & zone, KnightAttack[them]);
        }
        for (Square k = 0; k < SquareCount; ++k) {
            const Bitboard reach = LanceAttackToEdge[them][k]
                                   | unionOver(GoldAttack[them][k] & zone, LanceAttackToEdge[them]);
            LanceCheckTable[c][k] = reach.andNot(SetMaskBB[k] | PawnAttack[them][k]);
        }
    }

    // Last step: the opening book's key tables.
    Book::init();
}
