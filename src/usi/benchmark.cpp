#include "usi/benchmark.hpp"

#include <fstream>
#include <iostream>
#include <string>

#include "board/position.hpp"
#include "platform/regularFile.hpp"
#include "search/searchReset.hpp"
#include "search/thread.hpp"
#include "usi/goCommand.hpp"
#include "usi/options.hpp"
#include "usi/positionCommand.hpp"

namespace {

// Through "setoption" itself, so each value is checked and its callback runs.
void setOptionText(const std::string& text) {
    std::istringstream ss(text);
    setOption(ss);
}

}  // namespace

void benchmark(Position& pos, std::istringstream& /*ssCmd*/) {
    setOptionText("name Threads value 1");
    setOptionText("name MultiPV value 1");
    setOptionText("name OwnBook value false");
    Search::clear();

    // Anything but a regular file counts as missing: opening a FIFO would
    // wait for a writer, and the engine would answer nothing, not even "quit".
    const char* const fileName = "benchmark.sfen";
    std::ifstream positions;
    if (isReadableRegularFile(fileName)) positions.open(fileName);
    std::string line;
    while (std::getline(positions, line)) {
        std::cout << line << std::endl;
        std::istringstream positionText(line);
        setPosition(pos, positionText);
        std::istringstream goText("byoyomi 10000");
        go(pos, goText);
        Threads.main()->wait_for_search_finished();
    }
}
