// USI sessions that search: "go" in its forms, the replies of the game-level
// driver (resignation, declaration, book), "stop", "ponderhit", "quit" and
// the other commands while a search runs, and several threads.  Searches are
// kept small (one thread, a small table, depth or node limits) wherever the
// output is compared; timed sessions only bound the answer loosely.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/engine.hpp"
#include "e2e/process.hpp"
#include "e2e/session.hpp"
#include "e2e/usiLines.hpp"
#include "support/referenceBookKey.hpp"
#include "support/scratchDirectory.hpp"

namespace {

TEST(Go, DepthThreePrintsEachDepthThenBestmove) {
    const SessionRun r = searchSession(Deterministic, "startpos", "depth 3");
    ASSERT_EQ(r.exitStatus, 0);
    ASSERT_EQ(r.lines.size(), 7u) << ::testing::PrintToString(r.lines);
    EXPECT_TRUE(startsWith(r.lines[0], "info string optimum_search_time = "));
    EXPECT_TRUE(startsWith(r.lines[1], "info string maximum_search_time = "));
    EXPECT_EQ(r.lines[2], "info string book_ply 256");
    for (int d = 1; d <= 3; ++d) {
        EXPECT_EQ(field(r.lines[2 + d], "depth"), std::to_string(d)) << r.lines[2 + d];
        EXPECT_EQ(field(r.lines[2 + d], "multipv"), "1");
    }
    EXPECT_TRUE(isBestmove(r.lines[6]));
    // The best move is the first move of the last line.
    EXPECT_EQ(bestAndPonder(r.lines[6]).first, pvOf(r.lines[5]).at(0));
    checkSearchOutput(r.lines, "startpos");
}

// With time counted in nodes a single thread prints the same text on every
// run; every report lists the lines from multipv 3 down to 1.
TEST(Go, MultiPVReportsInOrderAndNodesTimeIsReproducible) {
    const auto setup = concat(Deterministic, {"setoption name MultiPV value 3", "setoption name nodestime value 1"});
    const SessionRun first = searchSession(setup, MiddleGame, "depth 6");
    const SessionRun second = searchSession(setup, MiddleGame, "depth 6");
    EXPECT_EQ(first.lines, second.lines);

    std::vector<int> order;
    std::map<int, int> reportsPerDepth;
    for (const auto& l : first.lines)
        if (isDepthLine(l)) {
            order.push_back(std::stoi(field(l, "multipv")));
            if (order.back() == 1) ++reportsPerDepth[std::stoi(field(l, "depth"))];
        }
    ASSERT_FALSE(order.empty());
    ASSERT_EQ(order.size() % 3, 0u) << ::testing::PrintToString(order);
    for (size_t i = 0; i < order.size(); i += 3)
        EXPECT_EQ(std::vector<int>(order.begin() + static_cast<long>(i), order.begin() + static_cast<long>(i) + 3),
                  (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(reportsPerDepth.size(), 6u);
    checkSearchOutput(first.lines, MiddleGame);
}

TEST(Go, SearchMovesRestrictTheAnswer) {
    const SessionRun r = searchSession(Deterministic, "startpos", "depth 4 searchmoves 2g2f 7g7f");
    const std::set<std::string> allowed = {"2g2f", "7g7f"};
    for (const auto& l : r.lines) {
        if (isDepthLine(l)) {
            EXPECT_EQ(allowed.count(pvOf(l).at(0)), 1u) << l;
        }
        if (isBestmove(l)) {
            EXPECT_EQ(allowed.count(bestAndPonder(l).first), 1u) << l;
        }
    }
    checkSearchOutput(r.lines, "startpos");

    // No legal move among them: answered as a position without moves.
    const SessionRun none = searchSession(Deterministic, "startpos", "depth 4 searchmoves 7g7e 5a5b");
    ASSERT_EQ(none.lines.size(), 4u) << ::testing::PrintToString(none.lines);
    EXPECT_EQ(none.lines[2], "info depth 0 score mate 0");
    EXPECT_EQ(none.lines[3], "bestmove resign");
}

// Black's king in the corner, checked by a gold that a silver guards.
const std::string Mated = "sfen 4k4/9/9/9/9/9/7s1/8g/8K b - 1";

TEST(Driver, MatedPositionResigns) {
    for (const std::string go : {"depth 5", "btime 1000 wtime 1000", "infinite"}) {
        EngineSession e(g_engine);
        e.send("position " + Mated);
        e.send("go " + go);
        if (go == "infinite") {
            // No bestmove until stopped.
            e.collect(0.5);
            EXPECT_TRUE(matching(e.texts(), isBestmove).empty()) << e.transcript() << e.errors();
            e.send("stop");
        }
        ASSERT_TRUE(e.waitFor(isBestmove, 30)) << e.transcript() << e.errors();
        e.send("quit");
        EXPECT_EQ(e.waitExit(30), 0) << e.errors();
        const auto lines = e.texts();
        ASSERT_EQ(lines.size(), 4u) << e.transcript() << e.errors();
        EXPECT_TRUE(startsWith(lines[0], "info string optimum_search_time = "));
        EXPECT_TRUE(startsWith(lines[1], "info string maximum_search_time = "));
        EXPECT_EQ(lines[2], "info depth 0 score mate 0");
        EXPECT_EQ(lines[3], "bestmove resign");
    }
}

// Black's king on 5b with ten pieces in the camp worth 26 points (two
// dragons, two horses, four golds, two tokins) and pawns in hand; White's
// king far away on 9i.  The White fixtures are the same turned round.
const std::string BlackCamp = "GGGG1+B+B+R+R/2+P+PK4/9/9/9/9/9/9/k8";
const std::string BlackCampChecked = "GGGGp+B+B+R+R/2+P+PK4/9/9/9/9/9/9/k8";  // a White pawn on 5a
const std::string WhiteCamp = "8K/9/9/9/9/9/9/4k+p+p2/+r+r+b+b1gggg";

TEST(Driver, EnteringKingDeclaration) {
    // The checked fixture really is check: with White to move it is refused.
    const ProcessResult refused = runProcess(g_engine, {}, "position sfen " + BlackCampChecked + " w 2P 1\n");
    EXPECT_EQ(refused.out, "incorrect SFEN string : " + BlackCampChecked + " w 2P 1 \n");

    const struct {
        std::string sfen;
        bool declares;
    } cases[] = {
        {BlackCamp + " b 2P 1", true},           // 28 points
        {BlackCamp + " b P 1", false},           // 27 points: Black needs 28
        {WhiteCamp + " w p 1", true},            // 27 points: White needs 27
        {WhiteCamp + " w - 1", false},           // 26 points
        {BlackCampChecked + " b 2P 1", false},   // in check
    };
    for (const auto& c : cases) {
        const SessionRun r = searchSession(concat(Deterministic, {"setoption name Threads value 3"}), "sfen " + c.sfen,
                                    "depth 2");
        ASSERT_FALSE(r.lines.empty());
        for (const auto& l : r.lines) EXPECT_EQ(startsWith(l, "incorrect"), false) << c.sfen;
        if (c.declares) {
            ASSERT_EQ(r.lines.size(), 3u) << c.sfen << ::testing::PrintToString(r.lines);
            EXPECT_EQ(r.lines[2], "bestmove win");
        } else {
            EXPECT_NE(r.lines.back(), "bestmove win") << c.sfen;
            EXPECT_TRUE(isBestmove(r.lines.back()));
            checkSearchOutput(r.lines, "sfen " + c.sfen);
        }
    }
}

// In nodes-as-time mode every search pays its own nodes out of the budget.  A
// declaration searches none, so after a search on two threads the budget,
// and with it the time lines of the same declaration, stays as it is.
TEST(Driver, AnswersWithoutSearchLeaveTheNodeBudget) {
    EngineSession e(g_engine);
    for (const auto& c : {"setoption name Threads value 2", "setoption name USI_Hash value 16",
                          "setoption name nodestime value 1", "usinewgame", "position startpos",
                          "go btime 100000 wtime 100000 depth 5"})
        e.send(c);
    ASSERT_TRUE(e.waitFor(isBestmove, 60)) << e.transcript() << e.errors();
    std::vector<std::vector<std::string>> timeLines;
    for (int i = 0; i < 3; ++i) {
        e.send("position sfen " + BlackCamp + " b 2P 1");
        e.send("go btime 100000 wtime 100000");
        ASSERT_TRUE(e.waitFor(isBestmove, 30)) << e.transcript() << e.errors();
        const auto lines = e.texts();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines.back(), "bestmove win");
        timeLines.push_back({lines[lines.size() - 3], lines[lines.size() - 2]});
    }
    e.send("quit");
    EXPECT_EQ(e.waitExit(30), 0) << e.errors();
    EXPECT_EQ(timeLines[1], timeLines[0]) << e.transcript();
    EXPECT_EQ(timeLines[2], timeLines[0]) << e.transcript();
}

TEST(Driver, BookPlyLine) {
    const SessionRun byDefault = searchSession(Deterministic, "startpos", "depth 1");
    EXPECT_EQ(matching(byDefault.lines, [](const std::string& l) { return startsWith(l, "info string book_ply"); }),
              std::vector<std::string>{"info string book_ply 256"});
    const SessionRun zero = searchSession(
        concat(Deterministic, {"setoption name Max_Book_Ply value 0", "setoption name Min_Book_Ply value 0"}),
        "startpos", "depth 1");
    EXPECT_EQ(matching(zero.lines, [](const std::string& l) { return startsWith(l, "info string book_ply"); }),
              std::vector<std::string>{"info string book_ply 0"});
    // A maximum below the minimum still draws a ply between the two.
    for (int i = 0; i < 3; ++i) {
        const SessionRun reversed = searchSession(
            concat(Deterministic, {"setoption name Max_Book_Ply value 5", "setoption name Min_Book_Ply value 10"}),
            "startpos", "depth 1");
        ASSERT_EQ(reversed.exitStatus, 0);
        const auto line =
            matching(reversed.lines, [](const std::string& l) { return startsWith(l, "info string book_ply "); });
        ASSERT_EQ(line.size(), 1u);
        const int ply = std::stoi(line[0].substr(std::string("info string book_ply ").size()));
        EXPECT_GE(ply, 5);
        EXPECT_LE(ply, 10);
    }
}

// The book key of the start position, from the key rule alone.
uint64_t startPositionBookKey() {
    return referenceBook::bookKey("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1");
}

void writeRecord(std::ofstream& f, uint64_t key, uint16_t move, uint16_t count, int32_t score) {
    unsigned char b[16];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(key >> (8 * i));
    b[8] = static_cast<unsigned char>(move);
    b[9] = static_cast<unsigned char>(move >> 8);
    b[10] = static_cast<unsigned char>(count);
    b[11] = static_cast<unsigned char>(count >> 8);
    for (int i = 0; i < 4; ++i) b[12 + i] = static_cast<unsigned char>(static_cast<uint32_t>(score) >> (8 * i));
    f.write(reinterpret_cast<const char*>(b), 16);
}

class BookSessions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch_.path().empty());
        // 7g7f: to 7f = 6 * 9 + 5 = 59, from 7g = 6 * 9 + 6 = 60.
        write(legal_ = dir_ + "/legal.bin", 59 | (60 << 7));
        // 7g7e is no move: to 7e = 58.
        write(illegal_ = dir_ + "/illegal.bin", 58 | (60 << 7));
    }
    static void write(const std::string& name, uint16_t move) {
        std::ofstream f(name, std::ios::binary);
        writeRecord(f, startPositionBookKey(), move, 1, 50);
    }
    std::vector<std::string> bookSetup(const std::string& file) const {
        return concat(Deterministic, {"setoption name OwnBook value true", "setoption name Book_File value " + file});
    }

    ScratchDirectory scratch_{"quellbrim-book-"};
    const std::string dir_ = scratch_.path().string();
    std::string legal_, illegal_;
};

TEST_F(BookSessions, BookMoveIsPlayedWithoutSearch) {
    EXPECT_EQ(startPositionBookKey(), 17203344753176706581ULL);
    const SessionRun r = searchSession(bookSetup(legal_), "startpos", "depth 5");
    ASSERT_EQ(r.lines.size(), 5u) << ::testing::PrintToString(r.lines);
    EXPECT_EQ(r.lines[2], "info string book_ply 256");
    EXPECT_EQ(r.lines[3], "info score cp 55 pv 7g7f");
    EXPECT_EQ(r.lines[4], "bestmove 7g7f");  // a fresh table holds no reply
}

TEST_F(BookSessions, PonderMoveFromTheTable) {
    EngineSession e(g_engine);
    for (const auto& c : bookSetup(legal_)) e.send(c);
    e.send("position startpos moves 7g7f");
    e.send("go depth 4");
    ASSERT_TRUE(e.waitFor(isBestmove, 60)) << e.transcript() << e.errors();
    e.send("position startpos");
    e.send("go depth 5");
    ASSERT_TRUE(e.waitFor(isBestmove, 60)) << e.transcript() << e.errors();
    e.send("quit");
    EXPECT_EQ(e.waitExit(30), 0) << e.errors();
    const auto lines = e.texts();
    const auto [best, ponder] = bestAndPonder(lines.back());
    EXPECT_EQ(best, "7g7f");
    EXPECT_FALSE(ponder.empty()) << e.transcript() << e.errors();
    EXPECT_EQ(lines[lines.size() - 2], "info score cp 55 pv 7g7f");
    checkSearchOutput({lines.back()}, "startpos");
}

TEST_F(BookSessions, IgnoredWhenIllegalOrPastTheBookPlies) {
    const SessionRun illegal = searchSession(bookSetup(illegal_), "startpos", "depth 2");
    EXPECT_FALSE(matching(illegal.lines, isDepthLine).empty()) << ::testing::PrintToString(illegal.lines);

    // The same position at ply 2, book plies 1: the book is not consulted.
    const std::string atPlyTwo = "sfen lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 2";
    const SessionRun late = searchSession(
        concat(bookSetup(legal_), {"setoption name Min_Book_Ply value 1", "setoption name Max_Book_Ply value 1"}),
        atPlyTwo, "depth 2");
    EXPECT_FALSE(matching(late.lines, isDepthLine).empty()) << ::testing::PrintToString(late.lines);
    EXPECT_EQ(late.lines[2], "info string book_ply 1");
    // At ply 2 with book plies 2 it is.
    const SessionRun inTime = searchSession(
        concat(bookSetup(legal_), {"setoption name Min_Book_Ply value 2", "setoption name Max_Book_Ply value 2"}),
        atPlyTwo, "depth 2");
    EXPECT_EQ(inTime.lines.back(), "bestmove 7g7f");
}

TEST_F(BookSessions, PonderingHoldsTheBookMove) {
    for (const std::string release : {"ponderhit", "stop"}) {
        EngineSession e(g_engine);
        for (const auto& c : bookSetup(legal_)) e.send(c);
        e.send("position startpos");
        e.send("go ponder btime 1000 wtime 1000 byoyomi 1000");
        ASSERT_TRUE(e.waitForPrefix("info score cp 55 pv 7g7f", 30)) << e.transcript() << e.errors();
        e.collect(0.7);
        EXPECT_TRUE(matching(e.texts(), isBestmove).empty()) << e.transcript() << e.errors();
        e.send(release);
        ASSERT_TRUE(e.waitFor(isBestmove, 10)) << e.transcript() << e.errors();
        EXPECT_EQ(e.texts().back(), "bestmove 7g7f");
        e.send("quit");
        EXPECT_EQ(e.waitExit(30), 0) << e.errors();
    }
}

// The book answers at once, so the driver's wait for "ponderhit" races with
// a "ponderhit" sent right after "go": a lost handshake hangs the engine.
TEST_F(BookSessions, PonderhitRightAfterGo) {
    EngineSession e(g_engine);
    for (const auto& c : bookSetup(legal_)) e.send(c);
    e.send("position startpos");
    for (int i = 0; i < 200; ++i) {
        e.send("go ponder btime 1000 wtime 1000");
        e.send("ponderhit");
        ASSERT_TRUE(e.waitFor(isBestmove, 10)) << "round " << i << "\n" << e.transcript() << e.errors();
    }
    e.send("quit");
    EXPECT_EQ(e.waitExit(30), 0) << e.errors();
}

double secondsBetween(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Timed sessions: lower bounds are what the engine promises (less the
// millisecond its whole-millisecond clock can lose), upper bounds are loose so
// that a slow or loaded machine passes.
TEST(Timing, MoveTimeAndByoyomi) {
    struct Case {
        std::string go;
        double atLeast, atMost;
    };
    for (const Case& c : {Case{"movetime 1000", 0.99, 4.0}, Case{"btime 0 wtime 0 byoyomi 2000", 1.9, 5.0}}) {
        EngineSession e(g_engine);
        e.send("setoption name Threads value 2");
        e.send("position " + MiddleGame);
        e.send("isready");
        ASSERT_TRUE(e.waitForPrefix("readyok", 30));
        const auto sent = Clock::now();
        e.send("go " + c.go);
        ASSERT_TRUE(e.waitFor(isBestmove, 30)) << e.transcript() << e.errors();
        const double took = secondsBetween(sent, e.lines().back().at);
        EXPECT_GE(took, c.atLeast) << c.go;
        EXPECT_LE(took, c.atMost) << c.go;
        e.send("quit");
        EXPECT_EQ(e.waitExit(30), 0) << e.errors();
        checkSearchOutput(e.texts(), MiddleGame);
    }
}

TEST(Timing, InfiniteAndPonderWaitForStopOrPonderhit) {
    for (const std::string go : {"infinite", "ponder btime 0 wtime 0 byoyomi 500", "ponder btime 100 wtime 100"}) {
        EngineSession e(g_engine);
        e.send("setoption name Threads value 2");
        e.send("position " + MiddleGame);
        e.send("go " + go);
        e.collect(1.5);
        EXPECT_TRUE(matching(e.texts(), isBestmove).empty()) << go << "\n" << e.transcript() << e.errors();
        const auto sent = Clock::now();
        e.send("stop");
        ASSERT_TRUE(e.waitFor(isBestmove, 10)) << e.transcript() << e.errors();
        EXPECT_LE(secondsBetween(sent, e.lines().back().at), 2.0) << go;
        e.send("quit");
        EXPECT_EQ(e.waitExit(30), 0) << e.errors();
        checkSearchOutput(e.texts(), MiddleGame);
    }
}

// After "ponderhit" the search is a timed one: with a byoyomi it answers
// within the byoyomi, counted from the "ponderhit".
TEST(Timing, PonderhitAnswersWithinTheByoyomi) {
    EngineSession e(g_engine);
    e.send("setoption name Threads value 2");
    e.send("position " + MiddleGame);
    e.send("go ponder btime 0 wtime 0 byoyomi 1000");
    e.collect(1.5);
    EXPECT_TRUE(matching(e.texts(), isBestmove).empty()) << e.transcript() << e.errors();
    const auto sent = Clock::now();
    e.send("ponderhit");
    ASSERT_TRUE(e.waitFor(isBestmove, 10)) << e.transcript() << e.errors();
    const double took = secondsBetween(sent, e.lines().back().at);
    EXPECT_GE(took, 0.5);  // the byoyomi starts again at the "ponderhit"
    EXPECT_LE(took, 3.5);
    e.send("quit");
    EXPECT_EQ(e.waitExit(30), 0) << e.errors();
}

// A "ponderhit" that reaches a search which is not pondering changes nothing:
// one after a plain "go", or a second one to a ponder search, must not hand
// the search the time since "go" once more.  The answer is timed from "go",
// or from the first "ponderhit" of a ponder search, where its byoyomi starts
// again.  The stray "ponderhit"s come late, so that time added would show
// past the room left for a loaded machine.
TEST(Timing, StrayPonderhitAddsNoTime) {
#ifdef E2E_ENGINE_SANITIZED
    constexpr double Room = 1.25;  // the checking builds search and stop slower
#else
    constexpr double Room = 0.75;
#endif
    struct Case {
        std::string go;
        std::vector<double> ponderhits;  // seconds after "go"
        double limit;                    // the move time or byoyomi, in seconds
    };
    const Case cases[] = {
        {"btime 0 wtime 0 byoyomi 2000", {1.5}, 2.0},
        {"movetime 2000", {1.5}, 2.0},
        {"ponder btime 0 wtime 0 byoyomi 1000", {2.0, 2.05}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        const bool pondering = startsWith(c.go, "ponder");
        EngineSession e(g_engine);
        e.send("setoption name Threads value 2");
        e.send("isready");
        ASSERT_TRUE(e.waitForPrefix("readyok", 30)) << e.transcript() << e.errors();
        e.send("usinewgame\nposition " + MiddleGame + "\ngo " + c.go);
        const auto sent = Clock::now();
        auto from = sent;
        for (size_t i = 0; i < c.ponderhits.size(); ++i) {
            e.collect(c.ponderhits[i] - secondsBetween(sent, Clock::now()));
            // Still searching, or the "ponderhit" would test nothing.
            ASSERT_TRUE(matching(e.texts(), isBestmove).empty()) << e.transcript() << e.errors();
            if (pondering && i == 0) from = Clock::now();
            e.send("ponderhit");
        }
        ASSERT_TRUE(e.waitFor(isBestmove, 30)) << e.transcript() << e.errors();
        const double took = secondsBetween(from, e.lines().back().at);
        EXPECT_GE(took, c.limit - 0.1);
        EXPECT_LE(took, c.limit + Room);
        e.send("quit");
        EXPECT_EQ(e.waitExit(30), 0) << e.errors();
        checkSearchOutput(e.texts(), MiddleGame);
    }
}

// A "ponderhit" sent right after "go" may be read before the search has set
// its time budget; the byoyomi still counts from the "go" of this search, not
// from an earlier clock start (a fresh engine has none), so the answer comes
// within the byoyomi and the budget lines show about the byoyomi.
TEST(Timing, PonderhitRightAfterGoKeepsTheByoyomi) {
    for (int round = 0; round < 3; ++round) {
        EngineSession e(g_engine);
        e.send("setoption name Threads value 1");
        e.send("position " + MiddleGame);
        e.send("go ponder btime 0 wtime 0 byoyomi 1000");
        e.send("ponderhit");
        ASSERT_TRUE(e.waitFor(isBestmove, 10)) << "round " << round << "\n" << e.transcript() << e.errors();
        for (const auto& l : e.texts()) {
            if (startsWith(l, "info string maximum_search_time = ")) {
                EXPECT_LE(std::stoll(words(l).at(4)), 60000) << l;
            }
        }
        e.send("stop");
        e.send("quit");
        EXPECT_EQ(e.waitExit(30), 0) << e.errors();
    }
}

// "ponderhit" adds the time already spent to the move time: a sum past the
// 32-bit range stays the largest time, never a negative one that would end
// the search at once.
TEST(Timing, PonderhitKeepsAHugeMoveTime) {
    EngineSession e(g_engine);
    e.send("setoption name Threads value 2");
    e.send("position " + MiddleGame);
    e.send("go ponder btime 0 wtime 0 movetime 2147483647");
    e.collect(0.3);
    e.send("ponderhit");
    e.collect(1.0);
    EXPECT_TRUE(matching(e.texts(), isBestmove).empty()) << e.transcript() << e.errors();
    e.send("stop");
    ASSERT_TRUE(e.waitFor(isBestmove, 10)) << e.transcript() << e.errors();
    e.send("quit");
    EXPECT_EQ(e.waitExit(30), 0) << e.errors();
}

// A ponder search that finished (a single legal move, which the stop
// decision ends at once) holds its answer until "ponderhit".  Run many
// times, this is where a lost handshake would hang.
TEST(Timing, PonderhitAfterADeferredStop) {
    // Black's king in the corner, checked along the file by a rook that only
    // the knight can take, promoting; a gold covers the king's other squares.
    const std::string single = "sfen r7k/9/1N7/9/9/9/9/2g6/K8 b - 1";
    EngineSession e(g_engine);
    e.send("setoption name Threads value 2");
    e.send("setoption name USI_Hash value 16");
    for (int i = 0; i < 100; ++i) {
        e.send("position " + single);
        e.send("go ponder btime 1000 wtime 1000");
        if (i % 10 == 0) e.collect(0.05);
        e.send("ponderhit");
        ASSERT_TRUE(e.waitFor(isBestmove, 10)) << "round " << i << "\n" << e.transcript() << e.errors();
    }
    e.send("quit");
    EXPECT_EQ(e.waitExit(30), 0) << e.errors();
    for (const auto& l : matching(e.texts(), isBestmove)) EXPECT_EQ(bestAndPonder(l).first, "8c9a+") << l;
}

// A search that only "stop" ends would block the next "go" for ever, and with
// it every later command, "quit" included.  With nodes as time, a budget left
// by an earlier search clears the move time of a mate search once it runs.
TEST(Commands, GoDuringAnUnboundedSearchStopsItFirst) {
    struct Case {
        std::vector<std::string> before;
        std::string go;
    };
    const Case cases[] = {
        {{}, "infinite"},
        {{}, "mate 3"},
        {{}, "ponder mate 5"},
        {{"setoption name nodestime value 1", "go nodes 1000"}, "mate 5 movetime 100"},
    };
    for (const Case& c : cases) {
        EngineSession e(g_engine);
        e.send("setoption name Threads value 2");
        e.send("position " + MiddleGame);
        for (const std::string& line : c.before) e.send(line);
        const size_t earlier = c.before.size() > 1 ? 1 : 0;
        if (earlier) {
            ASSERT_TRUE(e.waitFor(isBestmove, 10)) << e.transcript() << e.errors();
        }
        e.send("go " + c.go);
        e.collect(0.5);
        e.send("go depth 3");
        ASSERT_TRUE(e.waitFor(isBestmove, 10)) << c.go << "\n" << e.transcript() << e.errors();
        ASSERT_TRUE(e.waitFor(isBestmove, 30)) << c.go << "\n" << e.transcript() << e.errors();
        e.send("quit");
        EXPECT_EQ(e.waitExit(30), 0) << e.errors();
        const auto lines = e.texts();
        ASSERT_EQ(matching(lines, isBestmove).size(), 2u + earlier) << e.transcript() << e.errors();
        // The new search's lines all come after the answer before them.
        size_t best = 0;
        for (size_t seen = 0; seen < 1 + earlier; ++best)
            if (isBestmove(lines[best])) ++seen;
        EXPECT_TRUE(startsWith(lines[best], "info string optimum_search_time")) << e.transcript() << e.errors();
        if (!earlier) checkSearchOutput(lines, MiddleGame);
    }
}

// Commands that touch what a search uses, sent while it runs.
TEST(Commands, SafeDuringASearch) {
    EngineSession e(g_engine);
    e.send("setoption name Threads value 3");
    e.send("position " + MiddleGame);
    e.send("go infinite");
    e.collect(0.3);
    // Answered at once; the infinite search goes on.
    e.send("isready");
    ASSERT_TRUE(e.waitForPrefix("readyok", 5)) << e.transcript() << e.errors();
    // The old records stay for the running search; the new position is used next.
    e.send("position startpos moves 7g7f");
    e.send("key");
    ASSERT_TRUE(e.waitFor([](const std::string& l) { return l == "5638302659320595477"; }, 5)) << e.transcript() << e.errors();
    e.collect(0.3);
    EXPECT_TRUE(matching(e.texts(), isBestmove).empty()) << e.transcript() << e.errors();
    // Resizing the table stops the infinite search first.
    e.send("setoption name USI_Hash value 8");
    ASSERT_TRUE(e.waitFor(isBestmove, 10)) << e.transcript() << e.errors();
    // A timed search is waited for by "usinewgame" and "setoption".
    e.send("go movetime 500");
    e.send("usinewgame");
    e.send("setoption name Threads value 2");
    e.send("isready");
    ASSERT_TRUE(e.waitForPrefix("readyok", 30)) << e.transcript() << e.errors();
    e.send("go depth 3");
    ASSERT_TRUE(e.waitFor(isBestmove, 30)) << e.transcript() << e.errors();
    e.send("quit");
    EXPECT_EQ(e.waitExit(30), 0) << e.errors();

    const auto lines = e.texts();
    const auto best = matching(lines, isBestmove);
    ASSERT_EQ(best.size(), 3u) << e.transcript() << e.errors();
    // The second search was the position after 7g7f: its lines replay from there.
    std::vector<std::string> later(std::find(lines.begin(), lines.end(), best[0]) + 1, lines.end());
    checkSearchOutput(later, "startpos moves 7g7f");
    // The timed search answered before the "readyok" that followed it.  The
    // answers are told apart by their place: two searches may give one move.
    std::vector<size_t> bestAt;
    size_t lastReady = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (isBestmove(lines[i])) bestAt.push_back(i);
        if (lines[i] == "readyok") lastReady = i;
    }
    ASSERT_EQ(bestAt.size(), 3u);
    EXPECT_LT(bestAt[1], lastReady);
}

// Evaluation files whose only content is a king-king table of random values
// (the other two files are empty), so the tables decide the scores.
void writeEvalFiles(const std::string& dir, uint64_t seed) {
    std::ofstream(dir + "/KPP_synthesized.bin", std::ios::binary);
    std::ofstream(dir + "/KKP_synthesized.bin", std::ios::binary);
    std::ofstream kk(dir + "/KK_synthesized.bin", std::ios::binary);
    std::mt19937_64 rng(seed);
    for (int i = 0; i < 81 * 81 * 2; ++i) {
        const int32_t v = static_cast<int32_t>(rng() % 20001) - 10000;
        kk.write(reinterpret_cast<const char*>(&v), sizeof v);  // little-endian host
    }
}

// The last search of a session, from its time lines on.
std::vector<std::string> lastSearch(const std::vector<std::string>& lines) {
    size_t start = lines.size();
    while (start > 0 && !startsWith(lines[start - 1], "info string optimum_search_time")) --start;
    if (start == 0) return {};
    return std::vector<std::string>(lines.begin() + static_cast<long>(start) - 1, lines.end());
}

// "isready" during a search answers at once and leaves the tables that the
// search reads as they are; the next "isready" between searches loads them.
// The searches that tell the tables apart start from positions the earlier
// searches never reached, so no cached evaluation hides the tables.
TEST(Commands, IsreadyDuringASearchKeepsTheTables) {
    const ScratchDirectory scratch("quellbrim-eval-");
    ASSERT_FALSE(scratch.path().empty());
    const std::string dir = scratch.path().string();
    const auto setup = concat(Deterministic, {"setoption name nodestime value 1", "setoption name Eval_Dir value " + dir});
    const std::string other = "sfen ln1g3nl/1r1s1kg2/p1pp1p1pp/4p1s2/1p5P1/2P1P1P2/PPSP1PN1P/2G2S1R1/LN1K1G2L b BPb 41";

    auto reference = [&](uint64_t seed, const std::string& position) {
        writeEvalFiles(dir, seed);
        return lastSearch(searchSession(concat(setup, {"isready"}), position, "depth 5").lines);
    };
    const auto startWithA = reference(1, "startpos");
    EXPECT_NE(startWithA, reference(2, "startpos")) << "the tables do not change the search";
    const auto otherWithB = reference(2, other);

    writeEvalFiles(dir, 1);
    EngineSession e(g_engine);
    for (const auto& c : setup) e.send(c);
    e.send("isready");
    ASSERT_TRUE(e.waitForPrefix("readyok", 30)) << e.transcript() << e.errors();
    e.send("position " + MiddleGame);
    e.send("go infinite");
    e.collect(0.3);
    writeEvalFiles(dir, 2);
    const auto sent = Clock::now();
    e.send("isready");
    ASSERT_TRUE(e.waitForPrefix("readyok", 10)) << e.transcript() << e.errors();
    EXPECT_LE(secondsBetween(sent, e.lines().back().at), 2.0);
    EXPECT_TRUE(matching(e.texts(), isBestmove).empty()) << e.transcript() << e.errors();
    e.send("stop");
    ASSERT_TRUE(e.waitFor(isBestmove, 10)) << e.transcript() << e.errors();
    for (const std::string& position : {std::string("startpos"), other}) {
        if (position == other) e.send("isready");  // between searches: loads the new files
        e.send("position " + position);
        e.send("usinewgame");
        e.send("go depth 5");
        ASSERT_TRUE(e.waitFor(isBestmove, 60)) << e.transcript() << e.errors();
    }
    e.send("quit");
    EXPECT_EQ(e.waitExit(30), 0) << e.errors();

    const auto lines = e.texts();
    const auto lastReady = std::find(lines.rbegin(), lines.rend(), "readyok").base() - 1;
    EXPECT_EQ(lastSearch(std::vector<std::string>(lines.begin(), lastReady)), startWithA);
    EXPECT_EQ(lastSearch(lines), otherWithB);
}

TEST(Commands, QuitEndOfInputAndGameoverDuringInfinite) {
    for (const std::string end : {"quit", "end of input", "gameover win"}) {
        EngineSession e(g_engine);
        e.send("setoption name Threads value 2");
        e.send("position " + MiddleGame);
        e.send("go infinite");
        e.collect(0.5);
        if (end == "end of input") {
            e.closeInput();
        } else {
            e.send(end);
            if (end != "quit") {  // the search ends; the engine serves on
                ASSERT_TRUE(e.waitFor(isBestmove, 10)) << e.transcript() << e.errors();
                e.send("isready");
                ASSERT_TRUE(e.waitForPrefix("readyok", 10)) << e.transcript() << e.errors();
                e.send("quit");
            }
        }
        EXPECT_EQ(e.waitExit(30), 0) << end << "\n" << e.transcript() << e.errors();
        EXPECT_EQ(matching(e.texts(), isBestmove).size(), 1u) << e.transcript();
        EXPECT_TRUE(isBestmove(e.texts().at(end == "gameover win" ? e.texts().size() - 2 : e.texts().size() - 1)))
            << e.transcript();
    }
}

// Several threads: every line whole, the answer legal.
TEST(Threads, EveryLineWholeAndTheMoveLegal) {
    auto isOtherLine = [](const std::string& l) {
        const auto w = words(l);
        if (startsWith(l, "info string optimum_search_time = ") || startsWith(l, "info string maximum_search_time = "))
            return w.size() == 5 && isNumber(w[4], true);
        if (startsWith(l, "info string book_ply ")) return w.size() == 4 && isNumber(w[3]);
        return isBestmove(l) && (w.size() == 2 || (w.size() == 4 && w[2] == "ponder"));
    };
    for (const std::vector<std::string>& setup :
         {std::vector<std::string>{"setoption name Threads value 4"}, std::vector<std::string>{}}) {
        for (const std::string go : {"movetime 700", "depth 7"}) {
            const SessionRun r = searchSession(concat(setup, {"setoption name PvInterval value 0"}), MiddleGame, go);
            EXPECT_EQ(r.exitStatus, 0);
            for (const auto& l : r.lines)
                EXPECT_TRUE(isReportLine(l) || isOtherLine(l)) << "broken: " << l;
            checkSearchOutput(r.lines, MiddleGame);
        }
    }
}

}  // namespace
