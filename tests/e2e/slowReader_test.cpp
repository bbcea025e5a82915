// A GUI that is slow to read.  The engine's standard output is a pipe of one
// page that the test leaves unread while the search writes, so that the
// search's writes block once the pipe is full; "isready" arrives meanwhile,
// and the next "go" must still be answered.
//
// The pipe is first filled with the engine's own answers to unknown lines,
// leaving a chosen number of free bytes (the room) for the search's lines.
// Over the range of rooms the search blocks on each of its lines in turn,
// among them the "bestmove" line: the search is over by then (no "stop" is
// needed) but its thread is still writing the reply when "isready" hands a
// task to every thread.  The threads are set with the search and no
// "isready" comes before it, so the tables have no memory yet and "isready"
// does hand out the tasks that commit it.
//
// Instead of fixed pauses the test waits until the engine is at rest (its
// search over or blocked on the pipe, "isready" handled as far as it goes),
// which takes a few milliseconds in every build; a wait that runs out only
// makes a room test less, it does not fail it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/engine.hpp"
#include "e2e/session.hpp"
#include "e2e/usiLines.hpp"

namespace {

#ifdef E2E_ENGINE_SANITIZED
constexpr double Settle = 5.0;   // at most, for a search or a command to come to rest
constexpr double Answer = 60.0;  // at most, for an answer once the output is read
#else
constexpr double Settle = 1.0;
constexpr double Answer = 20.0;
#endif

// The search's lines take about 210 bytes (three "info string" lines of
// about 100 bytes together, one report of 80 to 150 bytes as its variation
// and numbers come out, "bestmove" with a ponder move of 26 bytes).  The
// rooms go well beyond them in steps much shorter than the "bestmove" line,
// so that several rooms block on it whatever the report's length.  A session
// takes about 60 ms (100 ms in the sanitizer builds).
constexpr int MaxRoom = 320;
constexpr int Step = 4;

const std::string EchoPrefix = "unknown command: ";

// Lines whose echoes take exactly `bytes` bytes, each echo well under a page.
std::vector<std::string> fillerLines(int bytes) {
    std::vector<std::string> lines;
    const int count = (bytes + 99) / 100;
    for (int i = 0; i < count; ++i) {
        const int echo = bytes / count + (i < bytes % count ? 1 : 0);
        std::string line = "filler" + std::to_string(i) + "-";
        line.resize(static_cast<size_t>(echo) - EchoPrefix.size() - 1, 'x');
        lines.push_back(line);
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += (text.empty() ? "" : "\n") + l;
    return text;
}

struct RoomRun {
    int room = 0;
    int capacity = -1;                  // of the output pipe
    std::string failure;                // empty when the session went as it should
    bool settledBeforeIsready = false;  // the engine was seen at rest when "isready" was sent
    std::string blockedOn;              // the first line the room did not hold ("" when all fitted)
    std::vector<std::string> lines;     // after the filler's echoes
    std::string errors;
};

// One session: the filler, the search with "isready" sent while its output
// is left unread, the output read, a second search, "quit".
RoomRun runRoom(int room) {
    RoomRun run;
    run.room = room;
    EngineSession e(g_engine);
    // One page: the writes fill it from its start, each one whole or not at
    // all, so the room is exactly what the filler leaves.
    run.capacity = e.setOutputCapacity(4096);
    if (run.capacity != static_cast<int>(sysconf(_SC_PAGESIZE))) return run;
    const int fill = run.capacity - room;
    const std::vector<std::string> filler = fillerLines(fill);
    e.send(joined(filler));
    const auto fillDeadline = Clock::now() + std::chrono::duration<double>(Answer);
    while (e.unreadOutput() >= 0 && e.unreadOutput() < fill && Clock::now() < fillDeadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (e.unreadOutput() != fill) {
        run.failure = "the echoes of the filler take " + std::to_string(e.unreadOutput()) + " bytes, not " +
                      std::to_string(fill);
        return run;
    }

    // Written together, as a GUI does; no "isready" before the search.
    e.send("setoption name Threads value 2\nposition startpos\ngo depth 1");
    // The search ends or blocks on a full pipe: "isready" then finds it
    // either over, still writing its "bestmove", or still running.
    run.settledBeforeIsready = e.waitUntilSettled(Settle);
    e.send("isready");
    e.waitUntilSettled(Settle);

    int bestmoves = 0, readyoks = 0;
    auto count = [&](const std::string& l) {
        if (isBestmove(l)) ++bestmoves;
        if (l == "readyok") ++readyoks;
    };
    const bool answered = e.waitFor(
        [&](const std::string& l) {
            count(l);
            return bestmoves >= 1 && readyoks >= 1;
        },
        Answer);
    bool secondAnswered = false;
    const size_t beforeSecondGo = e.lines().size();
    if (answered) {
        e.send("go depth 1");
        secondAnswered = e.waitFor(
            [&](const std::string& l) {
                count(l);
                return bestmoves >= 2;
            },
            Answer);
    }
    e.send("quit");
    const int status = e.waitExit(Answer);
    const std::vector<std::string> lines = e.texts();
    run.errors = e.errors();
    bool echoes = lines.size() >= filler.size();
    for (size_t i = 0; echoes && i < filler.size(); ++i) echoes = lines[i] == EchoPrefix + filler[i];
    run.lines.assign(lines.begin() + static_cast<long>(std::min(filler.size(), lines.size())), lines.end());

    // Where the writes stopped while the output was left unread: at the
    // first line that the room did not hold.
    int used = 0;
    for (size_t i = filler.size(); i < std::min(beforeSecondGo, lines.size()); ++i) {
        used += static_cast<int>(lines[i].size()) + 1;
        if (used > room) {
            run.blockedOn = lines[i];
            break;
        }
    }

    std::ostringstream failure;
    if (!answered)
        failure << "after the output was read: " << bestmoves << " bestmove and " << readyoks
                << " readyok (want one each); ";
    else if (!secondAnswered)
        failure << "the second go was not answered; ";
    if (status == -1) failure << "the engine was ended by signal " << e.exitSignal() << "; ";
    else if (status == -2) failure << "the engine did not exit after quit; ";
    else if (status != 0) failure << "exit status " << status << "; ";
    if (!run.errors.empty()) failure << "output on stderr; ";
    if (!echoes) failure << "the filler's echoes are not the first lines; ";
    size_t finalBestmoves = matching(run.lines, isBestmove).size(), finalReadyoks = 0;
    for (const auto& l : run.lines) finalReadyoks += l == "readyok";
    if (answered && secondAnswered && (finalBestmoves != 2 || finalReadyoks != 1))
        failure << finalBestmoves << " bestmove and " << finalReadyoks << " readyok (want 2 and 1); ";
    run.failure = failure.str();
    return run;
}

TEST(SlowReader, IsreadyWhileTheBestmoveWaitsForTheReaderThenGo) {
    LineChecker checker;
    std::vector<RoomRun> failed;
    std::vector<int> blockedOnBestmove;
    int sessions = 0;
    for (int room = 0; room <= MaxRoom; room += Step) {
        const RoomRun run = runRoom(room);
        ++sessions;
        if (run.capacity < 0) GTEST_SKIP() << "the capacity of a pipe cannot be set here";
        ASSERT_EQ(run.capacity, sysconf(_SC_PAGESIZE)) << "the output pipe is not of one page";
        const std::string where = "room " + std::to_string(room) + " (blocked on \"" + run.blockedOn + "\")";
        if (!run.failure.empty()) failed.push_back(run);
        if (run.settledBeforeIsready && isBestmove(run.blockedOn)) blockedOnBestmove.push_back(room);
        // Every report has its form; variations and best moves replay legally.
        for (const auto& l : run.lines) {
            if (isDepthLine(l)) {
                EXPECT_TRUE(isReportLine(l)) << where << ": malformed: " << l;
                checker.add("startpos", pvOf(l), where + ": " + l);
            }
            if (isBestmove(l)) {
                const auto [best, ponder] = bestAndPonder(l);
                EXPECT_TRUE(best != "resign" && best != "win") << where << ": " << l;
                std::vector<std::string> moves = {best};
                if (!ponder.empty()) moves.push_back(ponder);
                checker.add("startpos", moves, where + ": " + l);
            }
        }
    }
    std::ostringstream report;
    for (const auto& f : failed)
        report << "  room " << f.room << " (blocked on \"" << f.blockedOn << "\"): " << f.failure << "\n";
    if (!failed.empty())
        report << "the first of them after the filler's echoes:\n"
               << joined(failed.front().lines) << "\nstderr:\n" << failed.front().errors;
    EXPECT_TRUE(failed.empty()) << failed.size() << " of " << sessions << " sessions failed:\n" << report.str();
    // The case the test is for came about: the search blocked on its
    // "bestmove" line with "isready" sent meanwhile.
    EXPECT_FALSE(blockedOnBestmove.empty()) << "no room blocked the search on its bestmove line";
    checker.check();
    RecordProperty("failedRooms", failed.size());
    RecordProperty("bestmoveBlockedRooms", ::testing::PrintToString(blockedOnBestmove));
}

}  // namespace
