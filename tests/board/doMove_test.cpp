/*
 * Tests making and unmaking moves on a position whose keys, bitboards, material and evaluation
 * list are updated step by step. Two yardsticks carry the random sweep: a Snapshot taken before a
 * move must match one taken after undoMove, and the position after doMove must match one set
 * afresh from its SFEN. Smaller tests then pin exact values for slots, material, checkers, check
 * streaks and the null move. The caller owns the StateInfo passed to doMove, and the position
 * points at it until the move is undone, so it must live that long.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <utility>
#include <vector>

#include "board/position.hpp"
#include "support/plainBoard.hpp"
#include "support/positionFrom.hpp"
#include "usi/positionCommand.hpp"

namespace {

// Turns USI text into a move for the current position. A text that does not resolve is reported
// together with the position, but the function still returns, so the test goes on with an empty
// move.
Move usi(const Position& pos, const std::string& text) {
    const Move m = usiToMove(pos, text);
    EXPECT_FALSE(m.isNone()) << text << " in " << sfenOf(pos);
    return m;
}

// Everything doMove changes and undoMove must give back.  Entries of
// slotOfSquareHand at empty places are stale by design and left out.
struct Snapshot {
    std::string sfen;
    Bitboard types[PieceTypeCount];
    Bitboard colors[ColorCount];
    Bitboard golds;
    Square kings[ColorCount];
    EvalList list;
    // Kept as an address, not a copy: undoMove has to return to the very record that was current
    // before, and changes to that record's contents do not show here.
    const StateInfo* state;
    Key boardKey, handKey;
    int32_t ply;

    static Snapshot of(const Position& pos) {
        Snapshot s;
        s.sfen = sfenOf(pos);
        for (int pt = 0; pt < PieceTypeCount; ++pt) s.types[pt] = pos.bbOf(static_cast<PieceType>(pt));
        for (Color c : {Black, White}) {
            s.colors[c] = pos.bbOf(c);
            s.kings[c] = pos.kingSquareOf(c);
        }
        s.golds = pos.goldsBB();
        s.list = pos.getEvalList();
        s.state = pos.state();
        s.boardKey = pos.getBoardKey();
        s.handKey = pos.getHandKey();
        s.ply = pos.gamePly();
        return s;
    }
};

void expectSame(const Snapshot& a, const Snapshot& b) {
    EXPECT_EQ(a.sfen, b.sfen);
    for (int pt = 0; pt < PieceTypeCount; ++pt) EXPECT_EQ(a.types[pt], b.types[pt]) << "type " << pt;
    for (Color c : {Black, White}) {
        EXPECT_EQ(a.colors[c], b.colors[c]);
        EXPECT_EQ(a.kings[c], b.kings[c]);
    }
    EXPECT_EQ(a.golds, b.golds);
    // Compared slot by slot, in order: after an undo each piece must be back in its own slot, not
    // just somewhere in the list.
    EXPECT_EQ(0, std::memcmp(a.list.blackView, b.list.blackView, sizeof a.list.blackView));
    EXPECT_EQ(0, std::memcmp(a.list.whiteView, b.list.whiteView, sizeof a.list.whiteView));
    EXPECT_EQ(0, std::memcmp(a.list.squareHandOfSlot, b.list.squareHandOfSlot, sizeof a.list.squareHandOfSlot));
    for (int slot = 0; slot < NonKingPieceCount; ++slot) {
        // Looks up just the places that some slot occupies, which avoids the stale entries. The
        // maps from slot to place were compared above, so a's place serves for b as well.
        const SquareHand place = a.list.squareHandOfSlot[slot];
        EXPECT_EQ(a.list.slotOfSquareHand[place], b.list.slotOfSquareHand[place]);
    }
    EXPECT_EQ(a.state, b.state);
    EXPECT_EQ(a.boardKey, b.boardKey);
    EXPECT_EQ(a.handKey, b.handKey);
    EXPECT_EQ(a.ply, b.ply);
}

// Makes a list comparable whatever its slot order. Both views of a slot stay paired while sorting,
// so a black view joined to another piece's white view would still be noticed.
std::vector<std::pair<int, int>> features(const EvalList& list) {
    std::vector<std::pair<int, int>> f;
    for (int slot = 0; slot < NonKingPieceCount; ++slot) f.emplace_back(list.blackView[slot], list.whiteView[slot]);
    std::sort(f.begin(), f.end());
    return f;
}

// The incrementally kept position equals the one set from its SFEN text.
void expectMatchesFromScratch(const Position& pos) {
    const std::string sfen = sfenOf(pos);
    Position fresh;
    // A failed ASSERT leaves this helper only, not the test that called it; the sweep therefore
    // looks at HasFailure itself.
    ASSERT_TRUE(fresh.set(sfen, nullptr)) << sfen;
    SCOPED_TRACE(sfen);
    EXPECT_EQ(pos.getBoardKey(), fresh.getBoardKey());
    EXPECT_EQ(pos.getHandKey(), fresh.getHandKey());
    EXPECT_EQ(pos.material(), fresh.material());
    EXPECT_EQ(pos.checkersBB(), fresh.checkersBB());
    // The record holds the hand of the side to move, so after a move it is the opponent's hand,
    // not the mover's.
    EXPECT_EQ(pos.state()->hand, pos.handOf(pos.turn()));
    for (Color c : {Black, White}) {
        EXPECT_EQ(pos.handOf(c), fresh.handOf(c));
        EXPECT_EQ(pos.kingSquareOf(c), fresh.kingSquareOf(c));
        EXPECT_EQ(pos.bbOf(c), fresh.bbOf(c));
    }
    for (int pt = 0; pt < PieceTypeCount; ++pt)
        EXPECT_EQ(pos.bbOf(static_cast<PieceType>(pt)), fresh.bbOf(static_cast<PieceType>(pt))) << "type " << pt;
    EXPECT_EQ(pos.goldsBB(), fresh.goldsBB());
    // Slots may be ordered differently; the features and both maps must agree.
    const EvalList& list = pos.getEvalList();
    EXPECT_EQ(features(list), features(fresh.getEvalList()));
    // Going from slot to place and back must end at the same slot. If two slots claimed one place,
    // the map could name just one of them and the other would fail.
    for (int slot = 0; slot < NonKingPieceCount; ++slot)
        EXPECT_EQ(list.slotOfSquareHand[list.squareHandOfSlot[slot]], slot) << "slot " << slot;
}

// A random legal move, preferring captures and checks so lines stay eventful.
Move pickMove(const std::vector<Move>& moves, const Position& pos, std::mt19937& rng) {
    std::vector<Move> sharp;
    for (Move m : moves)
        if (m.isCapture() || pos.moveGivesCheck(m)) sharp.push_back(m);
    // With a sharp move at hand, about half the picks come from the sharp ones and the rest from
    // the whole list. The list must not be empty, or the remainder below would divide by zero; the
    // sweep stops the line before that.
    const std::vector<Move>& from = !sharp.empty() && rng() % 2 ? sharp : moves;
    return from[rng() % from.size()];
}

std::vector<Move> legalMoves(const Position& pos) {
    std::vector<Move> moves;
    // Found once for the whole loop, since the position does not change while candidates are
    // filtered.
    const Bitboard pinned = pos.pinnedBB();
    forEachCandidateWord(pos, [&](Move m) {
        if (pos.moveIsPseudoLegal(m, true) && pos.pseudoLegalMoveIsLegal<false, false>(m, pinned) &&
            !leavesDeadPiece(pos, m))
            moves.push_back(m);
    });
    return moves;
}

// Along random lines, every legal move of every position is made and unmade:
// after doMove the position equals the one set from scratch, and undoMove
// gives everything back.  The lines are checked to have met each kind of move.
TEST(DoMove, EveryMoveAlongRandomLinesAgreesWithAFreshPosition) {
    int captures = 0, sameTypeCaptures = 0, promotedCaptures = 0, kingCaptures = 0, promotions = 0, drops = 0,
        checks = 0, discovered = 0, doubleChecks = 0;
    const std::string starts[] = {
        DefaultStartPositionSFEN,
        // Sliders in hand and on open lines: many drops, pins and discovered checks.
        "ln1g1g1nl/1ks2r3/1ppppsbpp/p4pp2/9/2P1P1P2/PP1P1P1PP/1BK1S2R1/LNSG1G1NL b - 1",
    };
    for (const std::string& start : starts)
        for (unsigned seed = 1; seed <= 3; ++seed) {
            // Fixed seeds make the generator's sequence repeatable, so a failing line comes up
            // again on the next run.
            std::mt19937 rng(seed);
            Position pos = positionFrom(start);
            const Snapshot initial = Snapshot::of(pos);
            // A deque keeps its elements in place when it grows at the end. The position holds
            // pointers to these records, and a vector could move them.
            std::deque<StateInfo> states;
            std::vector<Move> line;
            for (int ply = 0; ply < 120; ++ply) {
                const std::vector<Move> moves = legalMoves(pos);
                if (moves.empty()) break;
                for (Move m : moves) {
                    SCOPED_TRACE(m.toUSI());
                    const Snapshot before = Snapshot::of(pos);
                    const uint64_t nodes = pos.nodesSearched();
                    // Must be built before doMove, because it describes the position the move is
                    // played from.
                    const CheckInfo ci(pos);
                    const bool givesCheck = pos.moveGivesCheck(m, ci);
                    // Lives for one pass of the loop, so the undo below has to detach it from the
                    // position first.
                    StateInfo st;
                    pos.doMove(m, st, ci, givesCheck);
                    expectMatchesFromScratch(pos);
                    EXPECT_EQ(givesCheck, pos.inCheck());
                    EXPECT_EQ(pos.state(), &st);
                    EXPECT_EQ(st.previous, before.state);
                    EXPECT_EQ(st.pliesSinceNull, before.state->pliesSinceNull + 1);
                    // One entry for the mover and one more for a victim. A plain king move counts
                    // as one too, although kings have no slot in the list.
                    EXPECT_EQ(st.evalChanges.changeCount, m.isCapture() ? 2u : 1u);
                    EXPECT_EQ(pos.gamePly(), before.ply + 1);
                    EXPECT_EQ(pos.nodesSearched(), nodes + 1);

                    captures += m.isCapture();
                    // Here the target square leaves and re-enters the same type's bitboard within
                    // one move, a case where the order of updates matters.
                    sameTypeCaptures += m.isCapture() && m.capturedType() == m.typeAfterMove();
                    // Relies on the promoted types being numbered above King.
                    promotedCaptures += m.capturedType() > King;
                    kingCaptures += m.isCapture() && m.movedType() == King;
                    promotions += m.isPromotion();
                    drops += m.isDrop();
                    checks += givesCheck;
                    // The arriving piece is not among the checkers, so another piece's line was
                    // opened. A double check that includes the mover is counted below but not
                    // here.
                    discovered += givesCheck && !st.checkers.isSet(m.to());
                    doubleChecks += st.checkers.popCount() == 2;

                    pos.undoMove(m);
                    expectSame(before, Snapshot::of(pos));
                    EXPECT_EQ(pos.nodesSearched(), nodes + 1);  // never decremented
                    // Stops at the first bad move; going on from a damaged position would bury the
                    // cause under further failures.
                    if (::testing::Test::HasFailure()) return;
                }
                const Move m = pickMove(moves, pos, rng);
                states.emplace_back();
                // Uses the short form of doMove, without a ready CheckInfo, so the lines cover
                // that form while the loop above covers the long one.
                pos.doMove(m, states.back());
                line.push_back(m);
            }
            // Moves come off in reverse order, up to 120 of them, so an error too small to show in
            // a single undo could still add up here.
            while (!line.empty()) {
                pos.undoMove(line.back());
                line.pop_back();
            }
            expectSame(initial, Snapshot::of(pos));
        }
    // Without these counts the sweep could pass without having met the kinds of move it is meant
    // to test.
    EXPECT_GT(captures, 0);
    EXPECT_GT(sameTypeCaptures, 0);
    EXPECT_GT(promotedCaptures, 0);
    EXPECT_GT(kingCaptures, 0);
    EXPECT_GT(promotions, 0);
    EXPECT_GT(drops, 0);
    EXPECT_GT(checks, 0);
    EXPECT_GT(discovered, 0);
    EXPECT_GT(doubleChecks, 0);
}

TEST(DoMove, DropMovesTheHighestHandSlotToTheBoard) {
    Position pos = positionFrom("4k4/9/9/9/9/9/9/9/4K4 b 3P 1");
    const EvalList& list = pos.getEvalList();
    // Hand places count from base + 1, so the third pawn sits at base + 3. Dropping that one
    // leaves places 1 and 2 filled without a gap.
    const int slot = list.slotOfSquareHand[HandPieceToSquareHand[Black][HandPawn] + 3];
    const int32_t material = pos.material();
    const Move m = usi(pos, "P*5e");
    StateInfo st;
    pos.doMove(m, st);
    EXPECT_EQ(st.evalChanges.changeCount, 1u);
    EXPECT_EQ(st.evalChanges.changedSlots[0], slot);
    EXPECT_EQ(st.evalChanges.changes[0].oldBlackView, kppBlackHand(Black, HandPawn, 3));
    // Square 40 is 5e: file index 4 times 9, plus rank index 4.
    EXPECT_EQ(st.evalChanges.changes[0].newBlackView, kppBlackBoard(BlackPawn, 40));
    EXPECT_EQ(st.evalChanges.changes[0].newWhiteView, kppWhiteBoard(BlackPawn, 40));
    EXPECT_EQ(list.squareHandOfSlot[slot], 40);
    // A piece weighs the same in hand as on the board, so a drop leaves material alone.
    EXPECT_EQ(pos.material(), material);
    pos.undoMove(m);
    EXPECT_EQ(list.squareHandOfSlot[slot], HandPieceToSquareHand[Black][HandPawn] + 3);
    EXPECT_EQ(list.blackView[slot], kppBlackHand(Black, HandPawn, 3));
    EXPECT_EQ(list.whiteView[slot], kppWhiteHand(Black, HandPawn, 3));
}

TEST(DoMove, CapturingAHorseHandsOverABishop) {
    Position pos = positionFrom("9/9/8k/9/4+b4/9/9/K3R4/9 b - 1");
    const int victimSlot = pos.getEvalList().slotOfSquareHand[40];
    const Key handKey = pos.getHandKey();
    const int32_t material = pos.material();
    const Move m = usi(pos, "5h5e");
    EXPECT_EQ(m.capturedType(), Horse);
    StateInfo st;
    pos.doMove(m, st);
    // The hand key is a sum: gaining a piece adds one term for its kind and owner.
    EXPECT_EQ(pos.getHandKey(), handKey + Position::zobHand(HandBishop, Black));
    EXPECT_EQ(pos.material(), material + 1800);
    EXPECT_EQ(pos.handOf(Black).numOf(HandBishop), 1u);
    EXPECT_EQ(st.evalChanges.changeCount, 2u);
    // Entry 0 belongs to the mover and entry 1 to the victim, which keeps its slot while its place
    // changes from square 40 to Black's hand.
    EXPECT_EQ(st.evalChanges.changedSlots[1], victimSlot);
    EXPECT_EQ(st.evalChanges.changes[1].oldBlackView, kppBlackBoard(WhiteHorse, 40));
    EXPECT_EQ(st.evalChanges.changes[1].newBlackView, kppBlackHand(Black, HandBishop, 1));
    EXPECT_EQ(pos.getEvalList().squareHandOfSlot[victimSlot], HandPieceToSquareHand[Black][HandBishop] + 1);
}

TEST(DoMove, KingCaptureRecordsOnlyTheVictim) {
    Position pos = positionFrom("4k4/9/9/9/9/9/9/4g4/4K4 b - 1");
    const int victimSlot = pos.getEvalList().slotOfSquareHand[43];
    const Move m = usi(pos, "5i5h");
    StateInfo st;
    pos.doMove(m, st);
    EXPECT_EQ(pos.kingSquareOf(Black), 43);
    // Still two: the king takes up entry 0 without having a slot, so the victim stays at entry 1
    // as in other captures.
    EXPECT_EQ(st.evalChanges.changeCount, 2u);
    EXPECT_EQ(st.evalChanges.changedSlots[1], victimSlot);
    EXPECT_EQ(st.evalChanges.changes[1].newBlackView, kppBlackHand(Black, HandGold, 1));
    pos.undoMove(m);
    EXPECT_EQ(pos.kingSquareOf(Black), 44);
}

TEST(DoMove, PromotionMaterialBySide) {
    struct Case {
        const char* sfen;
        const char* move;
        // Material is counted from Black's side, so the same promotion by White lowers it by the
        // same amount.
        int32_t change;
    };
    const Case cases[] = {
        {"4k4/9/9/4P4/9/9/9/9/4K4 b - 1", "5d5c+", 450},
        {"4k4/9/9/9/9/4p4/9/9/4K4 w - 1", "5f5g+", -450},
    };
    for (const Case& c : cases) {
        Position pos = positionFrom(c.sfen);
        StateInfo st;
        const int32_t material = pos.material();
        pos.doMove(usi(pos, c.move), st);
        EXPECT_EQ(pos.material(), material + c.change) << c.move;
    }
}

TEST(DoMove, CheckersOfDirectDiscoveredAndDoubleChecks) {
    struct Case {
        const char* sfen;
        const char* move;
        // Square numbers are file index times 9 plus rank index: 5i is 4 * 9 + 8 = 44 and 9e is 8
        // * 9 + 4 = 76.
        std::vector<Square> checkers;
    };
    const Case cases[] = {
        // Bishop leaves the rook's file and checks itself: double check.
        {"4k4/9/9/9/4B4/9/9/9/4R3K b - 1", "5e3c", {20, 44}},
        // King steps off the rank between its rook and their king.
        {"9/9/9/9/R3K3k/9/9/9/9 b - 1", "5e5d", {76}},
        // King moves along that rank: the line stays blocked.
        {"9/9/9/9/R3K3k/9/9/9/9 b - 1", "5e4e", {}},
        // Lance uncovered on its file by a silver stepping aside.
        {"4k4/9/4S4/9/9/9/9/9/K3L4 b - 1", "5c4d", {44}},
        // A dragon on the rank and a horse on the diagonal uncovered by a silver.
        {"9/9/9/9/+R2S4k/9/9/9/K8 b - 1", "6e6d", {76}},
        {"+B8/9/2S6/9/4k4/9/9/9/8K b - 1", "7c7b", {72}},
    };
    for (const Case& c : cases) {
        Position pos = positionFrom(c.sfen);
        StateInfo st;
        pos.doMove(usi(pos, c.move), st);
        Bitboard want;
        for (Square sq : c.checkers) want.set(sq);
        // The whole set is compared, so a checker too many fails just as a missing one does, and
        // an empty list demands no check at all.
        EXPECT_EQ(pos.checkersBB(), want) << c.move;
    }
}

TEST(DoMove, CheckStreaksCountConsecutiveChecks) {
    Position pos = positionFrom("4k4/9/9/9/9/9/9/R8/8K b - 1");
    std::deque<StateInfo> states;
    // The new record is added before the move is made, because doMove writes into it and the
    // position then points to it.
    auto play = [&](const char* text) {
        states.emplace_back();
        pos.doMove(usi(pos, text), states.back());
    };
    const char* line[][2] = {{"9h9a", "5a5b"}, {"9a9b", "5b5c"}, {"9b9c", "5c5d"}};
    for (int i = 0; i < 3; ++i) {
        play(line[i][0]);
        EXPECT_TRUE(pos.inCheck());
        // The streak grows by two for each check: 2, 4, then 6. White's reply in between leaves it
        // unchanged.
        EXPECT_EQ(pos.state()->checkStreak[Black], 2 * (i + 1));
        play(line[i][1]);
        EXPECT_EQ(pos.state()->checkStreak[Black], 2 * (i + 1));
        EXPECT_EQ(pos.state()->checkStreak[White], 0);
    }
    // A quiet king move by the checking side ends the streak at once, from 6 to 0.
    play("1i1h");
    EXPECT_EQ(pos.state()->checkStreak[Black], 0);

    // Drops count the same way: two checking drops, then one that does not check.
    pos = positionFrom("4k4/9/9/9/9/9/9/9/8K b 2S2G 1");
    // The king takes the silver on 5b, is checked there by the gold on 5c and steps to 4a, so the
    // streak reads 2, then 4.
    const char* drops[][2] = {{"S*5b", "5a5b"}, {"G*5c", "5b4a"}};
    for (int i = 0; i < 2; ++i) {
        play(drops[i][0]);
        EXPECT_TRUE(pos.inCheck());
        EXPECT_EQ(pos.state()->checkStreak[Black], 2 * (i + 1));
        play(drops[i][1]);
    }
    play("G*9i");
    EXPECT_FALSE(pos.inCheck());
    EXPECT_EQ(pos.state()->checkStreak[Black], 0);
}

TEST(DoMove, NullMovePassesAndRestores) {
    Position pos = positionFrom(DefaultStartPositionSFEN);
    StateInfo st;
    pos.doMove(usi(pos, "7g7f"), st);
    const Snapshot before = Snapshot::of(pos);
    // A full copy is needed because the null move changes the current record in place, and the
    // snapshot holds nothing but its address.
    const StateInfo record = *pos.state();
    const uint64_t nodes = pos.nodesSearched();
    StateInfo backup;
    // The true form passes the turn and the false form takes it back. Both need the same backup,
    // which must stay untouched in between.
    pos.doNullMove<true>(backup);
    EXPECT_EQ(pos.turn(), Black);
    // The lowest bit of the board key stands for the side to move, so passing flips that bit
    // alone.
    EXPECT_EQ(pos.getBoardKey(), record.boardKey ^ 1);
    EXPECT_EQ(pos.state()->pliesSinceNull, 0);
    EXPECT_EQ(pos.state()->hand, pos.handOf(Black));
    EXPECT_EQ(pos.state(), before.state);
    // Moves may be made and unmade in between.
    StateInfo inner;
    // A Black move, playable here because White has just passed.
    const Move m = usi(pos, "2g2f");
    pos.doMove(m, inner);
    pos.undoMove(m);
    pos.doNullMove<false>(backup);
    expectSame(before, Snapshot::of(pos));
    EXPECT_EQ(pos.state()->pliesSinceNull, record.pliesSinceNull);
    EXPECT_EQ(pos.state()->hand, record.hand);
    EXPECT_EQ(pos.nodesSearched(), nodes + 1);  // the move in between, not the null move
}

}  // namespace
