// The game-level search: what one "go" does on the main thread, from the
// time budget to the "bestmove" line.

#include "search/gameDriver.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <limits>
#include <string>

#include "board/position.hpp"
#include "search/iterativeDeepening.hpp"
#include "search/skill.hpp"
#include "search/nyugyoku.hpp"
#include "search/ponderHandshake.hpp"
#include "search/syncCout.hpp"
#include "search/thread.hpp"
#include "search/timeManagement.hpp"
#include "search/usiReport.hpp"
#include "usi/book.hpp"
#include "usi/options.hpp"

namespace Search {
std::atomic<bool> Running{false};
}

int drawBookPly(int minPly, int maxPly, std::mt19937_64& rng) {
    // A uniform draw over a reversed range is undefined.
    if (maxPly < minPly) std::swap(minPly, maxPly);
    return std::uniform_int_distribution<int>(minPly, maxPly)(rng);
}

namespace {

using namespace Search;

// Draws the book ply, seeded once from the system clock.
std::mt19937_64 g_randomTimeSeed(
    static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));

enum class Answer { Resign, Declare, Book, Search };

// Tries the book; on a move that is one of the root moves, puts it first and
// prints its line.
bool playFromBook(Book& book, Position& pos, std::vector<RootMove>& rootMoves) {
    const auto [move, score] =
        book.probe(pos, readText("Book_File"), readCheck("Best_Book_Move"), readNumber("Min_Book_Score"));
    if (move == NoMove) return false;
    const auto it = std::find(rootMoves.begin(), rootMoves.end(), move);
    if (it == rootMoves.end()) return false;
    std::swap(rootMoves[0], *it);
    SYNCCOUT << "info score " << scoreToUSI(score) << " pv " << move.toUSI() << SYNCENDL;
    return true;
}

// An answer found without a stop is held back while pondering or in an
// infinite search, until "stop" or "ponderhit" raises the stop flag.
void holdAnswerUntilStopped(MainThread& main) {
    if (Signals.stop || !(Limits.ponder || Limits.infinite)) return;
    deferStop();
    main.wait(Signals.stop);
}

}  // namespace

void MainThread::search() {
    static Book book;

    // Only this search's nodes count, also when no helper is started and
    // copies a fresh root position (a book move, a declaration, no legal
    // move): the nodes-as-time budget would pay for the last search again.
    for (Thread* th : Threads)
        if (th != this) th->rootPosition.setNodesSearched(0);

    const Color us = rootPosition.turn();
    Time.init(Limits, us, rootPosition.gamePly());

    const int bookPly = drawBookPly(readNumber("Min_Book_Ply"), readNumber("Max_Book_Ply"), g_randomTimeSeed);
    const int contempt = readNumber("Contempt") * 90 / 100;
    DrawScore[us] = -contempt;
    DrawScore[oppositeColor(us)] = contempt;

    Answer answer;
    if (rootMoves.empty()) {
        rootMoves.emplace_back(NoMove);
        SYNCCOUT << "info depth 0 score " << scoreToUSI(-MateScore) << SYNCENDL;
        answer = Answer::Resign;
    } else if (nyugyoku(rootPosition)) {
        answer = Answer::Declare;
    } else {
        SYNCCOUT << "info string book_ply " << bookPly << SYNCENDL;
        if (readCheck("OwnBook") && rootPosition.gamePly() <= bookPly &&
            playFromBook(book, rootPosition, rootMoves)) {
            answer = Answer::Book;
        } else {
            answer = Answer::Search;
            for (Thread* th : Threads) {
                th->deepestPly = 0;
                th->iterationDepth = 0;
                if (th == this) continue;
                th->rootPosition = rootPosition;
                th->rootPosition.setThisThread(th);
                th->rootMoves = rootMoves;
                th->start_searching();
            }
            Thread::search();
        }
    }

    if (Limits.nodesPerMs != 0) {
        // Wide enough for any budget, increment and node count.
        const __int128 budget = __int128(Time.nodeBudget.load()) + Limits.inc[us] - __int128(Threads.nodes_searched());
        Time.nodeBudget = static_cast<int64_t>(std::clamp<__int128>(budget, std::numeric_limits<int64_t>::min(),
                                                                   std::numeric_limits<int64_t>::max()));
    }

    holdAnswerUntilStopped(*this);

    for (Thread* th : Threads)
        if (th != this) th->wait_for_search_finished();

    Thread* best = this;
    if (answer == Answer::Search && !stoppedByEasyMove && readNumber("MultiPV") == 1 &&
        Limits.depth == 0 && readNumber("Skill_Level") >= Skill::MaxLevel &&
        rootMoves[0].pv[0] != NoMove) {
        for (Thread* th : Threads)
            if (th->finishedDepth >= best->finishedDepth && th->rootMoves[0].score > best->rootMoves[0].score)
                best = th;
        lastBestScore = best->rootMoves[0].score;
        if (best != this)
            SYNCCOUT << pvInfoToUSI(best->rootPosition, best->finishedDepth, -OuterBoundScore, OuterBoundScore)
                     << SYNCENDL;
    } else {
        // A weakened pick whose line has no value at the final depth is known
        // by the score it was chosen with: the no-value fill-in would cut the
        // next search's time plan to its floor.
        const Score played = rootMoves[0].score;
        const bool noValue = answer == Answer::Search && played == -OuterBoundScore;
        lastBestScore = noValue && weakenedPickScore != UnknownScore ? weakenedPickScore : played;
    }

    // The last lines of the played search, when the report interval held
    // them back: the last report before "bestmove" is the move played.
    const std::string heldReport = takeHeldReport();
    if (answer == Answer::Search && best == this && !heldReport.empty()) SYNCCOUT << heldReport << SYNCENDL;

    std::string reply;
    RootMove& bestMove = best->rootMoves[0];
    if (answer == Answer::Declare) {
        reply = "bestmove win";
    } else if (bestMove.pv[0] == NoMove) {
        reply = "bestmove resign";
    } else {
        reply = "bestmove " + bestMove.pv[0].toUSI();
        if (bestMove.pv.size() > 1 || bestMove.extract_ponder_from_tt(rootPosition))
            reply += " ponder " + bestMove.pv[1].toUSI();
    }
    // Nothing is read from here on; lowered before the reply, so that a
    // command answering the reply finds the search over.
    Running = false;
    SYNCCOUT << reply << SYNCENDL;
}
