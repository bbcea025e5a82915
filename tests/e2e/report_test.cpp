// What the engine shows a GUI about a search: the mate distance of its
// reports, the last report before "bestmove" (the line that is played), no
// mate where there is none, and whole lines while commands arrive during a
// search.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/engine.hpp"
#include "e2e/process.hpp"
#include "e2e/session.hpp"
#include "e2e/usiLines.hpp"

namespace {

// ---- Turning a position round, so that each case is played by both colours ----

std::string mirrorSquare(const std::string& sq) {
    return std::string(1, char('0' + 10 - (sq[0] - '0'))) + char('a' + 'i' - sq[1]);
}

// "7g7f" -> "3c3d", "R*3i" -> "R*7a"; a promotion mark stays.
std::string mirrorMove(const std::string& m) {
    if (m[1] == '*') return m.substr(0, 2) + mirrorSquare(m.substr(2, 2));
    return mirrorSquare(m.substr(0, 2)) + mirrorSquare(m.substr(2, 2)) + m.substr(4);
}

std::string swapCase(std::string s) {
    for (char& c : s) c = std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : char(std::toupper(c));
    return s;
}

// The board turned by 180 degrees with the colours exchanged: the same game
// with the other side to move.
std::string mirrorSfen(const std::string& sfen) {
    const auto w = words(sfen);
    std::vector<std::string> ranks;
    std::istringstream in(w.at(0));
    for (std::string r; std::getline(in, r, '/');) ranks.push_back(r);
    std::string board;
    for (auto r = ranks.rbegin(); r != ranks.rend(); ++r) {
        // Reverse the rank, keeping each "+" in front of its piece.
        std::vector<std::string> cells;
        for (size_t i = 0; i < r->size(); ++i) {
            if ((*r)[i] == '+') {
                cells.push_back(r->substr(i, 2));
                ++i;
            } else {
                cells.push_back(r->substr(i, 1));
            }
        }
        std::reverse(cells.begin(), cells.end());
        if (!board.empty()) board += "/";
        for (const auto& c : cells) board += swapCase(c);
    }
    return board + " " + (w.at(1) == "b" ? "w" : "b") + " " + (w.at(2) == "-" ? "-" : swapCase(w.at(2))) + " " +
           w.at(3);
}

// ---- Reading a position back from the engine's board print ----

// The SFEN of the printed board with the other side to move.  The engine
// refuses a position whose side not to move is in check, so setting it tells
// whether the side to move of the printed board is in check.
std::string sfenWithOtherSideToMove(const std::string& printed) {
    static const std::vector<std::pair<std::string, std::string>> codes = {
        {"FU", "P"}, {"KY", "L"}, {"KE", "N"}, {"GI", "S"}, {"KI", "G"}, {"KA", "B"}, {"HI", "R"},
        {"OU", "K"}, {"TO", "+P"}, {"NY", "+L"}, {"NK", "+N"}, {"NG", "+S"}, {"UM", "+B"}, {"RY", "+R"}};
    auto letter = [&](const std::string& code, bool black) {
        for (const auto& [c, l] : codes)
            if (c == code) return black ? l : swapCase(l);
        ADD_FAILURE() << "piece code " << code;
        return std::string("?");
    };
    std::string board, hands, turn;
    for (const std::string& line : splitLines(printed)) {
        if (line.size() == 2 + 27 && line[0] == 'P' && std::isdigit(static_cast<unsigned char>(line[1]))) {
            int empty = 0;
            if (!board.empty()) board += "/";
            for (size_t i = 2; i < line.size(); i += 3) {
                const std::string cell = line.substr(i, 3);
                if (cell == " * ") {
                    ++empty;
                    continue;
                }
                if (empty != 0) board += std::to_string(empty);
                empty = 0;
                board += letter(cell.substr(1), cell[0] == '+');
            }
            if (empty != 0) board += std::to_string(empty);
        } else if (startsWith(line, "P+") || startsWith(line, "P-")) {
            for (size_t i = 2; i + 4 <= line.size(); i += 4) hands += letter(line.substr(i + 2, 2), line[1] == '+');
        } else if (line == "+" || line == "-") {
            turn = line == "+" ? "w" : "b";
        }
    }
    return board + " " + turn + " " + (hands.empty() ? "-" : hands) + " 1";
}

struct Mated {
    bool noLegalMove;
    bool inCheck;
};

Mated matedAt(const std::string& position) {
    const ProcessResult search = runProcess(g_engine, {}, "position " + position + "\ngo depth 1\n");
    const ProcessResult board = runProcess(g_engine, {}, "position " + position + "\nd\n");
    const std::string flipped = sfenWithOtherSideToMove(board.out);
    const ProcessResult refused = runProcess(g_engine, {}, "position sfen " + flipped + "\n");
    return {search.out.find("bestmove resign") != std::string::npos, startsWith(refused.out, "incorrect SFEN string")};
}

// The last "info depth" line before the "bestmove".
std::string lastReport(const std::vector<std::string>& lines) {
    std::string last;
    for (const auto& l : lines) {
        if (isBestmove(l)) break;
        if (isDepthLine(l)) last = l;
    }
    return last;
}

std::string bestmoveOf(const std::vector<std::string>& lines) {
    for (const auto& l : lines)
        if (isBestmove(l)) return bestAndPonder(l).first;
    return "";
}

// ---- Mate distances ----

// A mate in five for White (the second line of the fixture), and the lines
// along its variation: "mate N" counts the plies to the mate from the root.
const std::string MateInFive =
    "1Gp5l/2+P1+Sg1GP/L+B2P2p1/pp2N3p/2nP1N1P1/PP+rNk+b3/2+ls1p2S/4p+s3/7KL w G2P2pr 103";

TEST(MateDistance, ReportedPliesAndTheVariationEndsInMate) {
    const struct {
        std::string sfen;
        std::vector<std::string> moves;
        int mate;
    } cases[] = {
        {"4k4/9/4P4/9/9/9/9/9/4K4 b G 1", {}, 1},  // G*5b
        {MateInFive, {}, 5},
        {MateInFive, {"R*3i"}, -4},
        {MateInFive, {"R*3i", "2i1h"}, 3},
        {MateInFive, {"R*3i", "2i1h", "3i3h+"}, -2},
    };
    for (const auto& c : cases) {
        for (const bool mirrored : {false, true}) {
            std::string position = "sfen " + (mirrored ? mirrorSfen(c.sfen) : c.sfen);
            if (!c.moves.empty()) {
                position += " moves";
                for (const auto& m : c.moves) position += " " + (mirrored ? mirrorMove(m) : m);
            }
            SCOPED_TRACE(position);
            const SessionRun r = searchSession(Deterministic, position, "depth 9");
            const std::string report = lastReport(r.lines);
            ASSERT_EQ(field(report, "score"), "mate") << report;
            EXPECT_EQ(words(report).at(9), std::to_string(c.mate)) << report;

            // The variation reaches a mate after exactly |N| plies.
            const auto pv = pvOf(report);
            const size_t plies = static_cast<size_t>(std::abs(c.mate));
            ASSERT_GE(pv.size(), plies) << report;
            std::string end = position + (c.moves.empty() ? " moves" : "");
            for (size_t i = 0; i < plies; ++i) end += " " + pv[i];
            for (size_t i = 0; i + 1 < plies; ++i) {
                std::string before = position + (c.moves.empty() ? " moves" : "");
                for (size_t k = 0; k <= i; ++k) before += " " + pv[k];
                EXPECT_FALSE(matedAt(before).noLegalMove) << "mated early after " << before;
            }
            const Mated m = matedAt(end);
            EXPECT_TRUE(m.noLegalMove) << end;
            EXPECT_TRUE(m.inCheck) << end;
        }
    }
}

// ---- The last report before "bestmove" ----

// The last report has the final depth (given, or the deepest reported) and
// its variation starts with the move played.  When the threads' vote may
// choose a helper, its report shows the helper's last finished depth, which
// the main thread's report of an unfinished deeper iteration may pass by one.
void expectLastReportIsPlayed(const std::vector<std::string>& lines, int depth, const std::string& what,
                              bool voteMayChoose = false) {
    const std::string last = lastReport(lines);
    ASSERT_FALSE(last.empty()) << what << ::testing::PrintToString(lines);
    int deepest = 0;
    for (const auto& l : lines)
        if (isDepthLine(l)) deepest = std::max(deepest, std::stoi(field(l, "depth")));
    const int shown = std::stoi(field(last, "depth"));
    if (depth > 0) {
        EXPECT_EQ(shown, depth) << what << "\n" << last;
    } else if (voteMayChoose) {
        EXPECT_GE(shown, deepest - 1) << what << "\n" << last;
    } else {
        EXPECT_EQ(shown, deepest) << what << "\n" << last;
    }
    EXPECT_EQ(field(last, "multipv"), "1") << what << "\n" << last;
    EXPECT_EQ(pvOf(last).at(0), bestmoveOf(lines)) << what << "\n" << last;
}

const std::vector<std::string> Positions = {
    "startpos",
    MiddleGame,
    "startpos moves 7g7f 8c8d 2g2f 3c3d 6i7h 4a3b 2f2e 8d8e 8h2b+ 3a2b 7i8h 2b3c 3i3h 7a7b 4g4f 6c6d",
    "startpos moves 7g7f 8c8d 6i7h 3c3d 6g6f 7a6b 5g5f 5c5d 3i4h 3a4b 4i5h 4a3b 5h6g 5a4a 7i6h 6a5b",
};

TEST(LastReport, FixedDepthOnOneAndFourThreads) {
    for (const std::string threads : {"1", "4"}) {
        for (const auto& position : Positions) {
            const std::string what = threads + " threads, " + position;
            const std::vector<std::string> setup = {"setoption name Threads value " + threads,
                                                    "setoption name USI_Hash value 16"};
            const SessionRun r = searchSession(setup, position, "depth 7");
            expectLastReportIsPlayed(r.lines, 7, what);
            checkSearchOutput(r.lines, position);
        }
    }
}

TEST(LastReport, TimedInfiniteAndMultiPV) {
    for (const std::string threads : {"1", "4"}) {
        const std::vector<std::string> setup = {"setoption name Threads value " + threads,
                                                "setoption name USI_Hash value 16"};
        const SessionRun timed = searchSession(setup, MiddleGame, "btime 3000 wtime 3000");
        expectLastReportIsPlayed(timed.lines, 0, threads + " threads, timed", threads != "1");

        EngineSession e(g_engine);
        for (const auto& c : setup) e.send(c);
        e.send("position " + MiddleGame);
        e.send("go infinite");
        e.collect(0.7);
        e.send("stop");
        ASSERT_TRUE(e.waitFor(isBestmove, 30)) << e.transcript();
        e.send("quit");
        EXPECT_EQ(e.waitExit(30), 0);
        expectLastReportIsPlayed(e.texts(), 0, threads + " threads, infinite and stop", threads != "1");
    }

    // Every line of the last report has the final depth, from multipv 3 down.
    const SessionRun r =
        searchSession(concat(Deterministic, {"setoption name MultiPV value 3"}), MiddleGame, "depth 6");
    expectLastReportIsPlayed(r.lines, 6, "MultiPV 3");
    std::vector<std::string> reports = matching(r.lines, isDepthLine);
    ASSERT_GE(reports.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const std::string& l = reports[reports.size() - 3 + i];
        EXPECT_EQ(field(l, "multipv"), std::to_string(3 - i)) << l;
        EXPECT_EQ(field(l, "depth"), "6") << l;
    }
}

// A weakened engine plays one of its lines, often not the best: the last
// report is that line.
TEST(LastReport, WeakenedPlayShowsThePlayedLine) {
    for (const auto& position : Positions) {
        const SessionRun r =
            searchSession(concat(Deterministic, {"setoption name Skill_Level value 0"}), position, "depth 5");
        expectLastReportIsPlayed(r.lines, 5, "Skill_Level 0, " + position);
    }
}

// The weakened pick is made early in the search; by its end the picked move
// may have left the lines searched, yet the last report must still be its
// line, at the final depth.  The pick draws from a generator seeded by the
// clock, so a fault shows in some searches only: each case plays games on,
// feeding every answer back as a GUI would, for many searches.
TEST(LastReport, WeakenedGamesShowThePlayedLine) {
    struct Case {
        std::vector<std::string> setup;
        std::string go;
        int depth;  // the depth of the last report; 0: the deepest reported
        int games, plies;
    };
    const Case cases[] = {
        {Deterministic, "depth 8", 8, 3, 40},
        {{"setoption name Threads value 4"}, "btime 0 wtime 0 byoyomi 300", 0, 2, 25},
    };
    for (const Case& c : cases) {
        EngineSession e(g_engine);
        for (const auto& s : c.setup) e.send(s);
        e.send("setoption name Skill_Level value 2");
        e.send("isready");
        ASSERT_TRUE(e.waitForPrefix("readyok", 30)) << e.transcript() << e.errors();
        int searches = 0;
        for (int game = 0; game < c.games; ++game) {
            std::string position = MiddleGame;
            e.send("usinewgame");
            for (int ply = 0; ply < c.plies; ++ply) {
                const size_t from = e.lines().size();
                e.send("position " + position + "\ngo " + c.go);
                ASSERT_TRUE(e.waitFor(isBestmove, 30)) << e.transcript() << e.errors();
                std::vector<std::string> search;
                for (size_t i = from; i < e.lines().size(); ++i) search.push_back(e.lines()[i].text);
                const std::string best = bestmoveOf(search);
                if (best == "resign" || best == "win") break;
                ++searches;
                const std::string what = c.go + ", game " + std::to_string(game) + ", after " + position;
                expectLastReportIsPlayed(search, c.depth, what);
                position += " " + best;
            }
            e.send("gameover lose");
        }
        e.send("quit");
        EXPECT_EQ(e.waitExit(30), 0) << e.errors();
        // Games cut short by a resignation would hide a fault among too few.
        EXPECT_GE(searches, c.games * c.plies / 2) << c.go;
    }
}

// ---- No mate where there is none ----

// Searches stopped at once, before or just after their first root move had
// a value, and MultiPV lines cut off by a stop: no report shows a mate (the
// fixtures have none within reach), and the answer is legal.
TEST(NoFalseMate, StoppedSearchesAndCutLines) {
    EngineSession e(g_engine);
    for (const auto& c : Deterministic) e.send(c);
    const std::vector<std::string> gos = {"movetime -1", "btime 100 wtime 100", "btime 30 wtime 30 byoyomi 1"};
    std::vector<std::string> searched;
    for (size_t run = 0; run < 30; ++run) {
        searched.push_back(Positions[run % Positions.size()]);
        e.send("position " + searched.back());
        e.send("go " + gos[run % gos.size()]);
    }
    e.send("setoption name MultiPV value 3");
    for (size_t run = 0; run < 15; ++run) {
        searched.push_back(Positions[run % Positions.size()]);
        e.send("position " + searched.back());
        e.send("go btime 200 wtime 200");
    }
    const int answers = static_cast<int>(searched.size());
    ASSERT_TRUE(e.waitFor(
        [&, seen = 0](const std::string& l) mutable { return isBestmove(l) && ++seen == answers; }, 120))
        << e.transcript();
    e.send("quit");
    EXPECT_EQ(e.waitExit(30), 0);
    for (const auto& l : e.texts()) {
        if (isDepthLine(l)) {
            EXPECT_TRUE(isReportLine(l)) << l;
            EXPECT_NE(field(l, "score"), "mate") << l;
        }
        if (isBestmove(l)) {
            EXPECT_NE(bestAndPonder(l).first, "resign") << l;
        }
    }
    // Every answer is a legal move of its position.
    const std::vector<std::string> answered = matching(e.texts(), isBestmove);
    ASSERT_EQ(answered.size(), searched.size());
    LineChecker checker;
    for (size_t i = 0; i < answered.size(); ++i)
        checker.add(searched[i], {bestAndPonder(answered[i]).first}, answered[i]);
    checker.check();
}

// White's king is driven back to 1a by the bishop's check, the only move, and
// the board is then that of the start with Black a pawn up in hand: the
// search scores this repetition with the better hand high, yet it is no mate.
TEST(NoFalseMate, RepetitionWithABetterHand) {
    const std::string position =
        "sfen 6b1k/7pp/9/4B4/9/9/9/9/K8 b p 1 moves 9i9h P*4e 5d4e 1a2a 9h8i 2a1a 8i9i 1a2a";
    const SessionRun r = searchSession(Deterministic, position, "depth 6");
    const std::string last = lastReport(r.lines);
    EXPECT_EQ(pvOf(last).at(0), "4e5d") << last;  // the line into the repetition
    EXPECT_EQ(field(last, "score"), "cp") << last;
    for (const auto& l : r.lines)
        if (isDepthLine(l)) {
            EXPECT_NE(field(l, "score"), "mate") << l;
        }
    checkSearchOutput(r.lines, position);
}

// ---- Whole lines ----

bool isBoardLine(const std::string& l) {
    if (l == "'  9  8  7  6  5  4  3  2  1" || l == "+" || l == "-" || l.empty()) return true;
    if (startsWith(l, "key = ")) return isNumber(l.substr(6));
    if (l.size() == 29 && l[0] == 'P' && l[1] >= '1' && l[1] <= '9') return true;
    if (startsWith(l, "P+00") || startsWith(l, "P-00")) return (l.size() - 2) % 4 == 0;
    return false;
}

// While a search prints, "position" with a bad SFEN string, "d" and "t"
// arrive many times: every line read back is one whole protocol line.
TEST(WholeLines, CommandsDuringASearchNeverSplitALine) {
    const std::string bad = "4k4/9/9 b - 1";
    EngineSession e(g_engine);
    e.send("setoption name Threads value 2");
    e.send("setoption name PvInterval value 0");
    e.send("position startpos");
    e.send("go infinite");
    for (int i = 0; i < 150; ++i) {
        e.send("position sfen " + bad);
        e.send("d");
        e.send("t");
    }
    e.send("stop");
    ASSERT_TRUE(e.waitFor(isBestmove, 60)) << e.transcript();
    e.send("quit");
    EXPECT_EQ(e.waitExit(30), 0);
    int complaints = 0, boards = 0;
    for (const auto& l : e.texts()) {
        const auto w = words(l);
        const bool timeLine = w.size() == 5 && (startsWith(l, "info string optimum_search_time = ") ||
                                                startsWith(l, "info string maximum_search_time = "));
        const bool whole = isReportLine(l) || isBoardLine(l) || l == "incorrect SFEN string : " + bad + " " ||
                           l == "None" || timeLine || l == "info string book_ply 256" ||
                           (isBestmove(l) && (w.size() == 2 || (w.size() == 4 && w[2] == "ponder")));
        EXPECT_TRUE(whole) << "broken: " << l;
        complaints += startsWith(l, "incorrect SFEN string") ? 1 : 0;
        boards += startsWith(l, "key = ") ? 1 : 0;
    }
    EXPECT_EQ(complaints, 150);
    EXPECT_EQ(boards, 150);
}

}  // namespace
