#pragma once

// Attack, line and check tables, all built once by initTable() at start-up and
// read-only afterwards.  Sliding attacks are magic-multiplication lookups
// (rook, bishop) and file-occupancy lookups (lance).

#include <cstdint>

#include "board/bitboard.hpp"

// Rook and bishop magic lookups.
constexpr int RookAttackTableSize = 512000;
constexpr int BishopAttackTableSize = 20224;

extern Bitboard RookBlockMask[SquareCount];
extern Bitboard BishopBlockMask[SquareCount];
extern const int32_t RookBlockBits[SquareCount];
extern const int32_t BishopBlockBits[SquareCount];
extern const int32_t RookShiftBits[SquareCount];
extern const int32_t BishopShiftBits[SquareCount];
extern const uint64_t RookMagic[SquareCount];
extern const uint64_t BishopMagic[SquareCount];
extern int32_t RookAttackIndex[SquareCount];
extern int32_t BishopAttackIndex[SquareCount];
extern Bitboard RookAttack[RookAttackTableSize];
extern Bitboard BishopAttack[BishopAttackTableSize];

// Lance: 7-bit occupancy of rank indices 1..7 of the square's file.
extern const int32_t Slide[SquareCount];
extern Bitboard LanceAttack[ColorCount][SquareCount][128];

// Stepping pieces, by the colour of the mover.
extern Bitboard KingAttack[SquareCount];
extern Bitboard GoldAttack[ColorCount][SquareCount];
extern Bitboard SilverAttack[ColorCount][SquareCount];
extern Bitboard KnightAttack[ColorCount][SquareCount];
extern Bitboard PawnAttack[ColorCount][SquareCount];

// Lines through two squares.  Readers test bit 2 (rook line) and bit 4 (bishop line).
enum SquareRelationType : int32_t {
    RelationNone = 0,
    RelationFile = 2,
    RelationRank = 3,
    RelationDiagonal = 4,
    RelationAntiDiagonal = 5,
};
extern int32_t SquareRelation[SquareCount][SquareCount];
extern Bitboard BetweenBB[SquareCount][SquareCount];

// Attacks on an empty board.
extern Bitboard RookAttackToEdge[SquareCount];
extern Bitboard BishopAttackToEdge[SquareCount];
extern Bitboard LanceAttackToEdge[ColorCount][SquareCount];

// Supersets of the squares from which a piece of colour c can give check to a
// king on k in one move (promotions included); blockers are not considered.
extern Bitboard GoldCheckTable[ColorCount][SquareCount];
extern Bitboard SilverCheckTable[ColorCount][SquareCount];
extern Bitboard KnightCheckTable[ColorCount][SquareCount];
extern Bitboard LanceCheckTable[ColorCount][SquareCount];

// Builds every table above, then the opening book's key tables.
void initTable();

inline uint64_t rookAttackIndex(Square sq, const Bitboard& occupied) {
    return ((occupied & RookBlockMask[sq]).merge() * RookMagic[sq]) >> RookShiftBits[sq];
}
inline uint64_t bishopAttackIndex(Square sq, const Bitboard& occupied) {
    return ((occupied & BishopBlockMask[sq]).merge() * BishopMagic[sq]) >> BishopShiftBits[sq];
}

inline Bitboard rookAttack(Square sq, const Bitboard& occupied) {
    return RookAttack[RookAttackIndex[sq] + rookAttackIndex(sq, occupied)];
}
inline Bitboard bishopAttack(Square sq, const Bitboard& occupied) {
    return BishopAttack[BishopAttackIndex[sq] + bishopAttackIndex(sq, occupied)];
}
inline Bitboard lanceAttack(Color c, Square sq, const Bitboard& occupied) {
    const int word = sq >= 63 ? 1 : 0;
    return LanceAttack[c][sq][(occupied.words[word] >> Slide[sq]) & 127];
}
inline Bitboard horseAttack(Square sq, const Bitboard& occupied) { return bishopAttack(sq, occupied) | KingAttack[sq]; }
inline Bitboard dragonAttack(Square sq, const Bitboard& occupied) { return rookAttack(sq, occupied) | KingAttack[sq]; }
inline Bitboard kingAttack(Square sq) { return KingAttack[sq]; }
inline Bitboard goldAttack(Color c, Square sq) { return GoldAttack[c][sq]; }
inline Bitboard silverAttack(Color c, Square sq) { return SilverAttack[c][sq]; }
inline Bitboard knightAttack(Color c, Square sq) { return KnightAttack[c][sq]; }
inline Bitboard pawnAttack(Color c, Square sq) { return PawnAttack[c][sq]; }

inline Bitboard rookAttackToEdge(Square sq) { return RookAttackToEdge[sq]; }
inline Bitboard bishopAttackToEdge(Square sq) { return BishopAttackToEdge[sq]; }
inline Bitboard lanceAttackToEdge(Color c, Square sq) { return LanceAttackToEdge[c][sq]; }

inline Bitboard betweenBB(Square a, Square b) { return BetweenBB[a][b]; }
inline bool isRookLine(Square a, Square b) { return (SquareRelation[a][b] & 2) != 0; }
inline bool isBishopLine(Square a, Square b) { return (SquareRelation[a][b] & 4) != 0; }
// Whether a piece may go from `from` to `to` without uncovering the king on
// `king`: it is not in `pinned`, or it stays on its pin line.
inline bool pinAllowsMove(const Bitboard& pinned, Square from, Square to, Square king) {
    return !pinned.isSet(from) || SquareRelation[from][to] == SquareRelation[from][king];
}
// Whether a move from `from` to `to` uncovers a check on the king on `king`:
// the piece is one of `discoverers` and leaves its line to that king (along
// the line, towards it or away, it keeps blocking).
inline bool discoversCheck(const Bitboard& discoverers, Square from, Square to, Square king) {
    return discoverers.isSet(from) && SquareRelation[from][to] != SquareRelation[from][king];
}
// True when c lies strictly between a and b or on their line beyond: the three are aligned.
inline bool isAligned(Square a, Square b, Square c) {
    const int32_t r = SquareRelation[a][b];
    return r != RelationNone && r == SquareRelation[a][c];
}
