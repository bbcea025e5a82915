/*
 * Builds a position from SFEN text, computes its keys, material and checkers from scratch, prints
 * it in CSA style and finds the pieces that attack a square. Parsing fills a separate Position
 * that is copied over the target as the last step, so a rejected text leaves the target unchanged.
 * The Zobrist tables have to be filled before a position is set, because the root keys are sums of
 * their entries. The attack queries read the same bitboards that the parser fills.
 */
#include "board/position.hpp"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "board/mt64bit.hpp"
#include "board/pieceScore.hpp"
#include "search/syncCout.hpp"

const std::string DefaultStartPositionSFEN = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";

MT64bit g_mt64bit(5489);

// Upper case is Black and lower case White. Promoted pieces have no entry, because the parser
// handles the plus sign itself.
const CharToPieceUSI g_charToPieceUSI = {
    {'P', BlackPawn},   {'L', BlackLance},  {'N', BlackKnight}, {'S', BlackSilver},
    {'B', BlackBishop}, {'R', BlackRook},   {'G', BlackGold},   {'K', BlackKing},
    {'p', WhitePawn},   {'l', WhiteLance},  {'n', WhiteKnight}, {'s', WhiteSilver},
    {'b', WhiteBishop}, {'r', WhiteRook},   {'g', WhiteGold},   {'k', WhiteKing},
};

Key Position::zobrist_[PieceTypeCount][SquareCount][ColorCount];
Key Position::zobHand_[HandPieceCount][ColorCount];

namespace {

// How many pieces of each unpromoted kind a full set has (kings aside).
constexpr int FullSetCount[PieceTypeCount] = {0, 18, 4, 4, 4, 2, 2, 4, 2, 0, 0, 0, 0, 0, 0};

// Keeps the ply count far from overflow on absurd move numbers.
constexpr long long MaxMoveNumber = 1000000;

// The piece an SFEN letter names, or NoPiece for any other character.
Piece pieceOfLetter(char c) {
    const auto it = g_charToPieceUSI.find(c);
    return it == g_charToPieceUSI.end() ? NoPiece : it->second;
}

}  // namespace

// The entries depend on the order of the draws, so changing the loop nesting, or drawing from the
// generator beforehand, changes the keys.
void Position::initZobrist() {
    // Clearing the lowest bit makes each entry even, so sums and multiples of entries leave bit 0
    // of a key untouched.
    for (int pt = 0; pt < PieceTypeCount; ++pt)
        for (Square sq = 0; sq < SquareCount; ++sq)
            for (int c = 0; c < ColorCount; ++c) zobrist_[pt][sq][c] = g_mt64bit.random() & ~uint64_t(1);
    for (int hp = 0; hp < HandPieceCount; ++hp)
        for (int c = 0; c < ColorCount; ++c) zobHand_[hp][c] = g_mt64bit.random() & ~uint64_t(1);
}

// The source's current state lands in this object's own rootState, and currentState points there,
// so later changes to that state do not reach the source. The history behind it is still shared,
// so the source's earlier states must outlive any walk back through them. The node count is not
// copied but restarts at zero.
Position& Position::operator=(const Position& pos) {
    // Without this test a self-assignment would overwrite rootState with the latest state and
    // reset the node count.
    if (this == &pos) return *this;
    for (int i = 0; i < PieceTypeCount; ++i) typeBitboards[i] = pos.typeBitboards[i];
    colorBitboards[Black] = pos.colorBitboards[Black];
    colorBitboards[White] = pos.colorBitboards[White];
    goldMovers = pos.goldMovers;
    std::copy(std::begin(pos.board), std::end(pos.board), std::begin(board));
    kingSquare[Black] = pos.kingSquare[Black];
    kingSquare[White] = pos.kingSquare[White];
    hand[Black] = pos.hand[Black];
    hand[White] = pos.hand[White];
    sideToMove = pos.sideToMove;
    evalList = pos.evalList;
    rootState = *pos.currentState;  // previous included: the history continues into the source's chain
    currentState = &rootState;
    plyCount = pos.plyCount;
    ownerThread = pos.ownerThread;
    nodes.store(0);
    return *this;
}

// This only adds bits, so sq must be empty: the type and colour bits of an earlier piece would
// stay set. goldMovers and kingSquare are left to the caller.
void Position::putPiece(Piece p, Square sq) {
    board[sq] = p;
    typeBitboards[pieceToPieceType(p)].set(sq);
    colorBitboards[pieceToColor(p)].set(sq);
    typeBitboards[Occupied].set(sq);
}

// Gold and the four minor promoted pieces move alike, so one union lets the attack queries test
// them with a single gold mask. It has to run after the type bitboards are filled.
void Position::computeGoldMovers() {
    goldMovers = typeBitboards[Gold] | typeBitboards[PromotedPawn] | typeBitboards[PromotedLance] |
                 typeBitboards[PromotedKnight] | typeBitboards[PromotedSilver];
}

// Reads the board, side to move, hands and move number in that order, and returns false with a
// message at the first fault. Fields after the board may be absent: Black is then to move, the
// hands are empty and the ply count is 0.
bool Position::set(const std::string& sfen, Thread* owner) {
    auto fail = [&sfen]() {
        SYNCCOUT << "incorrect SFEN string : " << sfen << SYNCENDL;
        return false;
    };

    // Built aside and committed only when the whole text is a sound position.
    Position p;
    for (auto& bb : p.typeBitboards) bb = Bitboard();
    p.colorBitboards[Black] = p.colorBitboards[White] = Bitboard();
    std::fill(std::begin(p.board), std::end(p.board), NoPiece);
    p.hand[Black] = p.hand[White] = Hand();
    p.sideToMove = Black;
    p.evalList = EvalList{};
    p.rootState = StateInfo{};
    // The final assignment reads the state through this pointer, so it has to be valid.
    p.currentState = &p.rootState;
    p.plyCount = 0;
    p.ownerThread = nullptr;

    const size_t n = sfen.size();
    size_t i = 0;
    int counts[PieceTypeCount] = {};  // by unpromoted type, board and hands
    int kings[ColorCount] = {};

    // Board: ranks 1 to 9, each from file 9 to file 1.
    int rank = 0, filled = 0;
    bool promote = false;
    for (; i < n && sfen[i] != ' '; ++i) {
        const char c = sfen[i];
        if ('0' <= c && c <= '9') {
            if (promote) return fail();
            filled += c - '0';
            if (filled > 9) return fail();
        } else if (c == '/') {
            // A rank must hold exactly nine squares before the slash. Refusing a slash on rank 8
            // keeps the rank index within the board.
            if (promote || filled != 9 || rank == 8) return fail();
            ++rank;
            filled = 0;
        } else if (c == '+') {
            if (promote) return fail();
            promote = true;
        } else {
            const Piece pc = pieceOfLetter(c);
            if (pc == NoPiece || filled >= 9) return fail();
            const PieceType pt = pieceToPieceType(pc);
            const Color col = pieceToColor(pc);
            if (promote && !canPromote(pt)) return fail();
            // Files are read from high to low: with filled at 0 the file index is 8, and with
            // filled at 8 it is 0.
            const Square sq = makeSquare(static_cast<File>(8 - filled), static_cast<Rank>(rank));
            // Only unpromoted pieces are tested: a promoted pawn on the last rank moves like a
            // gold and can still leave it.
            if (!promote && canNeverMoveAgain(col, pt, sq)) return fail();
            p.putPiece(promote ? promotePiece(pc) : pc, sq);
            // The count goes by unpromoted type, so a promoted pawn still uses up one of the 18
            // pawns.
            if (pt == King) ++kings[col];
            else ++counts[pt];
            promote = false;
            ++filled;
        }
    }
    if (promote || rank != 8 || filled != 9) return fail();
    // With exactly one king for each colour, the first bit found below is that king's square.
    if (kings[Black] != 1 || kings[White] != 1) return fail();
    for (Color c : {Black, White}) p.kingSquare[c] = p.bbOf(King, c).firstOneFromSQ11();
    p.computeGoldMovers();

    // Side to move.
    if (i < n) ++i;
    if (i < n) {
        const size_t start = i;
        for (; i < n && sfen[i] != ' '; ++i) {}
        const std::string side = sfen.substr(start, i - start);
        // An empty field, as after two spaces in a row, matches neither letter and is refused.
        if (side == "w") p.sideToMove = White;
        else if (side != "b") return fail();
    }

    // Hands.
    if (i < n) ++i;
    if (i < n) {
        const size_t start = i;
        for (; i < n && sfen[i] != ' '; ++i) {}
        const std::string field = sfen.substr(start, i - start);
        if (field != "-") {
            if (field.empty()) return fail();
            int count = 0;
            int handCounts[ColorCount][HandPieceCount] = {};
            for (const char c : field) {
                if ('0' <= c && c <= '9') {
                    // The cap stops a long run of digits from overflowing, and 1000 is still far
                    // above a full set, so the check below refuses it.
                    count = std::min(count * 10 + (c - '0'), 1000);
                    continue;
                }
                const Piece pc = pieceOfLetter(c);
                if (pc == NoPiece || pieceToPieceType(pc) == King) return fail();
                const PieceType pt = pieceToPieceType(pc);
                // A letter without a number stands for one piece, so S2P adds one silver and two
                // pawns.
                const int add = count == 0 ? 1 : count;
                handCounts[pieceToColor(pc)][pieceTypeToHandPiece(pt)] += add;
                counts[pt] += add;
                // The total includes the board, and testing it at each letter also keeps
                // handCounts within a full set.
                if (counts[pt] > FullSetCount[pt]) return fail();
                count = 0;
            }
            for (Color c : {Black, White})
                for (int hp = 0; hp < HandPieceCount; ++hp)
                    p.hand[c].set(static_cast<HandPiece>(hp), static_cast<uint32_t>(handCounts[c][hp]));
        }
    }
    // The loop above tests only the kinds named in the hand field. Nineteen pawns on the board
    // with empty hands are caught here.
    for (int pt = Pawn; pt <= Gold; ++pt)
        if (counts[pt] > FullSetCount[pt]) return fail();

    // Move number.
    while (i < n && sfen[i] == ' ') ++i;
    long long moveNumber = 0;
    bool negative = false;
    if (i < n && (sfen[i] == '-' || sfen[i] == '+')) negative = sfen[i++] == '-';
    for (; i < n && '0' <= sfen[i] && sfen[i] <= '9'; ++i)
        moveNumber = std::min(moveNumber * 10 + (sfen[i] - '0'), MaxMoveNumber);
    if (negative) moveNumber = 0;
    // Each move number is taken as two plies: 1 gives 0 with Black to move and 1 with White, and 3
    // with White gives 2 * 3 - 2 + 1 = 5. The lower bound keeps a missing or zero number from
    // giving -2.
    p.plyCount = static_cast<int32_t>(std::max(2 * moveNumber - 2, 0LL)) + (p.sideToMove == White ? 1 : 0);

    const Color us = p.turn(), them = oppositeColor(us);
    // The side that just moved cannot have left its king attacked.
    if (p.attackersTo(us, p.kingSquare[them], p.occupiedBB()).isAny()) return fail();

    // The derived values come last because they read the finished board, hands and side to move.
    p.rootState.boardKey = p.computeBoardKey();
    p.rootState.handKey = p.computeHandKey();
    p.rootState.hand = p.hand[us];
    p.evalList.set(p);
    // Leaving out the enemy king loses nothing, because adjacent kings were already refused by the
    // test above.
    p.rootState.checkers = p.attackersToExceptKing(them, p.kingSquare[us]);
    p.rootState.material = p.computeMaterial();
    p.ownerThread = owner;

    *this = p;
    return true;
}

// Terms are added, not xored, so code that updates this key step by step has to add and subtract
// the same entries.
Key Position::computeBoardKey() const {
    Key key = 0;
    Bitboard occ = occupiedBB();
    while (occ.isAny()) {
        const Square sq = occ.pop();
        key += zobrist_[pieceToPieceType(piece(sq))][sq][pieceToColor(piece(sq))];
    }
    return key + (turn() == White ? zobTurn : 0);
}

// Each entry is multiplied by the number held, so two pawns in hand do not cancel out as they
// would under xor.
Key Position::computeHandKey() const {
    Key key = 0;
    for (Color c : {Black, White})
        for (int hp = 0; hp < HandPieceCount; ++hp)
            key += zobHand_[hp][c] * hand[c].numOf(static_cast<HandPiece>(hp));
    return key;
}

// The sum is from Black's side whoever is to move: one extra black pawn gives +90, one extra white
// pawn -90. Board pieces count at their current type, promoted or not, and hand pieces at their
// unpromoted value.
int32_t Position::computeMaterial() const {
    int32_t material = 0;
    for (int pt = Pawn; pt < PieceTypeCount; ++pt) {
        const int32_t diff = bbOf(static_cast<PieceType>(pt), Black).popCount() - bbOf(static_cast<PieceType>(pt), White).popCount();
        material += diff * PieceScore[pt];
    }
    for (int hp = 0; hp < HandPieceCount; ++hp) {
        const auto kind = static_cast<HandPiece>(hp);
        const int32_t diff = static_cast<int32_t>(hand[Black].numOf(kind)) - static_cast<int32_t>(hand[White].numOf(kind));
        material += diff * PieceScore[handPieceToPieceType(kind)];
    }
    return material;
}

void Position::print() const {
    // One block under the output lock, so that a search's lines never split it.
    std::ostringstream out;
    out << "'  9  8  7  6  5  4  3  2  1\n";
    for (int r = Rank1; r <= Rank9; ++r) {
        out << "P" << r + 1;
        // Files run downwards to match the header line, and each cell is three characters wide.
        for (int f = File9; f >= File1; --f) {
            const Piece pc = piece(makeSquare(static_cast<File>(f), static_cast<Rank>(r)));
            if (pc == NoPiece) out << " * ";
            else out << (pieceToColor(pc) == Black ? "+" : "-") << PieceTypeToStringTable[pieceToPieceType(pc)];
        }
        out << "\n";
    }
    printHand(out, Black);
    printHand(out, White);
    out << (turn() == Black ? "+" : "-") << "\n\n";
    out << "key = " << getKey();
    SYNCCOUT << out.str() << SYNCENDL;
}

// One line per kind held, e.g. "P+00FU00FU" and then "P+00KA".
void Position::printHand(std::ostream& out, Color c) const {
    for (int hp = 0; hp < HandPieceCount; ++hp) {
        const auto kind = static_cast<HandPiece>(hp);
        const uint32_t n = hand[c].numOf(kind);
        if (n == 0) continue;
        out << "P" << (c == Black ? "+" : "-");
        // The 00 stands where CSA would give a square, and marks a piece in hand.
        for (uint32_t k = 0; k < n; ++k) out << "00" << PieceTypeToStringTable[handPieceToPieceType(kind)];
        out << "\n";
    }
}

// Only the sliding pieces read occupied, so a caller can ask about a changed board by passing
// altered occupancy.
Bitboard Position::attacksFrom(PieceType pt, Color c, Square sq, const Bitboard& occupied) {
    switch (pt) {
    case NoType: return Bitboard();
    case Pawn: return pawnAttack(c, sq);
    case Lance: return lanceAttack(c, sq, occupied);
    case Knight: return knightAttack(c, sq);
    case Silver: return silverAttack(c, sq);
    case Bishop: return bishopAttack(sq, occupied);
    case Rook: return rookAttack(sq, occupied);
    case Gold:
    case PromotedPawn:
    case PromotedLance:
    case PromotedKnight:
    case PromotedSilver: return goldAttack(c, sq);
    case King: return kingAttack(sq);
    case Horse: return horseAttack(sq, occupied);
    case Dragon: return dragonAttack(sq, occupied);
    default: return Bitboard();
    }
}

// Looks backwards from sq: a piece of colour c attacks sq exactly when a piece of the same kind
// and the other colour, standing on sq, would attack that piece's square. Black pawns are thus
// found with White's pawn mask. The occupied argument decides only what blocks a line; the
// attackers come from the position's own bitboards, so a piece cleared from occupied can still be
// returned.
Bitboard Position::attackersTo(Color c, Square sq, const Bitboard& occupied) const {
    const Color them = oppositeColor(c);
    // Silver and gold steps together cover all eight neighbours, so the king is in both groups.
    // The dragon needs the silver mask for its diagonal steps and the horse the gold mask for its
    // straight ones; their long moves come from the slider terms.
    return ((bbOf(Pawn) & pawnAttack(them, sq)) | (bbOf(Lance) & lanceAttack(them, sq, occupied)) |
            (bbOf(Knight) & knightAttack(them, sq)) |
            ((bbOf(Silver) | bbOf(King) | bbOf(Dragon)) & silverAttack(them, sq)) |
            ((goldMovers | bbOf(King) | bbOf(Horse)) & goldAttack(them, sq)) |
            (bbOf(Bishop, Horse) & bishopAttack(sq, occupied)) | (bbOf(Rook, Dragon) & rookAttack(sq, occupied))) &
           bbOf(c);
}

// Uses the same reverse lookup without c's king, and takes blockers from the board as it stands.
Bitboard Position::attackersToExceptKing(Color c, Square sq) const {
    const Color them = oppositeColor(c);
    const Bitboard occupied = occupiedBB();
    return ((bbOf(Pawn) & pawnAttack(them, sq)) | (bbOf(Lance) & lanceAttack(them, sq, occupied)) |
            (bbOf(Knight) & knightAttack(them, sq)) | (bbOf(Silver, Dragon) & silverAttack(them, sq)) |
            ((goldMovers | bbOf(Horse)) & goldAttack(them, sq)) | (bbOf(Bishop, Horse) & bishopAttack(sq, occupied)) |
            (bbOf(Rook, Dragon) & rookAttack(sq, occupied))) &
           bbOf(c);
}

Bitboard Position::attackersTo(Square sq, const Bitboard& occupied) const {
    // Kings, horses and dragons reach all eight neighbours whatever their colour, so one king mask
    // finds them at close range for both sides.
    Bitboard result = (bbOf(King) | bbOf(Horse) | bbOf(Dragon)) & kingAttack(sq);
    result |= bbOf(Rook, Dragon) & rookAttack(sq, occupied);
    result |= bbOf(Bishop, Horse) & bishopAttack(sq, occupied);
    // These kinds depend on direction, so each colour's pieces are matched with the other colour's
    // masks.
    for (Color c : {Black, White}) {
        const Color them = oppositeColor(c);
        result |= ((bbOf(Pawn) & pawnAttack(them, sq)) | (bbOf(Lance) & lanceAttack(them, sq, occupied)) |
                   (bbOf(Knight) & knightAttack(them, sq)) | (bbOf(Silver) & silverAttack(them, sq)) |
                   (goldMovers & goldAttack(them, sq))) &
                  bbOf(c);
    }
    return result;
}
