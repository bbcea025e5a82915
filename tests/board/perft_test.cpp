// Leaf counts of the legal-move tree against published figures, one row per
// position and depth.  The evasion list leaves out some legal non-promotions
// (a pawn into the zone, a bishop or rook that may promote, a lance to the
// second-last rank); wherever the side to move is in check the naive generator
// supplies those moves, they are checked to be exactly such non-promotions,
// and the tree through them is counted apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "board/generateMoves.hpp"
#include "board/position.hpp"
#include "support/positionFrom.hpp"
#include "support/referenceMoves.hpp"

namespace {

struct Leaves {
    uint64_t listed = 0;   // reached through the generated lists only
    uint64_t omitted = 0;  // reached through at least one omitted evasion
};

// The legal moves the evasion list does not write, found by the naive generator.
std::vector<Move> omittedEvasions(const Position& pos, const ExtMove* begin, const ExtMove* end) {
    std::vector<uint32_t> listed;
    for (const ExtMove* m = begin; m != end; ++m) listed.push_back(m->move.value());
    std::sort(listed.begin(), listed.end());
    const std::vector<Move> legal = reference::legalMoves(PlainBoard::of(pos));
    std::vector<Move> omitted;
    for (const Move m : legal) {
        if (std::binary_search(listed.begin(), listed.end(), m.value())) continue;
        EXPECT_TRUE(reference::evasionsOmit(m, pos.turn())) << m.toUSI() << " missing from the evasions";
        omitted.push_back(m);
    }
    EXPECT_EQ(listed.size() + omitted.size(), legal.size()) << "moves listed that are not legal";
    return omitted;
}

void perft(Position& pos, int depth, bool throughOmitted, Leaves& leaves) {
    ExtMove list[MoveListCapacity];
    ExtMove* const end = generateMoves<AllLegal>(list, pos);
    assert(end - list <= MoveListCapacity);
    const std::vector<Move> omitted = pos.inCheck() ? omittedEvasions(pos, list, end) : std::vector<Move>();
    if (depth == 1) {
        (throughOmitted ? leaves.omitted : leaves.listed) += static_cast<uint64_t>(end - list);
        leaves.omitted += omitted.size();
        return;
    }
    const CheckInfo ci(pos);
    for (const ExtMove* m = list; m != end; ++m) {
        StateInfo st;
        pos.doMove(m->move, st, ci, pos.moveGivesCheck(m->move, ci));
        perft(pos, depth - 1, throughOmitted, leaves);
        pos.undoMove(m->move);
    }
    for (const Move m : omitted) {
        StateInfo st;
        pos.doMove(m, st);
        perft(pos, depth - 1, true, leaves);
        pos.undoMove(m);
    }
}

Leaves perftFrom(const std::string& sfen, int depth) {
    Position pos = positionFrom(sfen);
    Leaves leaves;
    perft(pos, depth, false, leaves);
    return leaves;
}

// The deepest rows take under a second in an optimised build and many times
// that in a debug or sanitizer build, which skip them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool SanitizedBuild = true;
#else
constexpr bool SanitizedBuild = false;
#endif
#else
constexpr bool SanitizedBuild = false;
#endif
#if defined(NDEBUG) && defined(__OPTIMIZE__)
constexpr bool OptimisedBuild = true;
#else
constexpr bool OptimisedBuild = false;
#endif

struct PerftRow {
    const char* name;
    const char* sfen;
    int depth;
    uint64_t published;  // legal move sequences of that length
    bool deep;           // run in optimised builds without sanitizers only
};

void PrintTo(const PerftRow& row, std::ostream* os) { *os << row.name; }

const char* const Start = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";
// A middle game full of captures, promotions, drops and checks.
const char* const MiddleGame = "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1";

const PerftRow PerftRows[] = {
    {"start_1", Start, 1, 30, false},
    {"start_2", Start, 2, 900, false},
    {"start_3", Start, 3, 25470, false},
    {"start_4", Start, 4, 719731, false},
    {"start_5", Start, 5, 19861490, true},
    {"middle_game_3", MiddleGame, 3, 4809015, false},
};

class Perft : public ::testing::TestWithParam<PerftRow> {};

// Leaves reached through the generated lists plus those reached through an
// omitted evasion make the published count.
TEST_P(Perft, PublishedLeafCount) {
    const PerftRow& row = GetParam();
    if (row.deep && (!OptimisedBuild || SanitizedBuild)) GTEST_SKIP() << "runs in optimised builds without sanitizers";
    const Leaves leaves = perftFrom(row.sfen, row.depth);
    EXPECT_EQ(leaves.listed + leaves.omitted, row.published)
        << "listed " << leaves.listed << ", through omitted evasions " << leaves.omitted;
}

INSTANTIATE_TEST_SUITE_P(Published, Perft, ::testing::ValuesIn(PerftRows),
                         [](const ::testing::TestParamInfo<PerftRow>& info) { return std::string(info.param.name); });

}  // namespace
