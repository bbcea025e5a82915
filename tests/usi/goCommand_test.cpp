/*
 * Checks how the arguments of a "go" command become search limits, and how time margins are then
 * taken off those limits. The parsing tests send a text line through parse(), which runs
 * readGoLimits on a new limits object, while the margin test fills the limits by hand and calls
 * applyTimeMargins directly. Both the keyword and the margin tables compare through Fields, a flat
 * copy of the limits that can be compared and printed. A table row names just the fields it
 * expects to be non-zero, since the rest default to 0.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.hpp"
#include "usi/goCommand.hpp"

namespace {

// A new field must also be added by hand to fieldsOf, operator==, operator<< and make; one left
// out of the comparison would let a wrong value pass unnoticed.
struct Fields {
    int32_t btime = 0, wtime = 0, binc = 0, winc = 0, moveTime = 0, mate = 0, depth = 0, infinite = 0, ponder = 0;
    uint64_t nodes = 0;
};

// The start time is left out because it changes from run to run; it has a test of its own.
Fields fieldsOf(const Search::LimitsType& l) {
    Fields f;
    f.btime = l.time[Black];
    f.wtime = l.time[White];
    f.binc = l.inc[Black];
    f.winc = l.inc[White];
    f.moveTime = l.moveTime;
    f.mate = l.mate;
    f.depth = l.depth;
    f.infinite = l.infinite;
    f.ponder = l.ponder;
    f.nodes = l.nodes;
    return f;
}

bool operator==(const Fields& a, const Fields& b) {
    return a.btime == b.btime && a.wtime == b.wtime && a.binc == b.binc && a.winc == b.winc &&
           a.moveTime == b.moveTime && a.mate == b.mate && a.depth == b.depth && a.infinite == b.infinite &&
           a.ponder == b.ponder && a.nodes == b.nodes;
}

// GoogleTest finds this operator by argument-dependent lookup and prints readable values when a
// comparison fails, instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Fields& f) {
    return os << "btime " << f.btime << " wtime " << f.wtime << " binc " << f.binc << " winc " << f.winc
              << " moveTime " << f.moveTime << " mate " << f.mate << " depth " << f.depth << " infinite "
              << f.infinite << " ponder " << f.ponder << " nodes " << f.nodes;
}

// Values come in as 64 bits so that a node count such as 123456789012 fits. A misspelt name is
// reported as a test failure rather than silently leaving a field at 0.
Fields make(std::initializer_list<std::pair<const char*, int64_t>> set) {
    Fields f;
    for (const auto& [name, v] : set) {
        const std::string n = name;
        // Narrowed for the 32-bit fields; "nodes" uses the wide v instead, so that -5 becomes 2^64
        // - 5.
        const int32_t v32 = static_cast<int32_t>(v);
        if (n == "btime") f.btime = v32;
        else if (n == "wtime") f.wtime = v32;
        else if (n == "binc") f.binc = v32;
        else if (n == "winc") f.winc = v32;
        else if (n == "moveTime") f.moveTime = v32;
        else if (n == "mate") f.mate = v32;
        else if (n == "depth") f.depth = v32;
        else if (n == "infinite") f.infinite = v32;
        else if (n == "ponder") f.ponder = v32;
        else if (n == "nodes") f.nodes = static_cast<uint64_t>(v);
        else ADD_FAILURE() << n;
    }
    return f;
}

struct Parsed {
    Search::LimitsType limits;
    std::vector<Move> searchMoves;
};

Parsed parse(const std::string& args, const Position& pos) {
    Parsed p;
    // Were this entry kept, the emptiness check in Keywords would fail and the five moves expected
    // further down would be six.
    p.searchMoves.push_back(Move(7));  // the reader starts a fresh list
    std::istringstream ss(args);
    readGoLimits(pos, ss, p.limits, p.searchMoves);
    return p;
}

Position startPosition() {
    Position pos;
    pos.set(DefaultStartPositionSFEN, nullptr);
    return pos;
}

// Several rows rest on stream extraction: a failed number stores 0 and blocks further reads, so in
// "btime 500 wtime abc winc 7" winc stays 0. At the end of the line nothing is stored, and "12abc"
// gives 12 and leaves "abc" as the next word.
TEST(GoCommand, Keywords) {
    const Position pos = startPosition();
    const struct {
        const char* args;
        Fields want;
    } cases[] = {
        {"", make({})},
        {"btime 1000 wtime 2000 binc 10 winc 20", make({{"btime", 1000}, {"wtime", 2000}, {"binc", 10}, {"winc", 20}})},
        {"btime 60000 wtime 50000 byoyomi 10000", make({{"btime", 60000}, {"wtime", 50000}, {"moveTime", 10000}})},
        {"infinite", make({{"infinite", 1}})},
        {"ponder btime 5 wtime 6", make({{"ponder", 1}, {"btime", 5}, {"wtime", 6}})},
        {"depth 5", make({{"depth", 5}})},
        {"mate 7", make({{"mate", 7}})},
        {"nodes 123456789012", make({{"nodes", 123456789012LL}})},
        {"movetime -20", make({{"moveTime", -20}})},
        // A later byoyomi or movetime overwrites an earlier one, as does a repeat.
        {"byoyomi 3000 movetime 500", make({{"moveTime", 500}})},
        {"movetime 500 byoyomi 3000 depth 2 depth 4", make({{"moveTime", 3000}, {"depth", 4}})},
        // Unknown words are skipped, one word at a time.
        {"foo 12 depth 3 bar", make({{"depth", 3}})},
        // A value that is no number sets 0 and ends the line.
        {"depth 9 depth x btime 100", make({})},
        {"btime 500 wtime abc winc 7", make({{"btime", 500}})},
        // A keyword at the end of the line leaves its field as it was.
        {"btime 500 btime", make({{"btime", 500}})},
        {"depth", make({})},
        // The value word itself is read as a number: a trailing word is skipped.
        {"depth 12abc btime 3", make({{"depth", 12}, {"btime", 3}})},
        // A signed count: a negative one wraps.
        {"nodes -5", make({{"nodes", -5}})},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.args, pos);
        EXPECT_EQ(fieldsOf(p.limits), c.want) << "go " << c.args;
        EXPECT_TRUE(p.searchMoves.empty()) << "go " << c.args;
        // These two are not part of Fields, so they are checked separately; no keyword in the
        // table may change them.
        EXPECT_EQ(p.limits.nodesPerMs, 0);
        EXPECT_EQ(p.limits.movesToGo, 0);
    }
}

// The limits must use the same steady clock, in milliseconds since its epoch. The bounds are
// inclusive because all three readings can fall within one millisecond.
TEST(GoCommand, StartTimeIsTakenFirst) {
    const auto ms = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    const int64_t before = ms();
    const Parsed p = parse("btime 1", startPosition());
    const int64_t after = ms();
    EXPECT_GE(p.limits.startTime, before);
    EXPECT_LE(p.limits.startTime, after);
}

// Five words follow "searchmoves", and each yields one entry: "depth" and "9" become NoMove, and
// the depth stays at the 2 read earlier.
TEST(GoCommand, SearchMovesTakeTheRestOfTheLine) {
    const Position pos = startPosition();
    const Parsed p = parse("depth 2 searchmoves 7g7f 7g7e 2g2f depth 9", pos);
    EXPECT_EQ(p.limits.depth, 2);  // words after searchmoves are all moves
    ASSERT_EQ(p.searchMoves.size(), 5u);
    EXPECT_EQ(p.searchMoves[0].toUSI(), "7g7f");
    EXPECT_EQ(p.searchMoves[1], NoMove);  // illegal moves stay in the list
    EXPECT_EQ(p.searchMoves[2].toUSI(), "2g2f");
    EXPECT_EQ(p.searchMoves[3], NoMove);
    EXPECT_EQ(p.searchMoves[4], NoMove);
    // With no words after the keyword the list is empty, without a NoMove entry.
    EXPECT_TRUE(parse("searchmoves", pos).searchMoves.empty());
}

// A margin may push a time below zero: White's 5000 less 6000 gives -1000, not 0. Only the 32-bit
// minimum stops it: -2000000000 less 2000000000 would be -4000000000, so Min is expected.
TEST(GoCommand, Margins) {
    constexpr int32_t Min = std::numeric_limits<int32_t>::min();
    const struct {
        Color us;
        Fields in;
        int byoyomiMargin, incMargin;
        Fields want;
    } cases[] = {
        // The byoyomi margin on a move time.
        {Black, make({{"moveTime", 10000}}), 300, 3000, make({{"moveTime", 9700}})},
        // With a byoyomi and increments both given only the byoyomi margin applies.
        {Black, make({{"btime", 9000}, {"binc", 100}, {"moveTime", 1000}}), 200, 3000,
         make({{"btime", 9000}, {"binc", 100}, {"moveTime", 800}})},
        // The increment margin reduces the mover's remaining time, never its increment.
        {Black, make({{"btime", 5000}, {"wtime", 5000}, {"binc", 100}, {"winc", 100}}), 0, 3000,
         make({{"btime", 2000}, {"wtime", 5000}, {"binc", 100}, {"winc", 100}})},
        {White, make({{"btime", 5000}, {"wtime", 5000}, {"binc", 100}, {"winc", 100}}), 0, 6000,
         make({{"btime", 5000}, {"wtime", -1000}, {"binc", 100}, {"winc", 100}})},
        // Only the mover's increment counts.
        {White, make({{"btime", 5000}, {"wtime", 5000}, {"binc", 100}}), 0, 3000,
         make({{"btime", 5000}, {"wtime", 5000}, {"binc", 100}})},
        {Black, make({{"btime", 5000}}), 100, 3000, make({{"btime", 5000}})},
        // Differences beyond 32 bits stop at the bound.
        {Black, make({{"moveTime", Min + 1}}), 5, 0, make({{"moveTime", Min}})},
        {Black, make({{"btime", -2000000000}, {"binc", 1}}), 0, 2000000000, make({{"btime", Min}, {"binc", 1}})},
    };
    for (const auto& c : cases) {
        // Fields not copied from the row keep their defaults, and the comparison expects them to
        // be 0 still after the call.
        Search::LimitsType l;
        l.time[Black] = c.in.btime;
        l.time[White] = c.in.wtime;
        l.inc[Black] = c.in.binc;
        l.inc[White] = c.in.winc;
        l.moveTime = c.in.moveTime;
        applyTimeMargins(l, c.us, c.byoyomiMargin, c.incMargin);
        EXPECT_EQ(fieldsOf(l), c.want) << c.in;
    }
}

}  // namespace
