#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "board/position.hpp"
#include "support/plainBoard.hpp"
#include "support/positionFrom.hpp"
#include "usi/positionCommand.hpp"

namespace {

Bitboard squares(std::initializer_list<Square> list) {
    Bitboard b;
    for (Square sq : list) b.set(sq);
    return b;
}

// Pieces of colour `blockers` whose removal from the occupancy lets a new
// attacker of colour `attackers` reach the king on `ksq`.
Bitboard blockersByRemoval(const Position& pos, Color blockers, Color attackers, Square ksq) {
    const Bitboard before = pos.attackersTo(attackers, ksq, pos.occupiedBB());
    Bitboard result;
    Bitboard pieces = pos.bbOf(blockers);
    while (pieces.isAny()) {
        const Square sq = pieces.pop();
        if (sq == ksq) continue;
        const Bitboard after = pos.attackersTo(attackers, ksq, pos.occupiedBB().andNot(Bitboard::square(sq)));
        if (after.andNot(before).isAny()) result.set(sq);
    }
    return result;
}

bool hasLegalMoveByBruteForce(const Position& pos) {
    bool any = false;
    forEachCandidateWord(pos, [&](Move m) { any = any || isLegalByBruteForce(pos, m); });
    return any;
}

// Checks every query of one position against brute force: the pin and
// discovery sets by removing pieces, the check squares by placing pieces, and
// the legality and check verdicts of every candidate word by playing it on a
// plain board and asking the SFEN reader whether the result is a position.
void checkPosition(const Position& pos) {
    SCOPED_TRACE(sfenOf(pos));
    const Color us = pos.turn(), them = oppositeColor(us);
    const Square ourKing = pos.kingSquareOf(us), theirKing = pos.kingSquareOf(them);
    const CheckInfo ci(pos);

    EXPECT_EQ(ci.pinned, blockersByRemoval(pos, us, them, ourKing));
    EXPECT_EQ(ci.discoverers, blockersByRemoval(pos, us, us, theirKing));
    EXPECT_EQ(pos.pinnedBB(), ci.pinned);
    EXPECT_EQ(pos.discoveredCheckBB(), ci.discoverers);
    EXPECT_EQ((pos.hiddenCheckers<false, false>()), blockersByRemoval(pos, them, us, theirKing));

    for (int t = Pawn; t < PieceTypeCount; ++t) {
        const PieceType pt = static_cast<PieceType>(t);
        Bitboard want;
        if (pt != King)
            for (Square sq = 0; sq < SquareCount; ++sq)
                if (Position::attacksFrom(pt, us, sq, pos.occupiedBB()).isSet(theirKing)) want.set(sq);
        EXPECT_EQ(ci.checkingSquares[pt], want) << "type " << t;
    }

    forEachCandidateWord(pos, [&](Move m) {
        if (leavesDeadPiece(pos, m)) return;  // no position holds such a piece
        SCOPED_TRACE(m.toUSI());
        const bool legal = isLegalByBruteForce(pos, m);
        const bool pseudo = pos.moveIsPseudoLegal(m, false);
        const bool got = pseudo && pos.pseudoLegalMoveIsLegal<false, false>(m, ci.pinned);
        EXPECT_EQ(got, legal);
        if (!pseudo) return;
        if (!m.isDrop()) {
            EXPECT_EQ((pos.pseudoLegalMoveIsLegal<true, false>(m, ci.pinned)),
                      (pos.pseudoLegalMoveIsLegal<false, false>(m, ci.pinned)));
        }
        if (m.isDrop() || m.movedType() != King) {
            EXPECT_EQ((pos.pseudoLegalMoveIsLegal<false, true>(m, ci.pinned)),
                      (pos.pseudoLegalMoveIsLegal<false, false>(m, ci.pinned)));
        }
        // Outside check every move answers "no check"; in check king moves are
        // left out, as the evasion test takes the king as still on its square.
        if (!pos.inCheck() || m.isDrop() || m.movedType() != King) {
            EXPECT_EQ(pos.pseudoLegalMoveIsEvasion(m, ci.pinned), legal);
        }
        if (!legal) return;
        Position after;
        ASSERT_TRUE(after.set(PlainBoard::of(pos).after(m).sfen(), nullptr));
        EXPECT_EQ(pos.moveGivesCheck(m, ci), after.inCheck());
        EXPECT_EQ(pos.moveGivesCheck(m), after.inCheck());
        // The pawn rules that only text and killer moves are held to.
        if (m.isDrop() && m.droppedType() == Pawn) {
            const bool twoPawns = pos.bbOf(Pawn, us).andIsAny(FileMask[makeFile(m.to())]);
            const bool mates = after.inCheck() && !hasLegalMoveByBruteForce(after);
            EXPECT_EQ(pos.moveIsPseudoLegal(m, true), !twoPawns && !mates);
        } else {
            EXPECT_TRUE(pos.moveIsPseudoLegal(m, true));
        }
    });
}

// Hand-made positions for every kind of pin and check, then the positions
// along random lines from them.
TEST(Legality, AgreesWithBruteForceOnEveryCandidateMove) {
    const char* const positions[] = {
        DefaultStartPositionSFEN.c_str(),
        // Our silver pinned by a rook on the file, gold by a bishop and knight
        // by a horse on the diagonals, lance by a dragon on the rank.
        "k3r4/9/9/9/b7+b/9/2G1S1N2/9/4K1L1+r b LNSGP2p 1",
        // Pinned bishop that may slide towards its pinner or capture it.
        "4k4/9/9/9/8b/9/6B2/9/4K4 b - 1",
        // Double check: only king moves remain.
        "4k4/9/9/9/9/9/2b6/9/4Kr3 b G 1",
        // Single check by a rook: interpositions, drops and a retreat along the line.
        "9/4k4/9/9/4r4/9/9/4K4/9 b GSp 1",
        // Our rook, our king, their king on one rank: king moves off it discover check.
        "9/9/9/9/R3K3k/9/9/9/9 b S 1",
        // Pawn drops beside our own and a promoted pawn, near their king.
        "4k4/9/9/3+P1P3/9/9/9/9/4K4 b 2P 1",
        // Lances of theirs in front of our king (pinning) and behind it, and
        // one of theirs pinned against their king by ours.
        "4k4/9/4l4/9/4G4/9/4K4/4l4/9 b - 1",
        "4k4/9/4l4/4L4/4G4/4S4/4K4/4l4/9 b - 1",
        // A pawn drop that mates, and one that does not.
        "7lk/9/7G1/9/9/9/9/9/4K4 b P 1",
        "7lk/9/9/9/9/9/9/9/4K4 b P 1",
    };
    for (const char* sfen : positions) {
        Position pos = positionFrom(sfen);
        checkPosition(pos);
        std::mt19937 rng(7);
        std::deque<StateInfo> states;
        for (int ply = 0; ply < 40 && !::testing::Test::HasFailure(); ++ply) {
            std::vector<Move> moves;
            forEachCandidateWord(pos, [&](Move m) {
                if (!leavesDeadPiece(pos, m) && isLegalByBruteForce(pos, m)) moves.push_back(m);
            });
            if (moves.empty()) break;
            states.emplace_back();
            pos.doMove(moves[rng() % moves.size()], states.back());
            checkPosition(pos);
        }
    }
}

TEST(Legality, PinsAlongEachKindOfLine) {
    struct Case {
        const char* sfen;
        Bitboard pinned;
    };
    const Case cases[] = {
        // A lance of theirs behind our king pins nothing; in front of it, it pins.
        {"4k4/9/9/9/4K4/4G4/4l4/9/9 b - 1", Bitboard()},
        {"4k4/9/4l4/9/4G4/9/4K4/9/9 b - 1", squares({40})},
        // Two of our pieces between their rook and our king: neither is pinned.
        {"4k4/9/4r4/4S4/4G4/9/4K4/9/9 b - 1", Bitboard()},
        // One of theirs and one of ours: neither is pinned.
        {"4k4/9/4r4/4s4/4G4/9/4K4/9/9 b - 1", Bitboard()},
        // Rank, diagonal and anti-diagonal pinners, and a dragon and a horse.
        {"4k4/9/9/9/r1G1K4/9/9/9/9 b - 1", squares({58})},
        {"4k4/9/9/9/4K4/5S3/9/7b1/9 b - 1", squares({32})},
        {"4k4/9/9/9/4K4/3S5/9/1+b7/9 b - 1", squares({50})},
        {"4k4/9/9/9/4K2+r1/9/9/9/9 b - 1", Bitboard()},
        {"4k4/9/9/9/4KN1+r1/9/9/9/9 b - 1", squares({31})},
    };
    for (const Case& c : cases) {
        const Position pos = positionFrom(c.sfen);
        EXPECT_EQ(CheckInfo(pos).pinned, c.pinned) << c.sfen;
    }
}

TEST(Legality, DiscoverersMayIncludeTheKing) {
    Position pos = positionFrom("9/9/9/9/R3K3k/9/9/9/9 b - 1");
    const CheckInfo ci(pos);
    EXPECT_EQ(ci.discoverers, squares({40}));
    EXPECT_TRUE(pos.moveGivesCheck(usiToMove(pos, "5e5d"), ci));
    EXPECT_TRUE(pos.moveGivesCheck(usiToMove(pos, "5e6f"), ci));
    EXPECT_FALSE(pos.moveGivesCheck(usiToMove(pos, "5e6e"), ci));  // stays on the line
}

TEST(Legality, DropsCheckOnlyDirectly) {
    // A drop onto a check square of its type checks; no drop uncovers anything.
    Position pos = positionFrom("4k4/9/9/9/9/9/9/9/4K4 b GN 1");
    const CheckInfo ci(pos);
    EXPECT_TRUE(pos.moveGivesCheck(makeDropMove(Gold, 37), ci));
    EXPECT_TRUE(pos.moveGivesCheck(makeDropMove(Knight, 29), ci));
    EXPECT_FALSE(pos.moveGivesCheck(makeDropMove(Knight, 38), ci));
}

// What the pseudo-legality test deliberately leaves to others, and what it
// refuses for words whose fields would otherwise index tables out of range.
TEST(Legality, PseudoLegalityEdgeCases) {
    struct Case {
        const char* name;
        const char* sfen;
        Move move;
        bool checkPawnDrop;
        bool pseudoLegal;
    };
    const char* const pawns = "4k4/9/9/9/9/9/2P6/9/4K4 b PN 1";
    const char* const promotedPawnOnly = "4k4/9/9/9/9/9/2+P6/9/4K4 b P 1";
    const char* const pawnOnRank2 = "4k4/2P6/9/9/9/9/9/9/4K4 b - 1";
    const char* const silver = "4k4/9/2S6/9/9/9/9/9/4K4 b - 1";
    const char* const gold = "4k4/9/9/2G6/9/9/9/9/4K4 b - 1";
    const char* const doubleCheck = "4k4/9/9/9/9/9/2b6/9/4Kr3 b G 1";
    const char* const rookCheck = "9/4k4/9/9/4r4/9/9/4K4/9 b - 1";
    const char* const dropMate = "7lk/9/7G1/9/9/9/9/9/4K4 b P 1";
    const Case cases[] = {
        {"second_pawn_on_file_text", pawns, makeDropMove(Pawn, 58), true, false},
        {"second_pawn_on_file_table", pawns, makeDropMove(Pawn, 58), false, true},
        {"file_with_promoted_pawn_only", promotedPawnOnly, makeDropMove(Pawn, 58), true, true},
        {"pawn_drop_mate_text", dropMate, makeDropMove(Pawn, 1), true, false},
        {"pawn_drop_mate_table", dropMate, makeDropMove(Pawn, 1), false, true},
        {"knight_drop_on_last_rank", pawns, makeDropMove(Knight, 9), true, true},
        // Their king on 1i stands "in front of" 2a only by wrapping to the next
        // file: the drop gives no check, so the mate test is not asked (it would
        // find every flight covered by the dragon and refuse the drop).
        {"pawn_drop_ahead_wraps_to_the_next_file", "K8/9/9/9/9/9/7+R1/9/8k b P 1", makeDropMove(Pawn, 9), true,
         true},
        {"pawn_push_to_last_rank_unpromoted", pawnOnRank2, makeBoardMove(Pawn, 55, 54, NoType, false), true, true},
        {"wrong_captured_type_field", pawnOnRank2, makeBoardMove(Pawn, 55, 54, Rook, true), true, true},
        {"drop_of_a_promoted_type_by_its_kind", pawns, Move(40 | ((DropOriginBase + PromotedPawn) << 7)), true, true},
        {"silver_leaving_the_zone_promotes", silver, makeBoardMove(Silver, 56, 48, NoType, true), true, true},
        {"silver_outside_the_zone_does_not", "4k4/9/9/2S6/9/9/9/9/4K4 b - 1",
         makeBoardMove(Silver, 57, 49, NoType, true), true, false},
        {"gold_never_promotes", gold, makeBoardMove(Gold, 57, 56, NoType, true), true, false},
        {"king_drop", pawns, makeDropMove(King, 40), true, false},
        {"drop_type_past_dragon", pawns, Move(40 | (95u << 7)), true, false},
        {"destination_past_the_board", pawns, Move(81 | (60u << 7) | (Pawn << 16)), true, false},
        {"destination_127", pawns, Move(127 | (60u << 7) | (Pawn << 16)), true, false},
        {"moved_type_15", pawns, Move(59 | (60u << 7) | (15u << 16)), true, false},
        {"drop_onto_a_piece", pawns, makeDropMove(Knight, 60), true, false},
        {"double_check_drop", doubleCheck, makeDropMove(Gold, 52), true, false},
        {"double_check_king_captures", doubleCheck, makeBoardMove(King, 44, 35, Rook, false), true, true},
        {"king_retreat_on_checking_line", rookCheck, makeBoardMove(King, 43, 44, NoType, false), true, false},
        {"king_step_off_the_line", rookCheck, makeBoardMove(King, 43, 34, NoType, false), true, true},
    };
    for (const Case& c : cases) {
        const Position pos = positionFrom(c.sfen);
        EXPECT_EQ(pos.moveIsPseudoLegal(c.move, c.checkPawnDrop), c.pseudoLegal) << c.name;
    }
    // Alone, the legality test takes the king as blocking its own checker's line.
    const Position pos = positionFrom(rookCheck);
    EXPECT_TRUE((pos.pseudoLegalMoveIsLegal<false, false>(makeBoardMove(King, 43, 44, NoType, false), pos.pinnedBB())));
}

TEST(Legality, PinnedBishopMovesAlongItsLine) {
    const Position pos = positionFrom("4k4/9/9/9/8b/9/6B2/9/4K4 b - 1");
    const Bitboard pinned = pos.pinnedBB();
    EXPECT_EQ(pinned, squares({24}));
    auto legal = [&](const char* text) { return !usiToMove(pos, text).isNone(); };
    EXPECT_TRUE(legal("3g2f"));
    EXPECT_TRUE(legal("3g1e"));  // captures the pinner
    EXPECT_FALSE(legal("3g4f"));
    EXPECT_FALSE(legal("3g2h"));
}

// Random words never crash the test and are accepted only when their fields
// fit the position.
TEST(Legality, RandomWordsAreSafe) {
    const Position positions[] = {positionFrom(DefaultStartPositionSFEN),
                                  positionFrom("k3r4/9/9/9/b7+b/9/2G1S1N2/9/4K1L1+r b LNSGP2p 1")};
    std::mt19937 rng(11);
    for (const Position& pos : positions)
        for (int i = 0; i < 200000; ++i) {
            const Move m(rng() & 0xffffff);
            if (!pos.moveIsPseudoLegal(m, true)) continue;
            ASSERT_LT(m.to(), SquareCount);
            if (m.isDrop()) {
                ASSERT_LE(m.droppedType(), Dragon);
                ASSERT_TRUE(pos.handOf(pos.turn()).exists(m.handPieceDropped()));
            } else {
                ASSERT_EQ(pos.piece(m.from()), makePiece(pos.turn(), m.movedType()));
            }
            pos.pseudoLegalMoveIsLegal<false, false>(m, pos.pinnedBB());
            pos.moveGivesCheck(m);
        }
}

}  // namespace
