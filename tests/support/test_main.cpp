#include <gtest/gtest.h>

#include "board/attacks.hpp"
#include "board/position.hpp"
#include "usi/options.hpp"

// The engine's start-up tables are built once for every unit test.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    initTable();
    Position::initZobrist();
    USI::init(Options);
    return RUN_ALL_TESTS();
}
