#include "usi/goCommand.hpp"

#include <cstdint>
#include <string>

#include "board/position.hpp"
#include "search/gameDriver.hpp"
#include "search/thread.hpp"
#include "search/timeManagement.hpp"
#include "usi/options.hpp"
#include "usi/positionCommand.hpp"

namespace {

// Reads one number after a keyword.  A word that is not a number stores 0
// and ends the line (the stream is then failed); the end of the line leaves
// the field as it was.
void readNumber(std::istringstream& ssCmd, RelaxedValue<int32_t>& field) {
    int32_t n = field;
    ssCmd >> n;
    field = n;
}

}  // namespace

void readGoLimits(const Position& pos, std::istringstream& ssCmd, Search::LimitsType& limits,
                  std::vector<Move>& searchMoves) {
    limits = Search::LimitsType();
    limits.startTime = steadyClockMs();
    searchMoves.clear();

    std::string token;
    while (ssCmd >> token) {
        if (token == "ponder") limits.ponder = 1;
        else if (token == "btime") readNumber(ssCmd, limits.time[Black]);
        else if (token == "wtime") readNumber(ssCmd, limits.time[White]);
        else if (token == "binc") readNumber(ssCmd, limits.inc[Black]);
        else if (token == "winc") readNumber(ssCmd, limits.inc[White]);
        else if (token == "infinite") limits.infinite = 1;
        else if (token == "byoyomi" || token == "movetime")
            readNumber(ssCmd, limits.moveTime);
        else if (token == "mate") readNumber(ssCmd, limits.mate);
        else if (token == "depth") readNumber(ssCmd, limits.depth);
        else if (token == "nodes") {
            // Read as a signed count, as the protocol writes it.
            int64_t n = static_cast<int64_t>(limits.nodes.load());
            ssCmd >> n;
            limits.nodes = static_cast<uint64_t>(n);
        } else if (token == "searchmoves") {
            while (ssCmd >> token) searchMoves.push_back(usiToMoveBody(pos, token));
        }
    }
}

void applyTimeMargins(Search::LimitsType& limits, Color us, int byoyomiMargin, int incMargin) {
    if (limits.moveTime != 0) limits.moveTime = saturateToInt32(int64_t(limits.moveTime) - byoyomiMargin);
    else if (limits.inc[us] != 0) limits.time[us] = saturateToInt32(int64_t(limits.time[us]) - incMargin);
}

void go(const Position& pos, std::istringstream& ssCmd) { go(pos, ssCmd, steadyClockMs()); }

void go(const Position& pos, std::istringstream& ssCmd, int64_t arrivedAt) {
    Search::LimitsType limits;
    std::vector<Move> searchMoves;
    readGoLimits(pos, ssCmd, limits, searchMoves);
    limits.startTime = arrivedAt;
    applyTimeMargins(limits, pos.turn(), readNumber("Byoyomi_Margin"), readNumber("Inc_Margin"));
    Search::SearchMoves = searchMoves;

    // The running flag must be raised after the previous search lowered it.
    Threads.main()->wait_for_search_finished();
    Search::Running = true;
    Threads.startThinking(pos, limits, searchMoves);
}
