/*
 * Runs the start-up steps in a fixed order, and shuts the threads down at the end.
 */
#include "usi/startup.hpp"

#include <cstdint>

#include "board/attacks.hpp"
#include "board/position.hpp"
#include "search/searchTables.hpp"
#include "search/thread.hpp"
#include "search/tt.hpp"
#include "usi/options.hpp"

void startEngine() {
    initTable();
    Position::initZobrist();
    Search::init();
    USI::init(Options);
    Threads.init();
    // Must follow USI::init: readNumber asserts that USI_Hash is already registered.
    TT.resize(static_cast<uint64_t>(readNumber("USI_Hash")));
}

void stopEngine() { Threads.exit(); }
