/*
 * Hands a node's moves to the search one at a time, generating and scoring each group only when
 * its turn comes, so that an early cutoff saves the work on later groups. A constructor checks the
 * table move and sets the starting phase. Each nextMove call then resumes from that phase, falling
 * through to the next one when a group runs dry. The groups share one buffer, where cursor and
 * listEnd bound the part being scored or handed out. In the main sequence, losing captures are
 * parked at its front until the quiet moves are done.
 */
#include "search/movePicker.hpp"

#include <cassert>
#include <utility>

#include "search/thread.hpp"

// One step of a selection sort: the highest score in [cursor, end) is swapped to the cursor, and
// the earliest entry wins a tie. The range must not be empty, since *cursor is read
// unconditionally.
ExtMove* pickBest(ExtMove* cursor, ExtMove* end) {
    ExtMove* best = cursor;
    for (ExtMove* p = cursor + 1; p < end; ++p)
        if (p->score > best->score) best = p;
    std::swap(*cursor, *best);
    return cursor;
}

// Sorts by descending score; the strict comparison keeps equal scores in their generated order.
void insertionSort(ExtMove* begin, ExtMove* end) {
    for (ExtMove* p = begin + 1; p < end; ++p) {
        const ExtMove moving = *p;
        ExtMove* q = p;
        for (; q != begin && (q - 1)->score < moving.score; --q) *q = *(q - 1);
        *q = moving;
    }
}

// Moves positive scores to the front and returns the end of that part, without keeping the order.
// Scores 5, -1, 0, 7 become 5, 7, 0, -1 and the result points at the 0.
ExtMove* partitionPositive(ExtMove* begin, ExtMove* end) {
    ExtMove* front = begin;
    ExtMove* back = end;
    for (;;) {
        while (front != back && front->score > 0) ++front;
        if (front == back) return front;
        do --back;
        while (front != back && back->score <= 0);
        if (front == back) return front;
        std::swap(*front, *back);
        ++front;
    }
}

MovePicker::MovePicker(const Position& pos, Move tt, Depth d, Search::Stack* ss)
    : position(pos), stack(ss), depth(d) {
    assert(pos.thisThread() != nullptr);
    const Square prevSq = (ss - 1)->currentMove.to();
    counterMove = pos.thisThread()->counterMoveTable[pos.piece(prevSq)][prevSq];
    // Relies on each table-move phase being directly followed by its generation phase: the
    // increment below skips the former when there is no usable table move.
    phase = pos.inCheck() ? EvasionTTMove : MainTTMove;
    if (!tt.isNone() && pos.moveIsPseudoLegal(tt, true))
        ttMove = tt;
    else
        ++phase;
}

// Leaves the stack unset, so the phases reached from here must not read killers or reply tables.
MovePicker::MovePicker(const Position& pos, Move tt, Depth d, Square recapture) : position(pos), depth(d) {
    assert(pos.thisThread() != nullptr);
    if (pos.inCheck()) {
        phase = EvasionTTMove;
    } else if (d <= -5) {
        // Deep in the quiescence search only the exchange on one square goes on.
        phase = RecaptureGen;
        recaptureSquare = recapture;
        // Leaves before the table move is looked at, which is why the recapture phases do not
        // compare against it.
        return;
    } else {
        phase = QuiesceTTMove;
    }
    if (!tt.isNone() && pos.moveIsPseudoLegal(tt, true))
        ttMove = tt;
    else
        ++phase;
}

MovePicker::MovePicker(const Position& pos, Move tt, Score th) : position(pos), threshold(th) {
    assert(!pos.inCheck());
    // The table move must pass the same exchange test, strictly above the threshold, that the
    // generated captures meet later.
    if (!tt.isNone() && pos.moveIsPseudoLegal(tt, true) && tt.isCaptureOrPawnPromotion() && pos.see(tt) > th) {
        ttMove = tt;
        phase = ProbCutTTMove;
    } else {
        phase = ProbCutCaptureGen;
    }
}

void MovePicker::scoreCaptures() {
    // Valuable victims come first, and among equal victims the piece with the lower LVATable
    // entry.
    for (ExtMove* p = cursor; p < listEnd; ++p)
        p->score = PieceScore[position.piece(p->move.to())] - LVATable[p->move.movedType()];
}

void MovePicker::scoreEvasions() {
    const auto& history = position.thisThread()->fromToHistory[position.turn()];
    for (ExtMove* p = cursor; p < listEnd; ++p) {
        const Move m = p->move;
        if (m.isCapture() || m.isPromotion())
            p->score = (1 << 28) + captureAndPromotionGain(m);
        else
            p->score = history[m.from()][m.to()];
    }
}

template <bool WithReplyTables>
void MovePicker::scoreNonCapturesMinusPro() {
    const auto& history = position.thisThread()->fromToHistory[position.turn()];
    // Entries left null add nothing, so without reply tables the from-to history alone decides.
    const ReplyHistory* replies[3] = {nullptr, nullptr, nullptr};
    if (WithReplyTables) {
        replies[0] = (stack - 1)->replyHistory;
        replies[1] = (stack - 2)->replyHistory;
        replies[2] = (stack - 4)->replyHistory;
    }
    for (ExtMove* p = cursor; p < listEnd; ++p) {
        const Move m = p->move;
        const Piece moved = position.movedPiece(m);
        int32_t score = history[m.from()][m.to()];
        for (const ReplyHistory* r : replies)
            if (r) score += (*r)[moved][m.to()];
        p->score = score;
    }
}

bool MovePicker::isOfferable(Move m) const {
    // Killers and counter moves were learned in other positions, so they are tested against this
    // one. An occupied target would make the move a capture, which the capture phases already
    // cover.
    return !m.isNone() && m != ttMove && position.moveIsPseudoLegal(m, true) && position.piece(m.to()) == NoPiece;
}

void MovePicker::generateAndOrderQuiets() {
    // Starts behind the parked losing captures, which must survive until the last phase.
    ExtMove* const begin = losingCapturesEnd;
    cursor = begin;
    listEnd = generateMoves<QuietsWithoutPawnPromotions>(cursor, position);
    scoreNonCapturesMinusPro<true>();
    // Scoring covers [cursor, listEnd), so moving the cursor here scores the drops without going
    // over the board moves again.
    cursor = listEnd;
    listEnd = generateMoves<Drops>(cursor, position);
    scoreNonCapturesMinusPro<true>();
    assert(listEnd <= moves + PickerCapacity);
    if (depth >= 3) {
        insertionSort(begin, listEnd);
    } else {
        // Shallow nodes rarely reach their late quiets: order only the promising ones.
        insertionSort(begin, partitionPositive(begin, listEnd));
    }
    cursor = begin;
}

// The phase is updated before a move is returned, so the next call resumes after it. An exhausted
// sequence keeps returning NoMove.
Move MovePicker::nextMove() {
    switch (phase) {
    case MainTTMove:
    case EvasionTTMove:
    case ProbCutTTMove:
    case QuiesceTTMove:
        ++phase;
        return ttMove;

    case MainCaptureGen:
        cursor = losingCapturesEnd = moves;
        listEnd = generateMoves<CapturesAndPawnPromotions>(moves, position);
        scoreCaptures();
        phase = MainNonLosingCaptures;
        [[fallthrough]];
    case MainNonLosingCaptures:
        while (cursor < listEnd) {
            // Copied by value because parking overwrites earlier slots: if the first pick wins and
            // the second loses, the second is written to moves[0], whose move has already been
            // handed out.
            const ExtMove picked = *pickBest(cursor++, listEnd);
            if (picked.move == ttMove) continue;
            if (position.seeSign(picked.move) >= 0) return picked.move;
            // Kept for the end; the losing list never overtakes the cursor.
            *losingCapturesEnd++ = picked;
        }
        // Set before the first killer is tried, so the following call goes straight to the second
        // one.
        phase = MainKillerMoves;
        if (isOfferable(stack->killers[0])) return stack->killers[0];
        [[fallthrough]];
    case MainKillerMoves:
        phase = MainCounterMove;
        if (isOfferable(stack->killers[1])) return stack->killers[1];
        [[fallthrough]];
    case MainCounterMove:
        phase = MainQuietGen;
        if (isOfferable(counterMove) && counterMove != stack->killers[0] && counterMove != stack->killers[1])
            return counterMove;
        [[fallthrough]];
    case MainQuietGen:
        generateAndOrderQuiets();
        phase = MainQuietMoves;
        [[fallthrough]];
    case MainQuietMoves:
        while (cursor < listEnd) {
            const Move m = (cursor++)->move;
            // These were offered in earlier phases and would otherwise be searched twice.
            if (m != ttMove && m != stack->killers[0] && m != stack->killers[1] && m != counterMove) return m;
        }
        phase = MainLosingCaptures;
        // Back to the front of the buffer, where the losing captures lie in the order they were
        // picked.
        cursor = moves;
        [[fallthrough]];
    case MainLosingCaptures:
        if (cursor < losingCapturesEnd) return (cursor++)->move;
        return NoMove;

    case EvasionGen:
        cursor = moves;
        listEnd = generateMoves<Evasions>(moves, position);
        assert(listEnd <= moves + PickerCapacity);
        scoreEvasions();
        phase = EvasionMoves;
        [[fallthrough]];
    case EvasionMoves:
        while (cursor < listEnd) {
            const Move m = pickBest(cursor++, listEnd)->move;
            if (m != ttMove) return m;
        }
        return NoMove;

    case ProbCutCaptureGen:
        cursor = moves;
        listEnd = generateMoves<CapturesAndPawnPromotions>(moves, position);
        scoreCaptures();
        phase = ProbCutCaptureMoves;
        [[fallthrough]];
    case ProbCutCaptureMoves:
        while (cursor < listEnd) {
            const Move m = pickBest(cursor++, listEnd)->move;
            if (m != ttMove && position.see(m) > threshold) return m;
        }
        return NoMove;

    case QuiesceCaptureGen:
        cursor = moves;
        listEnd = generateMoves<CapturesAndPawnPromotions>(moves, position);
        scoreCaptures();
        phase = QuiesceCaptureMoves;
        [[fallthrough]];
    case QuiesceCaptureMoves:
        while (cursor < listEnd) {
            const Move m = pickBest(cursor++, listEnd)->move;
            if (m != ttMove) return m;
        }
        return NoMove;

    case RecaptureGen:
        cursor = moves;
        listEnd = generateMoves<Recaptures>(moves, position, recaptureSquare);
        scoreCaptures();
        phase = RecaptureMoves;
        [[fallthrough]];
    case RecaptureMoves:
        if (cursor < listEnd) return pickBest(cursor++, listEnd)->move;
        return NoMove;

    default:
        assert(false);
        return NoMove;
    }
}
