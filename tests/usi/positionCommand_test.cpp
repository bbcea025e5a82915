/*
 * Checks how move texts turn into moves and how the "position" command plays them on a board. The
 * move tests build positions from SFEN text and run the USI and CSA readers on them, comparing the
 * results with known moves or with NoMove. The command tests pass arguments to setPosition and
 * then inspect both the Position and the global Search::SetUpStates, the stack of state records
 * the position points into. An accepted command leaves a stack with just its own moves, while a
 * refused one must leave the position and the stack as they were.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "board/position.hpp"
#include "search/setUpStates.hpp"
#include "support/capture.hpp"
#include "support/positionFrom.hpp"
#include "usi/positionCommand.hpp"

namespace {

// `args` is the text behind the word "position", which the caller has already consumed.
void position(Position& pos, const std::string& args) {
    std::istringstream ss(args);
    setPosition(pos, ss);
}

// The start position after 7g7f 3c3d. Both pawns have left the long diagonal, so the bishop move
// 8h2b is legal here but blocked at the start.
const char* const AfterTwoPawnMoves = "lnsgkgsnl/1r5b1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL b - 3";
// Bare on the board only: Black holds a pawn, gold, bishop and rook, so these four can be dropped.
const char* const BareKings = "4k4/9/9/9/9/9/9/9/4K4 b PGBR 1";

// Move words with their texts, read back by both readers in a position where
// the move is legal.
TEST(MoveText, WordsTextsAndReadersAgree) {
    // `word` is the move's encoded value. The two 8h2b rows differ by 5595914 - 5579530 = 16384, a
    // single bit, for the promotion alone.
    struct Case {
        const char* sfen;
        uint32_t word;
        const char* usi;
        const char* csa;
    };
    const Case cases[] = {
        {DefaultStartPositionSFEN.c_str(), 73275, "7g7f", "7776FU"},
        {AfterTwoPawnMoves, 5595914, "8h2b+", "8822UM"},  // promotes, captures a bishop
        {AfterTwoPawnMoves, 5579530, "8h2b", "8822KA"},   // the same without "+" stays a bishop
        {BareKings, 10408, "P*5e", "0055FU"},
        {BareKings, 11176, "G*5e", "0055KI"},
        {BareKings, 10920, "B*5e", "0055KA"},
        {BareKings, 11048, "R*5e", "0055HI"},
        {"4k4/7+R1/9/9/9/9/9/9/4K4 b - 1", 918795, "2b2c", "2223RY"},           // a dragon moves unpromoted
        {"4k4/9/9/9/4+p4/9/9/4R4/4K4 b - 1", 9835944, "5h5e", "5855HI"},        // captures a promoted pawn
        {"4k4/9/9/9/9/4p4/9/9/4K4 w - 1", 87210, "5f5g+", "5657TO"},            // White promotes
    };
    for (const Case& c : cases) {
        const Position pos = positionFrom(c.sfen);
        const Move m(c.word);
        EXPECT_EQ(m.toUSI(), c.usi);
        EXPECT_EQ(m.toCSA(), c.csa);
        // USI text names neither the piece moved on the board nor the one captured, so the readers
        // need the position to arrive at the same move.
        EXPECT_EQ(usiToMove(pos, c.usi), m) << c.usi;
        EXPECT_EQ(usiToMoveBody(pos, c.usi), m) << c.usi;
        // CSA text names the piece as it stands after the move. Promotion follows from comparing
        // it with the board: "8822UM" promotes the bishop, while "2223RY" does not, since a dragon
        // already stands on the origin square.
        EXPECT_EQ(csaToMove(pos, c.csa), m) << c.csa;
        EXPECT_EQ(csaToMoveBody(pos, c.csa), m) << c.csa;
    }
    EXPECT_EQ(NoMove.toUSI(), "None");
    EXPECT_EQ(NoMove.toCSA(), "None");
    // A drop's encoding carries no colour, so the same 10408 is a white pawn when White is to
    // move.
    EXPECT_EQ(positionFrom("4k4/9/9/9/9/9/9/9/4K4 w p 1").movedPiece(Move(10408)), WhitePawn);
}

TEST(MoveText, DropLetterCaseDoesNotMatter) {
    // The side to move decides whose pawn is dropped, not the case of the letter, so both
    // spellings give the same move for either side.
    for (const char* sfen : {"4k4/9/9/9/9/9/9/9/4K4 b P 1", "4k4/9/9/9/9/9/9/9/4K4 w p 1"}) {
        const Position pos = positionFrom(sfen);
        EXPECT_EQ(usiToMove(pos, "p*5e"), Move(10408)) << sfen;
        EXPECT_EQ(usiToMove(pos, "P*5e"), Move(10408)) << sfen;
    }
}

TEST(MoveText, MalformedOrIllegalUSIIsNoMove) {
    // The rows below hold references to these two positions, which therefore have to outlive the
    // table.
    const Position start = positionFrom(DefaultStartPositionSFEN);
    const Position kings = positionFrom(BareKings);
    const struct {
        const Position& pos;
        // A std::string and not a char pointer, because one row has a null character inside its
        // four characters.
        std::string text;
    } cases[] = {
        {start, ""}, {start, "7"}, {start, "7g7"}, {start, "7g7f++"}, {start, "7g7f+x"}, {start, "7g7f "},
        {start, "7G7F"}, {start, "0g7f"}, {start, "7j7f"}, {start, "7g0f"}, {start, "7g7j"}, {start, "5e5e"},
        {start, std::string("7g\0f", 4)}, {start, "\xff\xfe\x01\x02"},
        {start, "7g7e"},   // out of reach
        {start, "7g7f+"},  // outside the zone
        {start, "3c3d"},   // not the side to move's piece
        {start, "8h2b"},   // blocked
        {start, "P*5e"},   // not in hand
        {kings, "K*5e"}, {kings, "k*5e"}, {kings, "P-5e"}, {kings, "P*0e"}, {kings, "P*5j"}, {kings, "P*"},
        {kings, "X*5e"},
        {kings, "P*5i"},   // onto the own king
    };
    for (const auto& c : cases) EXPECT_EQ(usiToMove(c.pos, c.text), NoMove) << c.text;
    // Only four characters of a drop are read.
    EXPECT_EQ(usiToMove(kings, "P*5exyz"), Move(10408));
}

TEST(MoveText, MalformedOrIllegalCSAIsNoMove) {
    const Position start = positionFrom(DefaultStartPositionSFEN);
    // Black holds a pawn and a bishop, so drops of these fail in the table for their text or
    // square, and the gold for not being in hand.
    const Position hands = positionFrom("4k4/9/9/9/9/9/9/9/4K4 b PB 1");
    const struct {
        const Position& pos;
        const char* text;
    } cases[] = {
        {start, "7776F"}, {start, "7776FUX"}, {start, "7776KI"}, {start, "7776TO"}, {start, "7776fu"},
        {start, "7g7fFU"}, {start, "5555FU"}, {start, "0155FU"}, {start, "1055FU"}, {start, "7776XX"},
        {hands, "0055OU"}, {hands, "0055TO"}, {hands, "0055UM"}, {hands, "00A5FU"}, {hands, "0050FU"},
        {hands, "0055KI"},  // not in hand
    };
    for (const auto& c : cases) EXPECT_EQ(csaToMove(c.pos, c.text), NoMove) << c.text;
    // The counterpart that must work: the same square with a piece in hand. Square 40 is 5e,
    // counted as (5 - 1) * 9 + (5 - 1).
    EXPECT_EQ(csaToMove(hands, "0055KA"), makeDropMove(Bishop, 40));
}

// A pawn or lance on its last rank and a knight on its last two can never
// move again: both readers refuse to leave one there.
TEST(MoveText, ReadersRefusePiecesThatCouldNeverMoveAgain) {
    // Black moves toward rank a and White toward rank i. The pawn on 7b and the lance on 7h are
    // one step from their last rank, and the knight on 7d can jump only to rank b. The rows pair a
    // refused move with the nearest accepted one.
    const Position black = positionFrom("4k4/2P6/9/2N6/9/9/9/9/4K4 b LN 1");
    const Position white = positionFrom("4k4/9/9/9/9/9/9/2l6/4K4 w Pp 1");
    const struct {
        const Position& pos;
        const char* usi;
        const char* csa;
        bool accepted;
    } cases[] = {
        {black, "7b7a", "7271FU", false}, {black, "7b7a+", "7271TO", true},
        {black, "7d6b", "7462KE", false}, {black, "7d6b+", "7462NK", true},
        {black, "L*1a", "0011KY", false}, {black, "L*1b", "0012KY", true},
        {black, "N*1b", "0012KE", false}, {black, "N*1c", "0013KE", true},
        {white, "7h7i", "7879KY", false}, {white, "7h7i+", "7879NY", true},
        {white, "P*1i", "0019FU", false}, {white, "P*1h", "0018FU", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!usiToMove(c.pos, c.usi).isNone(), c.accepted) << c.usi;
        EXPECT_EQ(!csaToMove(c.pos, c.csa).isNone(), c.accepted) << c.csa;
        // Also holds for the refused rows, where both readers return NoMove.
        EXPECT_EQ(usiToMove(c.pos, c.usi), csaToMove(c.pos, c.csa)) << c.usi;
    }
}

TEST(PositionCommand, PlaysTheMovesIntoTheRecordStack) {
    Position pos = positionFrom(DefaultStartPositionSFEN);
    position(pos, "startpos moves 7g7f 3c3d");
    EXPECT_EQ(pos.turn(), Black);
    EXPECT_EQ(pos.gamePly(), 2);
    ASSERT_TRUE(Search::SetUpStates);
    ASSERT_EQ(Search::SetUpStates->size(), 2u);
    // The position points at a record inside the stack, so the stack must live as long as the
    // position is used. The records link back through `previous` to the position's own record,
    // which ends the chain.
    EXPECT_EQ(pos.state(), &Search::SetUpStates->back());
    EXPECT_EQ(Search::SetUpStates->back().previous, &Search::SetUpStates->front());
    EXPECT_EQ(Search::SetUpStates->front().previous->previous, nullptr);
    // The key updated move by move must equal the one computed from the finished board.
    EXPECT_EQ(pos.getKey(), positionFrom(AfterTwoPawnMoves).getKey());

    // The ply count continues from the move number of the text.
    position(pos, "sfen lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 10 moves 3c3d");
    // Move number 10 with White to move is ply 2 * (10 - 1) + 1 = 19, and the one move played
    // makes it 20.
    EXPECT_EQ(pos.gamePly(), 20);
    // Square 21 is 3d: (3 - 1) * 9 + (4 - 1).
    EXPECT_EQ(pos.piece(21), WhitePawn);
    // The second command starts a new stack instead of adding to the two records of the first.
    EXPECT_EQ(Search::SetUpStates->size(), 1u);
}

TEST(PositionCommand, MoveListStopsAtTheFirstMoveThatIsNotLegal) {
    struct Case {
        const char* args;
        size_t played;
    };
    // In the rows with a bad second move, 3c3d would be legal for White. A count of 1 therefore
    // shows that the list ends at the bad word instead of skipping it.
    const Case cases[] = {
        {"startpos 7g7f 3c3d", 0},  // the word after startpos is skipped unread
        {"startpos moves 7g7f 7g7f 3c3d", 1},
        {"startpos moves 7g7f xyz 3c3d", 1},
        {"startpos moves K*5e 7g7f", 0},
        {"startpos moves 7g7f 3c3d 8h2b+ 0055OU", 3},
        {"startpos moves", 0},
        {"startpos", 0},
    };
    for (const Case& c : cases) {
        Position pos = positionFrom(DefaultStartPositionSFEN);
        position(pos, c.args);
        EXPECT_EQ(Search::SetUpStates->size(), c.played) << c.args;
        EXPECT_EQ(pos.gamePly(), static_cast<int32_t>(c.played)) << c.args;
    }
}

TEST(PositionCommand, RefusedOrMissingArgumentsKeepThePosition) {
    Position pos = positionFrom(DefaultStartPositionSFEN);
    // One move is played first, so there is a record and a changed key to lose. White is now to
    // move, which makes the 3c3d in the refused arguments playable if the command carried on.
    position(pos, "startpos moves 7g7f");
    const Key key = pos.getKey();
    const Search::StateStack* stack = Search::SetUpStates.get();
    const StateInfo* state = pos.state();
    for (const char* args : {"", "foo moves 3c3d", "Startpos", "sfen moves 3c3d", "sfen garbage moves 3c3d",
                             "sfen lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL x - 1 moves 3c3d"}) {
        const std::string out = captureStdout([&] { position(pos, args); });
        EXPECT_EQ(pos.getKey(), key) << args;
        EXPECT_EQ(pos.state(), state) << args;
        // The stack may be neither replaced nor extended, since the position's state still points
        // into it.
        EXPECT_EQ(Search::SetUpStates.get(), stack) << args;
        EXPECT_EQ(stack->size(), 1u) << args;
        EXPECT_EQ(pos.gamePly(), 1) << args;
        // A find from the back limited to index 0 tests for a prefix. Refused SFEN text is
        // reported on standard output, other refused arguments are ignored silently.
        if (std::string(args).rfind("sfen", 0) == 0) {
            EXPECT_EQ(out.rfind("incorrect SFEN string : ", 0), 0u) << out;
        } else {
            EXPECT_EQ(out, "") << args;
        }
    }
}

// Many records: each keeps its address as the stack grows, so the chain from
// the last one reaches back intact (the shuffle repeats its keys every four plies).
TEST(PositionCommand, RecordsKeepTheirAddressesAsTheStackGrows) {
    std::string args = "startpos moves";
    // Each round moves both rooks one file aside and back, four plies that restore the board; 300
    // rounds give the 1200 records expected below.
    for (int i = 0; i < 300; ++i) args += " 2h3h 8b7b 3h2h 7b8b";
    Position pos = positionFrom(DefaultStartPositionSFEN);
    position(pos, args);
    ASSERT_EQ(Search::SetUpStates->size(), 1200u);
    int depth = 0;
    const StateInfo* st = pos.state();
    // Walks the container backwards and the `previous` links side by side; a record that had moved
    // in memory would break the match of addresses.
    for (auto it = Search::SetUpStates->rbegin(); it != Search::SetUpStates->rend(); ++it, ++depth) {
        ASSERT_EQ(st, &*it) << depth;
        // The deepest depth that passes is 1196, the record after ply 4, whose fourth predecessor
        // is the position's own record; going further would follow a null link.
        if (depth + 4 <= 1200) {
            EXPECT_EQ(st->key(), st->previous->previous->previous->previous->key()) << depth;
        }
        st = st->previous;
    }
    EXPECT_EQ(st->previous, nullptr);  // the position's own record
    EXPECT_EQ(pos.getKey(), positionFrom(DefaultStartPositionSFEN).getKey());
    EXPECT_EQ(pos.gamePly(), 1200);
}

}  // namespace
