#pragma once

// Move ordering: the moves of one search node, one at a time, best candidates
// first, each kind generated only once the kinds before it are used up.  The
// picker returns pseudo-legal moves; the caller tests legality itself.

#include <cstdint>

#include "board/generateMoves.hpp"
#include "board/move.hpp"
#include "board/position.hpp"
#include "board/score.hpp"
#include "board/square.hpp"
#include "search/searchRecords.hpp"

// The phase a picker is in; each kind of picker walks its own row of phases.
enum PickerPhase : int {
    MainTTMove,
    MainCaptureGen,
    MainNonLosingCaptures,
    MainKillerMoves,
    MainCounterMove,
    MainQuietGen,
    MainQuietMoves,
    MainLosingCaptures,
    EvasionTTMove,
    EvasionGen,
    EvasionMoves,
    ProbCutTTMove,
    ProbCutCaptureGen,
    ProbCutCaptureMoves,
    QuiesceTTMove,
    QuiesceCaptureGen,
    QuiesceCaptureMoves,
    RecaptureGen,
    RecaptureMoves,
};

// Attacker order by moving type: among captures of equal victims the cheaper
// attacker comes first, the king last.  It differs on purpose from the static
// exchange's capturer order (see.cpp: promoted minors before silver, horse
// before rook); making them one would change the search.
inline constexpr int32_t LVATable[16] = {0, 1, 2, 3, 4, 7, 8, 6, 10000, 5, 5, 5, 5, 9, 10, 0};

// The main kind keeps its losing captures, then its quiets and drops in one
// buffer, so it can hold up to captures + quiets + drops of one position.  Each
// kind in hand drops onto at most the 81 squares less the pieces on the board;
// a piece of ours on the board writes at most 20 entries (dragon, horse), 10
// (silver), 9 (lance), 8 (king), 6 (gold movers), 4 (knight) or 1 (pawn).  So
// only dragon, horse, silver, lance and king beat the 7 drops their square
// would take, and with the standard piece set and one of each kind in hand
// the sum peaks below 7 * 81 + 13 + 13 + 3 * 3 + 3 * 2 + 1.
constexpr int PickerCapacity = 7 * SquareCount + 42;
static_assert(PickerCapacity >= MoveListCapacity, "every generated list must fit");

// The selection step: swaps the first entry of strictly highest score in
// [cursor, end) to cursor and returns cursor.  The former entry at cursor
// takes the chosen one's place, which fixes the order of later ties.
ExtMove* pickBest(ExtMove* cursor, ExtMove* end);
// Descending by score, stable.
void insertionSort(ExtMove* begin, ExtMove* end);
// Moves the entries with a positive score to the front by exchanges from both
// ends; returns the end of that front part.
ExtMove* partitionPositive(ExtMove* begin, ExtMove* end);

class MovePicker {
public:
    // The moves loop: table move, good captures, killers, counter move, quiets
    // and drops by history, losing captures; evasions when in check.
    MovePicker(const Position& pos, Move ttMove, Depth depth, Search::Stack* ss);
    // The quiescence search: evasions, captures and pawn promotions, or from
    // depth -5 on only recaptures onto recaptureSquare.
    MovePicker(const Position& pos, Move ttMove, Depth depth, Square recaptureSquare);
    // ProbCut: captures and pawn promotions whose exchange value beats threshold.
    MovePicker(const Position& pos, Move ttMove, Score threshold);
    MovePicker(const MovePicker&) = delete;
    MovePicker& operator=(const MovePicker&) = delete;

    // The next move, or NoMove once the supply is exhausted (and ever after).
    Move nextMove();

private:
    void scoreCaptures();
    void scoreEvasions();
    // History of the quiets and drops; WithReplyTables adds reply tables 1, 2, 4.
    template <bool WithReplyTables>
    void scoreNonCapturesMinusPro();
    // The killer and counter-move test: a pseudo-legal quiet move other than
    // the table move whose destination is still empty.
    bool isOfferable(Move m) const;
    void generateAndOrderQuiets();

    const Position& position;
    Search::Stack* stack = nullptr;
    Move counterMove = NoMove;
    Depth depth = 0;
    Move ttMove = NoMove;
    Square recaptureSquare = 0;
    Score threshold = 0;
    int phase;
    ExtMove* cursor;
    ExtMove* listEnd;
    ExtMove* losingCapturesEnd;
    ExtMove moves[PickerCapacity];
};
