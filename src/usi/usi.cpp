#include "usi/usi.hpp"

#include <iostream>
#include <sstream>
#include <string>

#include "board/position.hpp"
#include "evaluation/evaluater.hpp"
#include "search/search.hpp"
#include "search/syncCout.hpp"
#include "search/thread.hpp"
#include "search/timeManagement.hpp"
#include "usi/measureGenerateMoves.hpp"
#include "usi/options.hpp"
#include "usi/positionCommand.hpp"

namespace USI {

const std::string MyName = "QUELLBRIM 1.24";

namespace {

const char* const AuthorLine = "id author Quellbrim developers";

void identify() {
    // The listing starts each option with an end of line, which leaves one
    // empty line after the author line.
    SYNCCOUT << "id name " << MyName << "\n" << AuthorLine << "\n" << Options << "\n" << "usiok" << SYNCENDL;
}

}  // namespace

void loop(int argc, char* argv[]) {
    Position pos;
    pos.set(DefaultStartPositionSFEN, Threads.main());

    std::string cmd;
    for (int i = 1; i < argc; ++i) cmd += std::string(argv[i]) + " ";
    const bool fromArguments = argc > 1;

    std::string token;
    do {
        if (!fromArguments && !std::getline(std::cin, cmd)) cmd = "quit";

        std::istringstream ssCmd(cmd);
        token.clear();
        ssCmd >> std::skipws >> token;

        if (token == "quit" || token == "stop" || token == "ponderhit" || token == "gameover") {
            // Nothing to stop until there is a search.
        } else if (token == "usinewgame") {
            Search::clear();
            Time.nodeBudget = 0;
        } else if (token == "usi") {
            identify();
        } else if (token == "isready") {
            // Reloaded every time; a failed load is not reported.
            Evaluater::readSynthesized(readOption("Eval_Dir").currentText);
            SYNCCOUT << "readyok" << SYNCENDL;
        } else if (token == "position") {
            setPosition(pos, ssCmd);
        } else if (token == "setoption") {
            setOption(ssCmd);
        } else if (token == "key") {
            SYNCCOUT << pos.getKey() << SYNCENDL;
        } else if (token == "d") {
            pos.print();
        } else if (token == "s") {
            measureGenerateMoves(pos);
        } else if (token == "t") {
            std::cout << pos.mateMoveIn1Ply().toCSA() << std::endl;
        } else {
            SYNCCOUT << "unknown command: " << cmd << SYNCENDL;
        }
    } while (token != "quit" && !fromArguments);
}

}  // namespace USI
