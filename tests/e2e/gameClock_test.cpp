// The clock as a match server keeps it: from writing "go" to reading
// "bestmove".  A GUI writes "usinewgame", "position" and "go" together and
// starts its clock at "go", so the engine's own work on "usinewgame" (clearing
// a large table) must not come on top of the byoyomi.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/engine.hpp"
#include "e2e/session.hpp"

namespace {

using Clock = EngineSession::Clock;

bool isBestmove(const std::string& s) { return s.rfind("bestmove ", 0) == 0; }

#ifdef E2E_ENGINE_SANITIZED
// The checking builds shadow every byte that a clear writes, which makes a
// clear of many threads' tables take seconds and the large sizes need several
// times their memory.
const std::vector<int> TableSizes = {64, 256};
const char* const ThreadsOption = "setoption name Threads value 4";
constexpr double Room = 5.0;
#else
const std::vector<int> TableSizes = {64, 1024, 4096};
const char* const ThreadsOption = nullptr;  // the default: every hardware thread
// The aim is 20 ms; CI runs other tests on the same processors.
constexpr double Room = 0.4;
#endif

TEST(GameClock, FirstMovesOfTwoGamesComeWithinTheByoyomi) {
    constexpr double Byoyomi = 1.0;
    for (const int mb : TableSizes) {
        EngineSession e(g_engine);
        e.send("usi");
        e.send("setoption name USI_Hash value " + std::to_string(mb));
        if (ThreadsOption != nullptr) e.send(ThreadsOption);
        e.send("isready");
        ASSERT_TRUE(e.waitForPrefix("readyok", 120)) << e.transcript() << e.errors();

        std::string figures;
        for (int game = 1; game <= 2; ++game) {
            std::string moves;
            for (int move = 1; move <= 2; ++move) {
                const std::string position = "position startpos" + (moves.empty() ? "" : " moves" + moves);
                e.send((move == 1 ? "usinewgame\n" : "") + position + "\ngo btime 0 wtime 0 byoyomi 1000");
                const auto sent = Clock::now();
                ASSERT_TRUE(e.waitFor(isBestmove, 30)) << e.transcript() << e.errors();
                const double took = std::chrono::duration<double>(e.lines().back().at - sent).count();
                figures += " " + std::to_string(static_cast<int>(took * 1000 + 0.5));
                EXPECT_GE(took, Byoyomi - 0.05) << "USI_Hash " << mb << ", game " << game << ", move " << move;
                EXPECT_LE(took, Byoyomi + Room) << "USI_Hash " << mb << ", game " << game << ", move " << move;
                moves += " " + e.lines().back().text.substr(9, e.lines().back().text.find(' ', 9) - 9);
            }
            e.send("gameover win");
        }
        // The exact figures, for the record: ms from "go" to "bestmove".
        std::printf("USI_Hash %d: first and second move of two games:%s ms\n", mb, figures.c_str());
        e.send("quit");
        EXPECT_EQ(e.waitExit(60), 0) << e.errors();
        EXPECT_EQ(e.errors(), "");
    }
}

}  // namespace
