#include "usi/usi.hpp"

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.hpp"
#include "evaluation/evaluater.hpp"
#include "search/searchReset.hpp"
#include "search/setUpStates.hpp"
#include "search/syncCout.hpp"
#include "search/thread.hpp"
#include "search/timeManagement.hpp"
#include "usi/benchmark.hpp"
#include "usi/bookMaker.hpp"
#include "usi/goCommand.hpp"
#include "usi/lineReader.hpp"
#include "usi/measureGenerateMoves.hpp"
#include "usi/options.hpp"
#include "usi/positionCommand.hpp"
#include "usi/searchControl.hpp"

namespace USI {

const std::string MyName = "QUELLBRIM 1.24";

namespace {

const char* const AuthorLine = "id author Quellbrim developers";

void identify() {
    // The listing starts each option with an end of line, which leaves one
    // empty line after the author line.
    SYNCCOUT << "id name " << MyName << "\n" << AuthorLine << "\n" << Options << "\n" << "usiok" << SYNCENDL;
}

// Reloaded from disk every time; a failed load is not reported.
void loadEvaluation() { Evaluater::readSynthesized(readText("Eval_Dir")); }

// The loop's position.  A running search walks back through the records the
// position was reached by (the oldest one lives in the position object
// itself), so a "position" command during a search sets a fresh object and
// keeps the old one and its records until the search has ended.
class LoopPosition {
public:
    LoopPosition() : pos_(std::make_unique<Position>()) { pos_->set(DefaultStartPositionSFEN, Threads.main()); }

    Position& get() { return *pos_; }

    void setFrom(std::istringstream& ssCmd) {
        if (!searchRunning()) {
            releaseRetired();
            setPosition(*pos_, ssCmd);
            return;
        }
        auto fresh = std::make_unique<Position>(*pos_);
        auto oldStates = std::move(Search::SetUpStates);
        setPosition(*fresh, ssCmd);
        if (!Search::SetUpStates) {  // nothing was set: the old position stays
            Search::SetUpStates = std::move(oldStates);
            return;
        }
        retiredStates_.push_back(std::move(oldStates));
        retiredPositions_.push_back(std::move(pos_));
        pos_ = std::move(fresh);
    }

    // Only once no search reads them.
    void releaseRetired() {
        retiredStates_.clear();
        retiredPositions_.clear();
    }

private:
    std::unique_ptr<Position> pos_;
    std::vector<std::unique_ptr<Position>> retiredPositions_;
    std::vector<std::unique_ptr<Search::StateStack>> retiredStates_;
};

}  // namespace

void loop(int argc, char* argv[]) {
    LoopPosition loopPosition;

    std::string cmd;
    for (int i = 1; i < argc; ++i) cmd += std::string(argv[i]) + " ";
    const bool fromArguments = argc > 1;
    int64_t arrivedAt = steadyClockMs();
    std::unique_ptr<LineReader> reader;
    if (!fromArguments) reader = std::make_unique<LineReader>(std::cin);

    std::string token;
    do {
        if (!fromArguments && !reader->next(cmd, arrivedAt)) cmd = "quit";

        std::istringstream ssCmd(cmd);
        token.clear();
        ssCmd >> std::skipws >> token;
        Position& pos = loopPosition.get();

        if (token == "quit" || token == "stop" || token == "ponderhit" || token == "gameover") {
            stopOrPonderhit(token, arrivedAt);
        } else if (token == "usinewgame") {
            finishSearch();
            Search::clear();
            Time.nodeBudget = 0;
        } else if (token == "usi") {
            identify();
        } else if (token == "go") {
            // A new "go" ends a search that only "stop" would end first (its
            // "bestmove" comes before the new search's lines).
            finishSearch();
            go(pos, ssCmd, arrivedAt);
        } else if (token == "isready") {
            // During a search the tables it reads stay as they are: "readyok"
            // at once.  A search that has ended is waited for while it writes
            // its "bestmove" (which comes before "readyok" all the same).  The
            // GUI waits for "readyok" before it starts a clock, so the memory
            // of the tables is committed now rather than in the first move.
            if (!searchRunning()) {
                waitUntilParked();
                loadEvaluation();
                Search::commitTables();
            }
            SYNCCOUT << "readyok" << SYNCENDL;
        } else if (token == "position") {
            loopPosition.setFrom(ssCmd);
        } else if (token == "setoption") {
            // Options resize or rewrite the table, the threads and the
            // evaluation, and the search reads the option table throughout.
            finishSearch();
            setOption(ssCmd);
        } else if (token == "bench") {
            // It sets options, clears the tables and runs searches of its own.
            finishSearch();
            loadEvaluation();
            Search::commitTables();  // page faults would count against the first position
            benchmark(pos, ssCmd);
        } else if (token == "key") {
            SYNCCOUT << pos.getKey() << SYNCENDL;
        } else if (token == "d") {
            pos.print();
        } else if (token == "s") {
            measureGenerateMoves(pos);
        } else if (token == "t") {
            SYNCCOUT << pos.mateMoveIn1Ply().toCSA() << SYNCENDL;
        } else if (token == "b") {
            finishSearch();
            makeBook(ssCmd);
        } else {
            SYNCCOUT << "unknown command: " << cmd << SYNCENDL;
        }
    } while (token != "quit" && !fromArguments);

    Threads.main()->wait_for_search_finished();
}

}  // namespace USI
