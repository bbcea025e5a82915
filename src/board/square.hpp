#pragma once

// Squares, files, ranks, colours, piece types and pieces: the value types
// every other part of the engine is written in.

#include <cstdint>

// A square is file index * 9 + rank index, so one file is nine consecutive squares.
using Square = int32_t;
constexpr Square SquareCount = 81;
constexpr Square SquareNone = SquareCount;

enum File : int32_t { File1, File2, File3, File4, File5, File6, File7, File8, File9, FileCount };
enum Rank : int32_t { Rank1, Rank2, Rank3, Rank4, Rank5, Rank6, Rank7, Rank8, Rank9, RankCount };

// Neighbour steps; callers guard against leaving the board and wrapping files.
constexpr Square DeltaN = -1;   // towards Rank1
constexpr Square DeltaS = +1;   // towards Rank9
constexpr Square DeltaE = -9;   // towards File1
constexpr Square DeltaW = +9;   // towards File9
constexpr Square DeltaNE = DeltaN + DeltaE;
constexpr Square DeltaNW = DeltaN + DeltaW;
constexpr Square DeltaSE = DeltaS + DeltaE;
constexpr Square DeltaSW = DeltaS + DeltaW;

constexpr Square makeSquare(File f, Rank r) { return static_cast<Square>(f) * 9 + static_cast<Square>(r); }
constexpr bool isSquare(int s) { return 0 <= s && s < SquareCount; }

namespace detail {
struct SquareTables {
    int32_t file[SquareCount];
    int32_t rank[SquareCount];
    constexpr SquareTables() : file(), rank() {
        for (int s = 0; s < SquareCount; ++s) {
            file[s] = s / 9;
            rank[s] = s % 9;
        }
    }
};
inline constexpr SquareTables squareTables{};
}  // namespace detail

inline constexpr const int32_t (&SquareToFile)[SquareCount] = detail::squareTables.file;
inline constexpr const int32_t (&SquareToRank)[SquareCount] = detail::squareTables.rank;

constexpr File makeFile(Square s) { return static_cast<File>(s / 9); }
constexpr Rank makeRank(Square s) { return static_cast<Rank>(s % 9); }

// USI writes a file as a digit and a rank as a letter; CSA writes both as digits.
constexpr char fileToCharUSI(File f) { return static_cast<char>('1' + f); }
constexpr char rankToCharUSI(Rank r) { return static_cast<char>('a' + r); }
constexpr char rankToCharCSA(Rank r) { return static_cast<char>('1' + r); }

enum Color : int32_t { Black, White, ColorCount };
constexpr Color oppositeColor(Color c) { return static_cast<Color>(c ^ 1); }

// Rank index seen from colour c: Black's rank r is White's rank 8 - r.
constexpr Rank relativeRank(Color c, Rank r) { return c == Black ? r : static_cast<Rank>(8 - r); }
// One step towards the opponent.
constexpr Square forwardDelta(Color c) { return c == Black ? DeltaN : DeltaS; }

enum PieceType : int32_t {
    NoType,
    Pawn,
    Lance,
    Knight,
    Silver,
    Bishop,
    Rook,
    Gold,
    King,
    PromotedPawn,
    PromotedLance,
    PromotedKnight,
    PromotedSilver,
    Horse,
    Dragon,
    PieceTypeCount,
    // Aliases used where the text means "any occupied square" or a promoted form.
    Occupied = NoType,
};
constexpr int32_t PromotionOffset = 8;

constexpr bool canPromote(PieceType pt) { return Pawn <= pt && pt <= Rook; }
constexpr PieceType promotedType(PieceType pt) { return static_cast<PieceType>(pt + PromotionOffset); }
// The unpromoted form of a type (Gold and King are their own).
constexpr PieceType unpromotedType(PieceType pt) {
    return pt > King ? static_cast<PieceType>(pt - PromotionOffset) : pt;
}
constexpr bool isGoldMover(PieceType pt) { return pt == Gold || (PromotedPawn <= pt && pt <= PromotedSilver); }

enum Piece : int32_t {
    NoPiece = 0,
    BlackPawn = 1, BlackLance, BlackKnight, BlackSilver, BlackBishop, BlackRook, BlackGold, BlackKing,
    BlackProPawn, BlackProLance, BlackProKnight, BlackProSilver, BlackHorse, BlackDragon,
    WhitePawn = 17, WhiteLance, WhiteKnight, WhiteSilver, WhiteBishop, WhiteRook, WhiteGold, WhiteKing,
    WhiteProPawn, WhiteProLance, WhiteProKnight, WhiteProSilver, WhiteHorse, WhiteDragon,
    PieceCodeCount = 32,
};

constexpr Piece makePiece(Color c, PieceType pt) { return static_cast<Piece>(c * 16 + pt); }
constexpr PieceType pieceToPieceType(Piece p) { return static_cast<PieceType>(p & 15); }
constexpr Color pieceToColor(Piece p) { return static_cast<Color>(p >> 4); }
constexpr Piece promotePiece(Piece p) { return static_cast<Piece>(p + PromotionOffset); }

// A pawn or lance of colour c on c's last rank, or a knight on its last two,
// could never move again: no position may hold one and no move may leave one.
constexpr bool canNeverMoveAgain(Color c, PieceType pt, Square sq) {
    const Rank r = relativeRank(c, makeRank(sq));
    return ((pt == Pawn || pt == Lance) && r == Rank1) || (pt == Knight && r <= Rank2);
}
