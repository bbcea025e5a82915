#pragma once

// The board state: pieces by square and by bitboard, both hands, the side to
// move, the feature list and the chain of per-ply state records.

#include <atomic>
#include <cassert>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>

#include "board/attacks.hpp"
#include "board/bitboard.hpp"
#include "board/hand.hpp"
#include "board/move.hpp"
#include "board/relaxedValue.hpp"
#include "board/pieceScore.hpp"
#include "board/repetition.hpp"
#include "board/stateInfo.hpp"
#include "evaluation/evalList.hpp"

class Thread;

// ---- Check information (declared by the legality code) ----

class Position;

// What every move of one node needs to know about checks, built once per node
// for the side to move and stale after the next doMove.
struct CheckInfo {
    explicit CheckInfo(const Position& pos);

    // Our pieces (king included) that alone block one of our sliders' lines to
    // their king: moving one off that line gives a discovered check.
    Bitboard discoverers;
    // Our pieces (king included) that alone block one of their sliders' lines to our king.
    Bitboard pinned;
    // By type: the squares from which our piece of that type would attack their
    // king under the current occupancy.  Empty for NoType and King.
    Bitboard checkingSquares[PieceTypeCount];
};



extern const std::string DefaultStartPositionSFEN;

// The SFEN piece letters: upper case Black's pieces, lower case White's, the
// unpromoted kinds and the king.  USI drop texts use the same letters.
using CharToPieceUSI = std::map<char, Piece>;
extern const CharToPieceUSI g_charToPieceUSI;

class Position {
public:
    Position() = default;
    // A copy continues the source's history: its own root record is a copy of
    // the source's current record, previous pointer included.
    Position(const Position& pos) { *this = pos; }
    Position& operator=(const Position& pos);

    // Sets the position from SFEN text.  Malformed or impossible text is
    // refused with a message and leaves the position exactly as it was.
    bool set(const std::string& sfen, Thread* owner);

    static void initZobrist();

    Key getKey() const { return currentState->boardKey + currentState->handKey; }
    Key getBoardKey() const { return currentState->boardKey; }
    Key getHandKey() const { return currentState->handKey; }
    int32_t computeMaterial() const;
    // Board key and hand key computed from scratch (the incremental ones must agree).
    Key computeBoardKey() const;
    Key computeHandKey() const;

    void print() const;
    void printHand(std::ostream& out, Color c) const;

    // Read access.
    Piece piece(Square sq) const {
        assert(0 <= sq && sq < SquareCount);
        return static_cast<Piece>(board[sq]);
    }
    Bitboard bbOf(PieceType pt) const { return typeBitboards[pt]; }
    Bitboard bbOf(Color c) const { return colorBitboards[c]; }
    Bitboard bbOf(PieceType pt, Color c) const { return typeBitboards[pt] & colorBitboards[c]; }
    Bitboard bbOf(PieceType pt1, PieceType pt2) const { return typeBitboards[pt1] | typeBitboards[pt2]; }
    Bitboard bbOf(PieceType pt1, PieceType pt2, Color c) const { return bbOf(pt1, pt2) & colorBitboards[c]; }
    Bitboard occupiedBB() const { return typeBitboards[Occupied]; }
    Bitboard emptyBB() const { return AllSquaresMask.andNot(occupiedBB()); }
    Bitboard goldsBB() const { return goldMovers; }
    Bitboard goldsBB(Color c) const { return goldMovers & colorBitboards[c]; }
    Square kingSquareOf(Color c) const { return kingSquare[c]; }
    Hand handOf(Color c) const { return hand[c]; }
    Color turn() const { return static_cast<Color>(sideToMove); }
    const StateInfo* state() const { return currentState; }
    StateInfo* state() { return currentState; }
    Bitboard checkersBB() const { return currentState->checkers; }
    bool inCheck() const { return currentState->checkers.isAny(); }
    int32_t gamePly() const { return plyCount; }
    void setGamePly(int32_t ply) { plyCount = ply; }
    Thread* thisThread() const { return ownerThread; }
    // Gives a search thread's copy of the root position to that thread.
    void setThisThread(Thread* th) { ownerThread = th; }
    uint64_t nodesSearched() const { return nodes.load(); }
    void setNodesSearched(uint64_t n) { nodes.store(n); }
    const EvalList& getEvalList() const { return evalList; }
    EvalList& getEvalList() { return evalList; }
    int32_t material() const { return currentState->material; }

    // Piece of the side to move that the move moves (the board is not read).
    Piece movedPiece(Move m) const { return makePiece(turn(), m.pieceTypeFromOrDropped()); }

    // The move word that a stored short move (destination, origin, promotion
    // flag) stands for here: a board move takes its moving and captured types
    // from the two squares, a drop is its origin and destination alone.  Each
    // store refuses the words it never writes; the destination must be on the board.
    Move moveFromStoredBits(uint16_t bits) const {
        const uint32_t to = bits & 0x7f;
        const uint32_t from = (bits >> MoveFromShift) & 0x7f;
        assert(to < static_cast<uint32_t>(SquareCount));
        if (from > DropOriginBase) return Move((from << MoveFromShift) | to);
        return Move(to | (from << MoveFromShift) | (bits & PromotionBit) |
                    (static_cast<uint32_t>(pieceToPieceType(piece(static_cast<Square>(from)))) << MovedTypeShift) |
                    (static_cast<uint32_t>(pieceToPieceType(piece(static_cast<Square>(to)))) << CapturedTypeShift));
    }

    // Squares attacked by a piece of that type and colour on sq under occupancy `occupied`.
    static Bitboard attacksFrom(PieceType pt, Color c, Square sq, const Bitboard& occupied);
    // Pieces of colour c attacking sq under `occupied`, king included.
    Bitboard attackersTo(Color c, Square sq, const Bitboard& occupied) const;
    Bitboard attackersToExceptKing(Color c, Square sq) const;
    // Attackers of both colours.
    Bitboard attackersTo(Square sq, const Bitboard& occupied) const;

    // ---- Making and unmaking moves ----

    // Plays a pseudo-legal, legal move into the caller's record.  The CheckInfo
    // belongs to the position before the move, and moveIsCheck must say exactly
    // whether the move gives check.  Nothing is validated.
    void doMove(Move move, StateInfo& newSt, const CheckInfo& ci, bool moveIsCheck);
    // The same, working out the check itself; for callers where speed does not matter.
    void doMove(Move move, StateInfo& newSt);
    // Takes back the move that made the current record (the same move word).
    void undoMove(Move move);
    // Passes the turn in place (true) and restores it (false) from the caller's
    // backup record; moves made in between must all be undone first.
    template <bool DoNull>
    void doNullMove(StateInfo& backUpSt);

    // ---- Check information and legality ----

    // The pieces that alone block a slider's line to a king.  OwnKing: the king
    // is ours and the sliders theirs (else the king is theirs, the sliders ours).
    // OwnBlockers: only our pieces count as blockers (else only theirs).
    // <true, true> is our pinned set, <false, true> our discovered-check
    // candidates, <false, false> their pieces pinned against their own king.
    template <bool OwnKing, bool OwnBlockers>
    Bitboard hiddenCheckers() const;
    Bitboard pinnedBB() const { return hiddenCheckers<true, true>(); }
    Bitboard discoveredCheckBB() const { return hiddenCheckers<false, true>(); }

    // Whether the move gives check, directly or by discovery; the CheckInfo must
    // be this position's.
    bool moveGivesCheck(Move move, const CheckInfo& ci) const;
    bool moveGivesCheck(Move move) const;

    // Whether a move word from an untrusted source (table, killers, text) is
    // pseudo-legal here.  Words with fields out of range are refused.  With
    // checkPawnDrop the two-pawn and pawn-drop-mate rules are tested too; every
    // word from outside the board code needs them, since a table entry may
    // belong to another position.
    bool moveIsPseudoLegal(Move move, bool checkPawnDrop) const;

    // Whether a pseudo-legal move leaves our king unattacked; `pinned` is our
    // pinned set.  The flags let a caller that knows the move is no drop, or
    // moves no king, skip that test.
    template <bool KnownNotDrop, bool KnownNotKing>
    bool pseudoLegalMoveIsLegal(Move move, const Bitboard& pinned) const {
        if (!KnownNotDrop && move.isDrop()) return true;
        const Square from = move.from();
        const Square to = move.to();
        assert(!move.isDrop() && pieceToColor(piece(from)) == turn() && piece(from) != NoPiece);
        if (!KnownNotKing && pieceToPieceType(piece(from)) == King)
            // The king still stands on `from`; exact when not in check.
            return attackersTo(oppositeColor(turn()), to, occupiedBB()).isEmpty();
        return pinAllowsMove(pinned, from, to, kingSquare[turn()]);
    }

    // For a position in check: whether a pseudo-legal move answers the check.
    bool pseudoLegalMoveIsEvasion(Move move, const Bitboard& pinned) const;

    // ---- Static exchange and repetition ----
    // Material won or lost on the destination when both sides keep capturing
    // there with their least valuable piece; positive is good for the mover.
    // The move must be pseudo-legal (board move, capture or drop).
    Score see(Move m) const;
    // 15000 at once for a capture of a piece worth at least the capturer,
    // otherwise see(m).
    Score seeSign(Move m) const;
    // Looks back at most maxPly plies (and never past the last null move) for
    // an earlier occurrence of this board with the same side to move.
    RepetitionResult isDraw(int maxPly) const;

    // ---- Pawn-drop mate and mate tests ----
    // Whether a pawn of `us` (the side to move) dropped on sq, the empty square
    // directly in front of the opponent's king, would mate.  The caller checks
    // the other conditions of the drop.
    bool isPawnDropCheckMate(Color us, Square sq) const;
    // Whether some piece of c, the king included, attacks sq under the
    // occupancy the bitboards hold now.
    bool unDropCheckIsSupported(Color c, Square sq) const { return attackersTo(c, sq, occupiedBB()).isAny(); }

    // ---- Mate in one ----
    // A move that mates at once, or NoMove.  Fast rather than complete: only
    // checks from a square next to their king and knight checks are tried,
    // never a pawn drop.  Board moves are tested by lifting the moving piece
    // off the bitboards, which are back as they were on return.  NoMove when
    // the side to move is in check.
    Move mateMoveIn1Ply();
    // The same for US, which must be the side to move and not in check.
    template <Color US>
    Move mateMoveIn1Ply();

    static Key zobrist(PieceType pt, Square sq, Color c) { return zobrist_[pt][sq][c]; }
    static Key zobHand(HandPiece hp, Color c) { return zobHand_[hp][c]; }
    static constexpr Key zobTurn = 1;

private:
    void putPiece(Piece p, Square sq);
    void computeGoldMovers();

    // ---- private: mate tests and mate in one ----
    template <Color US>
    Move mateMoveIn1PlyByDrop() const;
    template <Color US>
    Move mateMoveIn1PlyByBoardMove();
    // Takes the piece on sq off the bitboards, or puts it back (board[] keeps it).
    void xorPieceBitboards(Square sq, PieceType pt, Color c);
    class LiftedPiece;

    Bitboard typeBitboards[PieceTypeCount];
    Bitboard colorBitboards[ColorCount];
    Bitboard goldMovers;
    int32_t board[SquareCount];
    int32_t kingSquare[ColorCount];
    Hand hand[ColorCount];
    int32_t sideToMove;
    EvalList evalList;
    StateInfo rootState;
    StateInfo* currentState;
    int32_t plyCount;
    Thread* ownerThread;
    RelaxedValue<uint64_t> nodes;

    static Key zobrist_[PieceTypeCount][SquareCount][ColorCount];
    static Key zobHand_[HandPieceCount][ColorCount];

    friend struct EvalList;
};
